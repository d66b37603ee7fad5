#pragma once
// Facts about the machine that the system information commands report, each as the text the
// movie receives. Plain C++ over the kernel's interfaces; the parsers take text so that they
// can be tried on any input.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lf::system {

// Total physical memory in KiB, as decimal digits.
std::string RamSizeKiB();

// The local time of day (TZ honoured) in the LC_TIME locale's time format, with seconds.
std::string LocalTimeText();
// `format` is a strftime time format; one without seconds is replaced by "%H:%M:%S".
std::string TimeFormatWithSeconds(std::string_view format);

// Free space available to the user on the drive of `driveNumber` (0 the current folder's
// drive, 1 A:, 2 B:, 3 C:, ...) in whole MiB; "0" for a drive that does not exist.
std::string FreeSpaceMiB(int driveNumber);

// The interface that carries the default route in /proc/net/route's text; "" when none does.
std::string DefaultRouteInterface(std::string_view routeTable);

// An IPv4 address of this machine: the default route's interface first, then any other
// interface that is up, loopback last; "" when there is none.
std::string IpAddress();

// The processor clock in MHz from the time-stamp counter over `intervalMs` (sleeping meanwhile),
// else from cpufreq; "0" when neither can be read.
std::string CpuSpeedMHz(int intervalMs = 500);

// The volume serial of drive C: as "XXXX-XXXX"; "0000-0000" when it cannot be read.
std::string DriveCSerial();

}  // namespace lf::system
