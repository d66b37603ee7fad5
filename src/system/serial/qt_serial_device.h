/*
 * Declares the QSerialPort-backed SerialDevice; it owns the port, and its one receiver callback is
 * invoked by the constructor's readyRead connection whenever the event loop delivers bytes.
 */
#pragma once
// SerialDevice on QSerialPort. Reads are delivered from the event loop (readyRead).
#include <QSerialPort>

#include "system/serial/serial_device.h"

namespace lf::system::serial {

class QtSerialDevice : public SerialDevice {
 public:
  QtSerialDevice();
  ~QtSerialDevice() override;

  bool Open(const std::string& path, const DeviceSettings& settings) override;
  void Close() override;
  bool IsOpen() const override { return port_.isOpen(); }
  void Apply(const DeviceSettings& settings) override;
  void Write(std::string_view bytes) override;
  void SetDtr(bool raised) override;
  void SetRts(bool raised) override;
  void SetBreak(bool on) override;
  void ResumeOutput(bool resume) override;
  void SetReceiver(std::function<void(std::string bytes)> receiver) override { receiver_ = std::move(receiver); }

 private:
  // Baud rate, parity, stop bits and flow control only; data bits and control lines are set
  // elsewhere.
  void ApplyLine(const DeviceSettings& settings);

  QSerialPort port_;
  // Empty until SetReceiver is called; bytes that arrive while it is empty are dropped.
  std::function<void(std::string)> receiver_;
};

}  // namespace lf::system::serial
