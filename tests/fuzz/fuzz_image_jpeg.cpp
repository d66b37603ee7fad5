// The JPEG readers: libjpeg-turbo's decoder gives a picture or an error, never the library's
// exit; the header-only size read on the same bytes agrees with the decoded size, and so does the
// image movie builder's own frame header reader whenever it finds a size.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <stdexcept>
#include <string>

#include "swf/jpeg_size.h"
#include "system/images/bmp.h"
#include "system/images/jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lf::system::images;
  static const std::string path = "/tmp/fuzz_image_jpeg_" + std::to_string(getpid()) + ".jpg";
  bool decoded = false;
  Image image;
  try {
    image = DecodeJpeg(std::span<const uint8_t>(data, size));
    decoded = true;
    if (image.bgra.size() != 4 * image.PixelCount()) __builtin_trap();
  } catch (const std::runtime_error&) {
  }
  try {
    WriteWholeFile(path, std::span<const uint8_t>(data, size));
    const PictureSize header = ReadJpegFileSize(path);
    if (decoded && (header.width != image.width || header.height != image.height)) __builtin_trap();
  } catch (const std::runtime_error&) {
    if (decoded) __builtin_trap();
  }
  std::remove(path.c_str());
  lf::swf::JpegSize frame;
  std::string error;
  if (lf::swf::ReadJpegSize(std::span<const uint8_t>(data, size), &frame, &error)) {
    if (frame.width <= 0 || frame.height <= 0) __builtin_trap();
    if (decoded && (frame.width != image.width || frame.height != image.height)) __builtin_trap();
  } else if (error.empty()) {
    __builtin_trap();
  }
  return 0;
}
