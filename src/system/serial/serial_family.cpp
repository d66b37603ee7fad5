/*
 * Implements the "comport_" commands for a single port. Commands update settings_, which is pushed
 * to the device each time the port opens or a setting changes while it is open. Received chunks go
 * from the device's receiver into buffer_, and the pieces it returns are passed to Deliver.
 * Deliver writes them into the movie variable named at open and, with echo on, sends them back.
 * Mode changes and Close also pass their flushed pieces to Deliver, so held bytes are never
 * dropped silently.
 */
#include "system/serial/serial_family.h"

#include <filesystem>
#include <set>
#include <stdexcept>

#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "platform/text_codec.h"
#include "services/player_control.h"

namespace lf::system::serial {

namespace {

using bridge::CommandContext;

// Ports 1 to 256 are checked for LUMENFORGE_COM<n> mappings when listing.
constexpr int kHighestPort = 256;

// "true" and "false" switch; any other word leaves the switch as it is.
std::optional<bool> SwitchWord(const std::string& word) {
  if (word == "true") return true;
  if (word == "false") return false;
  return std::nullopt;
}

}  // namespace

SerialPortFamily::SerialPortFamily(services::PlayerControl& player, std::unique_ptr<SerialDevice> device,
                                   EnvironmentLookup lookup)
    : player_(player), device_(std::move(device)), lookup_(std::move(lookup)) {
  // Captures this; the destructor clears the receiver before closing so that no bytes reach a
  // family being destroyed.
  device_->SetReceiver([this](std::string bytes) { OnDataAvailable(bytes); });
}

SerialPortFamily::~SerialPortFamily() {
  device_->SetReceiver(nullptr);
  device_->Close();
}

void SerialPortFamily::RegisterCommands(bridge::CommandTable& table) {
  const auto family = bridge::kSerialPortFamily;
  table.Register(family, "comport_open", [this](CommandContext& ctx) { Open(ctx); });
  table.Register(family, "comport_close", [this](CommandContext&) { Close(); });
  table.Register(family, "comport_send", [this](CommandContext& ctx) { Send(ctx); });
  table.Register(family, "comport_setdtr", [this](CommandContext&) { device_->SetDtr(true); });
  table.Register(family, "comport_unsetdtr", [this](CommandContext&) { device_->SetDtr(false); });
  table.Register(family, "comport_setrts", [this](CommandContext&) { device_->SetRts(true); });
  table.Register(family, "comport_unsetrts", [this](CommandContext&) { device_->SetRts(false); });
  table.Register(family, "comport_setxon", [this](CommandContext&) { device_->ResumeOutput(true); });
  table.Register(family, "comport_setxoff", [this](CommandContext&) { device_->ResumeOutput(false); });
  table.Register(family, "comport_setbreak", [this](CommandContext&) { device_->SetBreak(true); });
  table.Register(family, "comport_unsetbreak", [this](CommandContext&) { device_->SetBreak(false); });
  table.Register(family, "comport_initialdtr", [this](CommandContext& ctx) {
    // The comma expression stores the mode and then pushes it to the port if one is open; an
    // unknown word changes neither.
    if (auto mode = DtrModeFromWord(ctx.Value(1))) settings_.dtr = *mode, ApplyToOpenPort();
  });
  table.Register(family, "comport_initialrts", [this](CommandContext& ctx) {
    if (auto mode = RtsModeFromWord(ctx.Value(1))) settings_.rts = *mode, ApplyToOpenPort();
  });
  table.Register(family, "comport_usethreshold", [this](CommandContext& ctx) { UseThreshold(ctx); });
  table.Register(family, "comport_uselinemode", [this](CommandContext& ctx) { UseLineMode(ctx); });
  table.Register(family, "comport_echo", [this](CommandContext& ctx) {
    if (auto on = SwitchWord(ctx.Value(1))) echo_ = *on;
  });
  table.Register(family, "comport_getports", [this](CommandContext& ctx) { GetPorts(ctx); });
}

void SerialPortFamily::Open(CommandContext& ctx) {
  const int port = ctx.StrictInt(1);
  const int baudRate = ctx.StrictInt(2);
  const int dataBits = ctx.StrictInt(3);
  const std::string parity = ctx.Value(4);
  const std::string stopBits = ctx.Value(5);
  const std::string flow = ctx.Value(6);
  // Argument 7 is read as a name here; it later receives whether the port is open.
  ctx.Name(7);
  ApplyOpenArguments(settings_, port, baudRate, dataBits, parity, stopBits, flow);
  // Taken before opening, so bytes that arrive right after the open already go to this variable;
  // an empty name means pieces are not stored.
  receivedName_ = ctx.Value(8);
  if (device_->IsOpen()) {
    // Opening again while open only applies the new settings; data bits stay as first opened,
    // since ApplyToOpenPort passes 0.
    ApplyToOpenPort();
  } else {
    const std::string device = DeviceForPort(settings_.port, lookup_);
    if (!device_->Open(device, ToDeviceSettings(settings_, settings_.dataBits))) {
      // The message names the device path that was tried, which may come from LUMENFORGE_COM<n>.
      throw std::runtime_error("Cannot open port '" + device + "'");
    }
  }
  ctx.SetBoolResult(7, device_->IsOpen());
}

void SerialPortFamily::ApplyToOpenPort() {
  if (device_->IsOpen()) device_->Apply(ToDeviceSettings(settings_, 0));
}

void SerialPortFamily::Close() {
  if (!device_->IsOpen()) return;
  // Held pieces are delivered before the device closes, so echo can still write them out.
  Deliver(buffer_.Flush());
  device_->Close();
}

void SerialPortFamily::Send(CommandContext& ctx) {
  const std::string text = ctx.Value(1);
  // The text is read before the open check, so an argument error is reported before "Port not
  // open".
  if (!device_->IsOpen()) throw std::runtime_error("Port not open");
  device_->Write(text);
}

void SerialPortFamily::UseThreshold(CommandContext& ctx) {
  if (auto on = SwitchWord(ctx.Value(1))) Deliver(buffer_.SetThresholdMode(*on));
  // The amount is applied on every call, even when the switch word was not "true" or "false".
  Deliver(buffer_.SetAmount(ctx.StrictInt(2)));
}

void SerialPortFamily::UseLineMode(CommandContext& ctx) {
  if (auto on = SwitchWord(ctx.Value(1))) Deliver(buffer_.SetLineMode(*on));
  // Likewise the line end is always replaced; an empty one makes line mode hold nothing.
  Deliver(buffer_.SetLineEnd(ctx.Value(2)));
}

void SerialPortFamily::GetPorts(CommandContext& ctx) {
  const std::string list = ListPorts(SystemSerialPorts(), lookup_, [](const std::string& path) {
    std::error_code error;
    // The error_code overload returns false rather than throwing when the path cannot be examined,
    // so such a device counts as missing.
    return std::filesystem::exists(path, error);
  });
  ctx.SetResult(1, list);
}

void SerialPortFamily::OnDataAvailable(const std::string& bytes) { Deliver(buffer_.Feed(bytes)); }

void SerialPortFamily::Deliver(const std::vector<std::string>& pieces) {
  for (const std::string& piece : pieces) {
    // Each piece overwrites the variable in turn, so when several pieces are ready at once only
    // the last stays set.
    if (!receivedName_.empty()) player_.SetVariable(receivedName_, platform::AnsiBytesToText(piece));
    if (echo_ && device_->IsOpen()) device_->Write(piece);
  }
}

std::string ListPorts(const std::vector<std::string>& systemPorts, const EnvironmentLookup& lookup,
                      const std::function<bool(const std::string&)>& deviceExists) {
  std::set<int> ports;
  for (const std::string& name : systemPorts) {
    // Only ttyS names count; names such as "ttyUSB0" give 0 and are skipped.
    if (int port = PortOfTtySName(name); port > 0) ports.insert(port);
  }
  // A mapping overrides the system list both ways: system ttyS0 and ttyS2 give {1, 3}, and then
  // LUMENFORGE_COM3 naming a missing device removes 3, leaving "COM1".
  for (int port = 1; port <= kHighestPort; ++port) {  // a mapped port is its device, present or not
    auto mapped = lookup("LUMENFORGE_COM" + std::to_string(port));
    if (!mapped || mapped->empty()) continue;
    if (deviceExists(*mapped)) {
      ports.insert(port);
    } else {
      ports.erase(port);
    }
  }
  std::string list;
  // std::set keeps the ports unique and ascending.
  for (int port : ports) list += (list.empty() ? "COM" : ",COM") + std::to_string(port);
  return list;
}

}  // namespace lf::system::serial
