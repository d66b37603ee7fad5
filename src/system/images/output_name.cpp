/*
 * Derives output names by cutting the last extension from a path's file-name part and appending a
 * new one.
 */
#include "system/images/output_name.h"

namespace lf::system::images {

std::string ReplaceExtension(std::string_view path, std::string_view extension) {
  const size_t separator = path.find_last_of("/\\");
  const size_t nameStart = separator == std::string_view::npos ? 0 : separator + 1;
  const size_t dot = path.rfind('.');
  // A name that starts with a dot loses all of it: "/x/.bashrc" with ".jpg" gives "/x/.jpg".
  const size_t stemEnd = dot != std::string_view::npos && dot >= nameStart ? dot : path.size();
  return std::string(path.substr(0, stemEnd)) + std::string(extension);
}

}  // namespace lf::system::images
