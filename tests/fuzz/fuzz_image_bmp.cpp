// The image commands' bitmap reader: any bytes give a picture whose buffers match its size, or
// an error. A picture read is written and must read back the same.
#include <cstdint>
#include <span>
#include <stdexcept>

#include "system/images/bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lf::system::images;
  try {
    const Image image = DecodeBmp(std::span<const uint8_t>(data, size));
    const size_t expected = image.Indexed() ? image.PixelCount() : 4 * image.PixelCount();
    if ((image.Indexed() ? image.indices.size() : image.bgra.size()) != expected) __builtin_trap();
    const Image again = DecodeBmp(EncodeBmp(image));
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        if (again.Rgb(x, y) != image.Rgb(x, y)) __builtin_trap();
  } catch (const std::runtime_error&) {
  }
  return 0;
}
