/*
 * Converts the movie's comport arguments into SerialSettings and those into DeviceSettings for a
 * tty. Each keyword parser accepts only its exact listed spellings and returns nothing otherwise,
 * which lets callers keep the previous value. Port numbers are mapped to device paths in both
 * directions: DeviceForPort for opening and PortOfTtySName for listing.
 */
#include "system/serial/serial_settings.h"

#include <charconv>

namespace lf::system::serial {

std::optional<Parity> ParityFromLetter(std::string_view letter) {
  if (letter == "N") return Parity::kNone;
  if (letter == "O") return Parity::kOdd;
  if (letter == "E") return Parity::kEven;
  if (letter == "M") return Parity::kMark;
  if (letter == "S") return Parity::kSpace;
  return std::nullopt;
}

std::optional<StopBits> StopBitsFromText(std::string_view text) {
  if (text == "1") return StopBits::kOne;
  if (text == "1.5") return StopBits::kOneAndHalf;
  if (text == "2") return StopBits::kTwo;
  return std::nullopt;
}

std::optional<FlowKeyword> FlowFromKeyword(std::string_view keyword) {
  if (keyword == "OFF") return FlowKeyword::kOff;
  if (keyword == "XONXOFF") return FlowKeyword::kXonXoff;
  if (keyword == "HARDWARE") return FlowKeyword::kHardware;
  return std::nullopt;
}

std::optional<DtrMode> DtrModeFromWord(std::string_view word) {
  if (word == "disable") return DtrMode::kDisable;
  if (word == "enable") return DtrMode::kEnable;
  if (word == "handshake") return DtrMode::kHandshake;
  return std::nullopt;
}

std::optional<RtsMode> RtsModeFromWord(std::string_view word) {
  if (word == "disable") return RtsMode::kDisable;
  if (word == "enable") return RtsMode::kEnable;
  if (word == "handshake") return RtsMode::kHandshake;
  if (word == "toggle") return RtsMode::kToggle;
  return std::nullopt;
}

void ApplyOpenArguments(SerialSettings& settings, int port, int baudRate, int dataBits, std::string_view parity,
                        std::string_view stopBits, std::string_view flow) {
  settings.port = port;
  settings.baudRate = baudRate;
  settings.dataBits = dataBits;
  // An unrecognised parity, stop-bit or flow word leaves that setting as it was; the three numbers
  // are always taken, even 0 or negative.
  if (auto p = ParityFromLetter(parity)) settings.parity = *p;
  if (auto s = StopBitsFromText(stopBits)) settings.stopBits = *s;
  if (auto f = FlowFromKeyword(flow)) settings.flow = *f;
}

DeviceSettings ToDeviceSettings(const SerialSettings& settings, int dataBits) {
  DeviceSettings device;
  device.baudRate = settings.baudRate;
  device.dataBits = dataBits;
  device.parity = settings.parity;
  // Both 1.5 and 2 give two stop bits.
  device.twoStopBits = settings.stopBits != StopBits::kOne;
  // An RTS handshake forces hardware flow even when the flow keyword is OFF or XONXOFF.
  if (settings.flow == FlowKeyword::kHardware || settings.rts == RtsMode::kHandshake) {
    device.flow = DeviceFlow::kHardware;
  } else if (settings.flow == FlowKeyword::kXonXoff) {
    device.flow = DeviceFlow::kSoftware;
  }
  // A DTR handshake also leaves DTR raised, as enable does.
  device.raiseDtr = settings.dtr != DtrMode::kDisable;
  // A toggling RTS is raised only while sending, which a tty cannot do: it rests low.
  device.raiseRts = settings.rts == RtsMode::kEnable || settings.rts == RtsMode::kHandshake;
  return device;
}

// An empty mapping counts as none; port 7 with no mapping gives "/dev/ttyS6".
std::string DeviceForPort(int port, const EnvironmentLookup& lookup) {
  if (auto mapped = lookup("LUMENFORGE_COM" + std::to_string(port)); mapped && !mapped->empty()) return *mapped;
  // The subtraction is done in long long, so it cannot overflow even for the lowest int.
  return "/dev/ttyS" + std::to_string(static_cast<long long>(port) - 1);
}

int PortOfTtySName(std::string_view name) {
  constexpr std::string_view kPrefix = "ttyS";
  // Rejects other prefixes and the bare "ttyS".
  if (name.substr(0, kPrefix.size()) != kPrefix || name.size() == kPrefix.size()) return 0;
  int index = -1;
  const char* end = name.data() + name.size();
  auto [ptr, ec] = std::from_chars(name.data() + kPrefix.size(), end, index);
  // The digits must run to the end and lie in 0 to 254: "ttyS2" gives 3, while "ttyS2x" and
  // "ttyS255" give 0.
  if (ec != std::errc() || ptr != end || index < 0 || index > 254) return 0;
  return index + 1;
}

}  // namespace lf::system::serial
