#pragma once
// The serial port's settings as the movie sets them, the keyword tables of "comport_open" and
// "comport_initialdtr"/"comport_initialrts", and what a device is asked for once they are mapped
// to a Linux tty.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lf::system::serial {

enum class Parity { kNone, kOdd, kEven, kMark, kSpace };
enum class StopBits { kOne, kOneAndHalf, kTwo };
enum class FlowKeyword { kOff, kXonXoff, kHardware };
enum class DtrMode { kDisable, kEnable, kHandshake };
enum class RtsMode { kDisable, kEnable, kHandshake, kToggle };

struct SerialSettings {
  int port = 7;
  int baudRate = 2400;
  int dataBits = 8;
  Parity parity = Parity::kNone;
  StopBits stopBits = StopBits::kOne;
  FlowKeyword flow = FlowKeyword::kOff;
  DtrMode dtr = DtrMode::kEnable;
  RtsMode rts = RtsMode::kEnable;
};

// The keyword tables, compared with regard to case; an unlisted word gives nothing.
std::optional<Parity> ParityFromLetter(std::string_view letter);
std::optional<StopBits> StopBitsFromText(std::string_view text);
std::optional<FlowKeyword> FlowFromKeyword(std::string_view keyword);
std::optional<DtrMode> DtrModeFromWord(std::string_view word);
std::optional<RtsMode> RtsModeFromWord(std::string_view word);

// What "comport_open" does to the settings: the numbers always, each keyword only when listed.
void ApplyOpenArguments(SerialSettings& settings, int port, int baudRate, int dataBits, std::string_view parity,
                        std::string_view stopBits, std::string_view flow);

enum class DeviceFlow { kNone, kHardware, kSoftware };

// The settings as a Linux tty can take them. One and a half stop bits become two (the tty has
// no such setting); CTS output flow and an RTS handshake both mean RTS/CTS hardware flow; DSR
// flow and a DTR handshake have no tty equivalent and are left out.
struct DeviceSettings {
  int baudRate = 2400;
  int dataBits = 8;  // 5 to 8; anything else keeps the device's
  Parity parity = Parity::kNone;
  bool twoStopBits = false;
  DeviceFlow flow = DeviceFlow::kNone;
  bool raiseDtr = true;  // the lines' level after opening
  bool raiseRts = true;
};

// `dataBits` is passed separately: it takes effect only when the port is opened.
DeviceSettings ToDeviceSettings(const SerialSettings& settings, int dataBits);

// Port n is /dev/ttyS(n-1) unless LUMENFORGE_COM<n> (read through `lookup`) names a device.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;
std::string DeviceForPort(int port, const EnvironmentLookup& lookup);
// The port number of a device name such as "ttyS2" (3), or 0 for other names.
int PortOfTtySName(std::string_view name);

}  // namespace lf::system::serial
