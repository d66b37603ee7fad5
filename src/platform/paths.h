#pragma once
// The one translation from the paths movies written for Windows pass
// ("c:\data\scores.txt", "data\Level1.txt") to native paths. docs/paths.md
// describes the mapping.
#include <string>
#include <string_view>

namespace lf::platform {

// A movie's path as a native path: backslashes become slashes, a drive letter
// maps through the drive table (DriveFolder), and a component that does not
// exist with exactly that name is replaced by a case-insensitive match in its
// folder. Paths starting with "/" come back unchanged; relative paths stay
// relative. A path on an unmapped drive, a UNC path or a path holding a NUL
// byte maps under UnmappedRoot(), which never exists.
std::string NativePath(std::string_view moviePath);

// The native folder of drive `letter` (either case): $LUMENFORGE_DRIVE_<L>
// when set to an absolute path, else the per-user drive_c folder for C:,
// "/" for Z:, and "" for every other letter.
std::string DriveFolder(char letter);

// The folder that stands for drive C: of movies written for Windows.
std::string DriveCFolder();

// The folder that unmapped drives and UNC paths map under. It lies below a device, so nothing can
// be created or opened there, not even by root: file commands on such paths fail without touching
// the disk.
inline constexpr const char* UnmappedRoot() { return "/dev/null/lumenforge"; }

}  // namespace lf::platform
