// The PNG reader over libpng: any bytes give a picture or an error. A picture read is written
// as true colour and must read back with the same pixels.
#include <cstdint>
#include <span>
#include <stdexcept>

#include "system/images/png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lf::system::images;
  try {
    const PngPicture picture = DecodePng(std::span<const uint8_t>(data, size));
    const Image& image = picture.image;
    if (image.bgra.size() != 4 * image.PixelCount()) __builtin_trap();
    if (image.PixelCount() == 0) return 0;
    const PngPicture again = DecodePng(EncodePng(image, std::nullopt));
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        if (again.image.Rgb(x, y) != image.Rgb(x, y)) __builtin_trap();
  } catch (const std::runtime_error&) {
  }
  return 0;
}
