// The mask bitmap reader and the region built from it: any bytes give a bitmap or an error.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "window/mask_bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const lf::window::MaskBitmap mask = lf::window::DecodeBmp(std::string(reinterpret_cast<const char*>(data), size));
    if (mask.pixels.size() != static_cast<size_t>(mask.width) * static_cast<size_t>(mask.height)) __builtin_trap();
    for (const auto& r : lf::window::MaskRegion(mask)) {
      if (r.left < 0 || r.top < 0 || r.left + r.width > mask.width || r.top + r.height > mask.height) __builtin_trap();
    }
  } catch (const std::runtime_error&) {
  }
  return 0;
}
