/*
 * Drives a real serial port through QSerialPort for the SerialDevice interface. Received bytes
 * arrive through the readyRead connection made in the constructor and go to whatever receiver is
 * set at that moment. Line settings are applied before and again after opening, and every
 * control-line call clears the port's error afterwards, so a device that refuses a setting still
 * stays usable.
 */
#include "system/serial/qt_serial_device.h"

#include <termios.h>

#include <QSerialPortInfo>

namespace lf::system::serial {

namespace {

// Parity::kNone, and any value outside the listed cases, falls through to NoParity after the
// switch.
QSerialPort::Parity ToQt(Parity parity) {
  switch (parity) {
    case Parity::kOdd: return QSerialPort::OddParity;
    case Parity::kEven: return QSerialPort::EvenParity;
    case Parity::kMark: return QSerialPort::MarkParity;
    case Parity::kSpace: return QSerialPort::SpaceParity;
    case Parity::kNone: break;
  }
  return QSerialPort::NoParity;
}

QSerialPort::FlowControl ToQt(DeviceFlow flow) {
  switch (flow) {
    case DeviceFlow::kHardware: return QSerialPort::HardwareControl;
    case DeviceFlow::kSoftware: return QSerialPort::SoftwareControl;
    case DeviceFlow::kNone: break;
  }
  return QSerialPort::NoFlowControl;
}

}  // namespace

std::vector<std::string> SystemSerialPorts() {
  std::vector<std::string> names;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) names.push_back(info.portName().toStdString());
  return names;
}

QtSerialDevice::QtSerialDevice() {
  // Everything available is read at once; reads that come back empty and bytes that arrive while
  // no receiver is set are dropped.
  QObject::connect(&port_, &QSerialPort::readyRead, [this] {
    const QByteArray bytes = port_.readAll();
    if (!bytes.isEmpty() && receiver_) receiver_(bytes.toStdString());
  });
}

QtSerialDevice::~QtSerialDevice() { port_.close(); }

bool QtSerialDevice::Open(const std::string& path, const DeviceSettings& settings) {
  port_.setPortName(QString::fromStdString(path));
  // Values outside 5 to 8 leave the port's data bits as they are; Apply's callers pass 0 to leave
  // them unchanged.
  if (settings.dataBits >= 5 && settings.dataBits <= 8) {
    port_.setDataBits(static_cast<QSerialPort::DataBits>(settings.dataBits));
  }
  ApplyLine(settings);
  // On failure nothing is reset; the settings applied before the open stay on the QSerialPort
  // object.
  if (!port_.open(QIODevice::ReadWrite)) return false;
  ApplyLine(settings);  // some settings only reach an open device
  SetDtr(settings.raiseDtr);
  // Under hardware flow the RTS line belongs to the flow control, so its level is not set here.
  if (settings.flow != DeviceFlow::kHardware) SetRts(settings.raiseRts);
  return true;
}

void QtSerialDevice::Close() {
  if (!port_.isOpen()) return;
  // Closing without flushing could drop bytes that were written but not yet sent.
  port_.flush();  // what was written and still waits in the port's buffer
  port_.close();
}

void QtSerialDevice::Apply(const DeviceSettings& settings) {
  ApplyLine(settings);
  SetDtr(settings.raiseDtr);
  if (settings.flow != DeviceFlow::kHardware) SetRts(settings.raiseRts);
}

// Failures are ignored: a pty takes no parity and no modem lines, and the port keeps working.
void QtSerialDevice::ApplyLine(const DeviceSettings& settings) {
  // A baud rate of 0 or less keeps the current rate.
  if (settings.baudRate > 0) port_.setBaudRate(settings.baudRate);
  port_.setParity(ToQt(settings.parity));
  port_.setStopBits(settings.twoStopBits ? QSerialPort::TwoStop : QSerialPort::OneStop);
  port_.setFlowControl(ToQt(settings.flow));
  port_.clearError();
}

// Whether the port is open is not checked here.
void QtSerialDevice::Write(std::string_view bytes) { port_.write(bytes.data(), static_cast<qint64>(bytes.size())); }

void QtSerialDevice::SetDtr(bool raised) {
  if (port_.isOpen()) port_.setDataTerminalReady(raised);
  port_.clearError();
}

void QtSerialDevice::SetRts(bool raised) {
  // Also checks the port's current flow control, so raising RTS by hand is skipped while RTS/CTS
  // flow is in force.
  if (port_.isOpen() && port_.flowControl() != QSerialPort::HardwareControl) port_.setRequestToSend(raised);
  port_.clearError();
}

void QtSerialDevice::SetBreak(bool on) {
  if (port_.isOpen()) port_.setBreakEnabled(on);
  port_.clearError();
}

void QtSerialDevice::ResumeOutput(bool resume) {
  // Acts on the native tty descriptor with tcflow, since QSerialPort has no call that suspends
  // output; its result is not checked.
  if (port_.isOpen()) ::tcflow(static_cast<int>(port_.handle()), resume ? TCOON : TCOOFF);
}

}  // namespace lf::system::serial
