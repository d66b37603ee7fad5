#pragma once
// CD drives behind the drive table: a letter whose folder is where a CD device is mounted (or
// names the device node itself) is a CD drive. The tray is moved by ioctl on that device only.
#include <functional>
#include <string>
#include <string_view>

namespace lf::system {

// The device mounted at `folder` according to the text of /proc/self/mountinfo; "" when
// nothing is mounted there.
std::string MountedDevice(std::string_view mountInfo, std::string_view folder);

// True when `device` is a CD/DVD block device.
bool IsCdDevice(const std::string& device);

// The CD device of drive `letter` through the drive table, or "" when the letter is no CD
// drive. `isCd` decides whether a device is a CD drive.
std::string CdDeviceOfDrive(char letter, std::string_view mountInfo,
                            const std::function<bool(const std::string&)>& isCd);

// "D:\" for the first drive letter that is a CD drive; "" when none is.
std::string FirstCdDrive();

// Opens or closes the tray of the drive named by the first character of `drive`, or of the
// system's first CD device when `drive` is empty. Throws when there is no such CD device.
void MoveCdTray(std::string_view drive, bool open);

}  // namespace lf::system
