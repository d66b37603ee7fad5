#pragma once
// PNG through libpng: the writer for lumenforge.bmptopng (compression level 9, all five row
// filters allowed, a palette for indexed pictures, a tRNS colour key) and a reader that tells
// what a file holds, for the tests and for anyone checking a written file.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "system/images/image.h"

namespace lf::system::images {

// Indexed pictures keep their bit depth (1, 4 or 8) and palette; others become 8-bit RGB.
// `transparent` (0x00RRGGBB) is written as the tRNS colour key: for an indexed picture every
// palette entry of that colour is transparent.
std::vector<uint8_t> EncodePng(const Image& image, std::optional<uint32_t> transparent);

struct PngPicture {
  int colourType = 0;  // PNG_COLOR_TYPE_*
  int bitDepth = 0;
  std::vector<uint32_t> palette;      // 0x00RRGGBB
  std::vector<uint8_t> paletteAlpha;  // tRNS of an indexed picture
  std::optional<uint32_t> colourKey;  // tRNS of a true-colour picture, 8-bit channels
  Image image;                        // the pixels as true colour; alpha from tRNS
};

// Throws std::runtime_error("PNG image is not valid") for data that is not a PNG picture.
PngPicture DecodePng(std::span<const uint8_t> data);

}  // namespace lf::system::images
