/*
 * Maps drive letters to Linux CD/DVD block devices and moves their trays. A letter's folder comes
 * from platform::DriveFolder; a folder that is itself a block device is tested directly, otherwise
 * the device mounted there is looked up in the mountinfo text and tested through sysfs. MoveCdTray
 * resolves its device this way, or from fixed device paths when no drive is named, then sends the
 * eject or close ioctl, throwing an MCI-style runtime_error when no device is found or it cannot
 * be opened.
 */
#include "system/cd_drive.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/paths.h"

namespace lf::system {

namespace {

constexpr const char* kNoDevice = "The specified device is not open or is not recognized by MCI.";

std::string ReadMountInfo() {
  // An unreadable file yields an empty string, so every lookup then finds no mount.
  std::ifstream in("/proc/self/mountinfo");
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// mountinfo writes space, tab, newline and backslash in paths as octal escapes.
std::string Unescape(std::string_view field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // Only a backslash followed by three octal digits is decoded, so "\040" becomes a space;
    // anything else is copied literally.
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string digits(field.substr(i + 1, 3));
      if (digits.find_first_not_of("01234567") == std::string::npos) {
        out += static_cast<char>(std::stoi(digits, nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

bool IsBlockDevice(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISBLK(info.st_mode);
}

std::string Canonical(const std::string& path) {
  std::error_code ec;
  const auto canonical = std::filesystem::canonical(path, ec);
  // When resolution fails, for example because the folder does not exist, the path is used as
  // given.
  return ec ? path : canonical.string();
}

[[noreturn]] void CannotOpen(const std::string& why) {
  throw std::runtime_error("Cannot open CDAUDIO-Device - MCI-Error: " + why);
}

}  // namespace

std::string MountedDevice(std::string_view mountInfo, std::string_view folder) {
  std::istringstream lines{std::string(mountInfo)};
  std::string line, device;
  while (std::getline(lines, line)) {
    // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
    std::istringstream fields(line);
    std::string id, parent, numbers, root, mountPoint, field;
    if (!(fields >> id >> parent >> numbers >> root >> mountPoint)) continue;
    // Skips the variable number of optional fields up to the "-" separator; the filesystem type
    // and mount source follow it, and lines lacking them are skipped.
    while (fields >> field && field != "-") {
    }
    std::string type, source;
    if (!(fields >> type >> source)) continue;
    if (Unescape(mountPoint) == folder) device = Unescape(source);  // the last mount there wins
  }
  return device;
}

bool IsCdDevice(const std::string& device) {
  struct stat info {};
  if (stat(device.c_str(), &info) != 0 || !S_ISBLK(info.st_mode)) return false;
  // SCSI peripheral type 5 is a CD/DVD drive.
  const std::string type = "/sys/dev/block/" + std::to_string(major(info.st_rdev)) + ":" +
                           std::to_string(minor(info.st_rdev)) + "/device/type";
  std::ifstream in(type);
  int code = -1;
  // A missing or unreadable sysfs type file makes the read fail, so the device counts as no CD.
  return (in >> code) && code == 5;
}

std::string CdDeviceOfDrive(char letter, std::string_view mountInfo,
                            const std::function<bool(const std::string&)>& isCd) {
  const std::string folder = platform::DriveFolder(letter);
  if (folder.empty()) return "";
  // A folder that is a device node is checked as is, without consulting mountinfo.
  if (IsBlockDevice(folder)) return isCd(folder) ? folder : "";
  // Canonical resolves symlinks, so a folder reached through links can still equal a mount point
  // listed in mountinfo.
  const std::string device = MountedDevice(mountInfo, Canonical(folder));
  return !device.empty() && isCd(device) ? device : "";
}

std::string FirstCdDrive() {
  const std::string mounts = ReadMountInfo();
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    // Letters are tried in alphabetical order; if D is the first whose folder leads to a CD
    // device, the result is "D:\".
    if (!CdDeviceOfDrive(letter, mounts, IsCdDevice).empty()) return std::string(1, letter) + ":\\";
  }
  return "";
}

void MoveCdTray(std::string_view drive, bool open) {
  std::string device;
  if (drive.empty()) {
    for (const char* candidate : {"/dev/cdrom", "/dev/sr0"}) {
      if (IsCdDevice(candidate)) {
        device = candidate;
        break;
      }
    }
  } else if (std::isalpha(static_cast<unsigned char>(drive[0]))) {
    device = CdDeviceOfDrive(static_cast<char>(std::toupper(static_cast<unsigned char>(drive[0]))), ReadMountInfo(),
                             IsCdDevice);
  }
  if (device.empty()) CannotOpen(kNoDevice);
  // O_NONBLOCK lets a CD device node open even with no disc inserted, which the tray commands
  // need.
  const int fd = ::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) CannotOpen(std::strerror(errno));
  // A drive that refuses (locked, no motor) fails silently, as the door command does.
  ::ioctl(fd, open ? CDROMEJECT : CDROMCLOSETRAY, 0);
  ::close(fd);
}

}  // namespace lf::system
