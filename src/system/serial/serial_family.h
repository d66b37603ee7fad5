#pragma once
// The serial port family ("comport_..."): one port, its settings, and the received data
// written into a movie variable as it arrives (OnDataAvailable).
#include <memory>
#include <string>

#include "system/serial/receive_buffer.h"
#include "system/serial/serial_device.h"
#include "system/serial/serial_settings.h"

namespace lf::services {
class PlayerControl;
}
namespace lf::bridge {
class CommandContext;
class CommandTable;
}  // namespace lf::bridge

namespace lf::system::serial {

class SerialPortFamily {
 public:
  SerialPortFamily(services::PlayerControl& player, std::unique_ptr<SerialDevice> device, EnvironmentLookup lookup);
  ~SerialPortFamily();

  void RegisterCommands(bridge::CommandTable& table);

  // Received bytes, as the device hands them on.
  void OnDataAvailable(const std::string& bytes);

 private:
  void Open(bridge::CommandContext& ctx);
  void Close();
  void Send(bridge::CommandContext& ctx);
  void UseThreshold(bridge::CommandContext& ctx);
  void UseLineMode(bridge::CommandContext& ctx);
  void GetPorts(bridge::CommandContext& ctx);
  void ApplyToOpenPort();
  void Deliver(const std::vector<std::string>& pieces);

  services::PlayerControl& player_;
  std::unique_ptr<SerialDevice> device_;
  EnvironmentLookup lookup_;
  SerialSettings settings_;
  ReceiveBuffer buffer_;
  std::string receivedName_;
  bool echo_ = false;
};

// "COM1,COM3": the ports the system lists as ttyS devices and the ports LUMENFORGE_COM<n> maps
// to an existing device, ascending. No port is opened to find out.
std::string ListPorts(const std::vector<std::string>& systemPorts, const EnvironmentLookup& lookup,
                      const std::function<bool(const std::string&)>& deviceExists);

}  // namespace lf::system::serial
