#pragma once
// Reads a JPEG picture's size from its frame header (SOFn marker), without decoding it.
#include <cstdint>
#include <span>
#include <string>

namespace lf::swf {

struct JpegSize {
  int width = 0;
  int height = 0;
};

// False with a message in *error for data that is not a JPEG stream or has no usable frame header.
bool ReadJpegSize(std::span<const uint8_t> data, JpegSize* size, std::string* error);
bool ReadJpegSizeFromFile(const std::string& path, JpegSize* size, std::string* error);

}  // namespace lf::swf
