#pragma once
// Output names derived from an input name.
#include <string>
#include <string_view>

namespace lf::system::images {

// `path` with the extension of its file-name part (from the last dot after the last "/" or "\",
// the dot included) replaced by `extension`, which is appended when the name has none:
// "dir.v1/name" gives "dir.v1/name.jpg".
std::string ReplaceExtension(std::string_view path, std::string_view extension);

}  // namespace lf::system::images
