#pragma once
// JPEG through libjpeg-turbo. A corrupt stream is an error, never the end of the program: the
// library's error exit is replaced, and its warnings are not printed.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "system/images/image.h"

namespace lf::system::images {

struct PictureSize {
  int width = 0;
  int height = 0;
};

// Throws std::runtime_error("JPEG image is not valid") for data that is not a JPEG picture.
Image DecodeJpeg(std::span<const uint8_t> data);
// Quality 1 to 100 (held within that range); 4:2:0 colour sampling.
std::vector<uint8_t> EncodeJpeg(const Image& image, int quality);

// Reads only as far as the frame header. "Cannot open file <shown>" when it cannot be read.
PictureSize ReadJpegFileSize(const std::string& path, const std::string& shown = "");

}  // namespace lf::system::images
