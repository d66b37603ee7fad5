// The JPEG reader over libjpeg-turbo: any bytes give a picture or an error, never the library's
// exit; the header-only size read on the same bytes agrees with the decoded size.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <stdexcept>
#include <string>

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
  return 0;
}
