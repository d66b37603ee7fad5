#pragma once
// The serial device as the serial port family uses it; QtSerialDevice (qt_serial_device.h) is
// the real one. Control-line calls on a device that has no such line (a pty, a USB adapter
// without modem lines) do nothing.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "system/serial/serial_settings.h"

namespace lf::system::serial {

class SerialDevice {
 public:
  virtual ~SerialDevice() = default;
  // Opens `path` for reading and writing, exclusively; false when it cannot be opened.
  virtual bool Open(const std::string& path, const DeviceSettings& settings) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // Settings of an open port (its data bits stay as opened).
  virtual void Apply(const DeviceSettings& settings) = 0;
  virtual void Write(std::string_view bytes) = 0;
  virtual void SetDtr(bool raised) = 0;
  virtual void SetRts(bool raised) = 0;
  virtual void SetBreak(bool on) = 0;
  // Resumes (true) or suspends (false) output, as a received XON or XOFF would.
  virtual void ResumeOutput(bool resume) = 0;
  // Called from the event loop with the bytes that arrived.
  virtual void SetReceiver(std::function<void(std::string bytes)> receiver) = 0;
};

// The serial ports the system knows of, as device names such as "ttyS0" or "ttyUSB0".
std::vector<std::string> SystemSerialPorts();

}  // namespace lf::system::serial
