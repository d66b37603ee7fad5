#pragma once
// The four Windows file attributes on Linux. Read-only is the absence of every write permission
// bit; archive, hidden and system are letters stored in the extended attribute
// user.lumenforge.attribs; a name beginning with "." is hidden as well. Where the file system
// keeps no extended attributes, archive, system and the stored hidden flag read false.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lf::system::files {

inline constexpr const char* kAttributesXattr = "user.lumenforge.attribs";

struct FileAttributes {
  bool archive = false;
  bool hidden = false;
  bool readOnly = false;
  bool system = false;
};

// Nothing when the path does not exist.
std::optional<FileAttributes> ReadAttributes(const std::string& nativePath);

// The stored letters ("A", "H", "S") of a path; "" when there are none or none can be kept.
std::string StoredAttributeLetters(const std::string& nativePath);

// Applies one of "+A", "+H", "+R", "+S" (that attribute alone, every other one cleared) or
// "-A", "-H", "-R", "-S" (that one cleared, the rest kept); any other text does nothing.
// Failures are silent.
void ChangeAttributes(const std::string& nativePath, std::string_view change);

// Size in bytes of a file; nothing when it does not exist.
std::optional<uint64_t> FileSize(const std::string& nativePath);

}  // namespace lf::system::files
