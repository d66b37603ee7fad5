/*
 * Reads machine facts from sysinfo, statvfs, /proc, /sys, the locale functions and Qt's interface
 * list, and returns each as text, with "0", "" or a fixed serial when a source cannot be read.
 * Drive numbers become folders through the platform helpers before statvfs sees them.
 */
#include "system/system_facts.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>

#include <QNetworkInterface>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#define LF_HAS_TSC 1
#endif

#include "platform/paths.h"
#include "platform/user_folders.h"

namespace lf::system {

namespace {

std::string ReadFirstLine(const char* path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// The nearest folder at or above `path` that exists ("" when none does).
std::string ExistingAncestor(std::string path) {
  std::error_code ec;
  while (!path.empty() && !std::filesystem::exists(path, ec)) {
    const std::string parent = std::filesystem::path(path).parent_path().string();
    if (parent == path) return "";
    path = parent;
  }
  return path;
}

// The folder whose file system stands for drive `number`, "" when there is no such drive.
std::string DriveFolderOf(int number) {
  if (number == 0) return platform::CurrentFolder();
  if (number < 1 || number > 26) return "";
  const char letter = static_cast<char>('A' + number - 1);
  // statvfs needs a path that exists, so a C folder not yet created is measured through its
  // nearest existing parent.
  if (letter == 'C') return ExistingAncestor(platform::DriveCFolder());  // made on first use
  return platform::DriveFolder(letter);
}

}  // namespace

std::string RamSizeKiB() {
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return "0";
  // totalram counts mem_unit units, and widening first keeps the product from overflowing a 32-bit
  // long: 2097152 units of 4096 bytes are 8 GiB, reported as 8388608.
  const uint64_t bytes = static_cast<uint64_t>(info.totalram) * info.mem_unit;
  return std::to_string(bytes / 1024);
}

std::string TimeFormatWithSeconds(std::string_view format) {
  // Any of these conversions counts as printing seconds; "%I:%M %p", for instance, matches none
  // and becomes "%H:%M:%S".
  for (const char* seconds : {"%S", "%T", "%r", "%X"}) {
    if (format.find(seconds) != std::string_view::npos) return std::string(format);
  }
  return "%H:%M:%S";
}

std::string LocalTimeText() {
  tzset();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  locale_t locale = newlocale(LC_TIME_MASK, "", nullptr);
  // An empty name takes LC_TIME from the environment; if that locale cannot be built, the C locale
  // is used instead.
  if (!locale) locale = newlocale(LC_TIME_MASK, "C", nullptr);
  const std::string format = TimeFormatWithSeconds(nl_langinfo_l(T_FMT, locale));
  char text[128] = {};
  strftime_l(text, sizeof text, format.c_str(), &local, locale);
  freelocale(locale);
  return text;
}

std::string FreeSpaceMiB(int driveNumber) {
  const std::string folder = DriveFolderOf(driveNumber);
  struct statvfs info {};
  if (folder.empty() || statvfs(folder.c_str(), &info) != 0) return "0";
  // f_bavail counts blocks open to unprivileged users; 262144 blocks of 4096 bytes are 1 GiB,
  // reported as 1024.
  const uint64_t bytes = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
  return std::to_string(bytes / 1048576);
}

std::string DefaultRouteInterface(std::string_view routeTable) {
  std::istringstream lines{std::string(routeTable)};
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string name, destination, gateway, flags, refs, use, metric, mask;
    if (!(fields >> name >> destination >> gateway >> flags >> refs >> use >> metric >> mask)) continue;
    constexpr unsigned kRouteUp = 0x1;
    unsigned flagBits = 0;
    std::istringstream(flags) >> std::hex >> flagBits;
    // A row like "eth0 00000000 ... 0003 0 0 100 00000000" has an all-zero destination and mask
    // and the up bit set, so "eth0" is returned; the first such row wins.
    if (destination == "00000000" && mask == "00000000" && (flagBits & kRouteUp)) return name;
  }
  return "";
}

std::string IpAddress() {
  std::ifstream in("/proc/net/route");
  const std::string routes((std::istreambuf_iterator<char>(in)), {});
  const QString preferred = QString::fromStdString(DefaultRouteInterface(routes));
  std::string up, loopback;
  for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
    if (!(iface.flags() & QNetworkInterface::IsUp)) continue;
    for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
      const QHostAddress address = entry.ip();
      if (address.protocol() != QAbstractSocket::IPv4Protocol) continue;
      const std::string text = address.toString().toStdString();
      // An address on the default-route interface returns at once, even after others were
      // recorded; otherwise the first non-loopback and first loopback IPv4 addresses, in Qt's
      // order, are kept as fallbacks.
      if (iface.name() == preferred) return text;
      if (address.isLoopback()) {
        if (loopback.empty()) loopback = text;
      } else if (up.empty()) {
        up = text;
      }
    }
  }
  return up.empty() ? loopback : up;
}

std::string CpuSpeedMHz(int intervalMs) {
#ifdef LF_HAS_TSC
  using Clock = std::chrono::steady_clock;
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const auto start = Clock::now();
  const uint64_t first = __rdtsc();
  std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
  const uint64_t second = __rdtsc();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // Rejects a counter that went backwards or no measured time; e.g. 1.2e9 ticks over 0.5 s give
  // 2400 MHz.
  if (second > first && seconds > 0) {
    return std::to_string(static_cast<long long>(std::llround(static_cast<double>(second - first) / seconds / 1e6)));
  }
#else
  (void)intervalMs;
#endif
  // cpufreq files hold kHz; a missing file reads as "", strtod gives 0 and the next file is tried,
  // while 3600000 becomes 3600.
  for (const char* path : {"/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq",
                           "/sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq"}) {
    const double kHz = std::strtod(ReadFirstLine(path).c_str(), nullptr);
    if (kHz > 0) return std::to_string(std::llround(kHz / 1000.0));
  }
  return "0";
}

std::string DriveCSerial() {
  const std::string serial = platform::VolumeSerial(platform::DriveCFolder());
  return serial.empty() ? "0000-0000" : serial;
}

}  // namespace lf::system
