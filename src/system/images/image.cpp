/*
 * Provides pixel access, solid fills, the size limits and conversions between the indexed and
 * true-colour layouts of Image. True-colour pixels are four bytes each in blue, green, red, alpha
 * order. An index past the end of the palette reads as black in both Rgb and ToTrueColour.
 * ToIndexed8 first builds an exact palette from the picture's own colours; only when more than 256
 * distinct colours appear does it map every pixel onto a fixed cube-and-grey palette by weighted
 * distance.
 */
#include "system/images/image.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

namespace lf::system::images {

uint32_t Image::Rgb(int x, int y) const {
  // The pixels are held row by row. The index is computed in size_t, so width times y cannot
  // overflow int on large pictures.
  const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
  if (Indexed()) {
    const uint8_t index = indices[i];
    return index < palette.size() ? palette[index] : 0;
  }
  const uint8_t* p = &bgra[4 * i];
  // Example: stored bytes B=0x10, G=0x20, R=0x30 give 0x302010. Alpha is dropped.
  return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}

Image SolidImage(int width, int height, uint32_t rgb, int bitsPerPixel) {
  // The size is checked before any memory is allocated, so too-large or negative sizes throw
  // without reserving pixel memory.
  CheckPictureSize(width, height);
  Image image;
  image.width = width;
  image.height = height;
  image.bitsPerPixel = bitsPerPixel;
  image.bgra.resize(4 * image.PixelCount());
  for (size_t i = 0; i < image.PixelCount(); ++i) {
    image.bgra[4 * i] = rgb & 0xFF;
    image.bgra[4 * i + 1] = (rgb >> 8) & 0xFF;
    image.bgra[4 * i + 2] = (rgb >> 16) & 0xFF;
    image.bgra[4 * i + 3] = 0xFF;
  }
  return image;
}

void CheckPictureSize(int64_t width, int64_t height) {
  // The product is taken in 64 bits, so 65535 x 65535 cannot overflow. 8192 x 8192 = 67108864 is
  // exactly kMaxPixels and is allowed, while 8193 x 8192 is refused.
  if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide || width * height > kMaxPixels) {
    throw std::runtime_error("A picture of " + std::to_string(width) + " x " + std::to_string(height) +
                             " pixels is too large");
  }
}

Image ToTrueColour(const Image& image, int bitsPerPixel) {
  Image out;
  out.width = image.width;
  out.height = image.height;
  out.bitsPerPixel = bitsPerPixel;
  if (!image.Indexed()) {
    // A true-colour source keeps its bytes exactly as they are; only the recorded depth changes.
    out.bgra = image.bgra;
    return out;
  }
  out.bgra.resize(4 * image.PixelCount());
  for (size_t i = 0; i < image.PixelCount(); ++i) {
    const uint8_t index = image.indices[i];
    const uint32_t rgb = index < image.palette.size() ? image.palette[index] : 0;
    out.bgra[4 * i] = rgb & 0xFF;
    out.bgra[4 * i + 1] = (rgb >> 8) & 0xFF;
    out.bgra[4 * i + 2] = (rgb >> 16) & 0xFF;
    out.bgra[4 * i + 3] = 0xFF;
  }
  return out;
}

namespace {

std::vector<uint32_t> FixedPalette() {
  std::vector<uint32_t> palette;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) palette.push_back(static_cast<uint32_t>(r * 51 << 16 | g * 51 << 8 | b * 51));
  // Greys between the cube's own greys.
  for (int i = 0; palette.size() < 256; ++i) {
    // Forty grey levels, 8, 14, ..., 242, bring the palette to 216 + 40 = 256 entries.
    const int level = 8 + i * 6;
    if (level % 51 == 0) continue;
    palette.push_back(static_cast<uint32_t>(level << 16 | level << 8 | level));
  }
  return palette;
}

int Distance(uint32_t a, uint32_t b) {
  const int dr = static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF);
  const int dg = static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
  const int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
  // A squared distance with weights green 4, red 3 and blue 2.
  return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

// The nearest entry of FixedPalette(): the cube's nearest corner, or a grey when nearer.
uint8_t NearestFixedIndex(const std::vector<uint32_t>& palette, uint32_t rgb) {
  const int r = static_cast<int>((rgb >> 16) & 0xFF), g = static_cast<int>((rgb >> 8) & 0xFF),
            b = static_cast<int>(rgb & 0xFF);
  // Each channel is rounded to the nearest of the six levels; for example, 130 gives (130 + 25) /
  // 51 = 3, that is, level 153. The index r*36 + g*6 + b matches the order of the cube's loops.
  const int cube = ((r + 25) / 51) * 36 + ((g + 25) / 51) * 6 + (b + 25) / 51;
  int best = cube;
  int bestDistance = Distance(palette[static_cast<size_t>(cube)], rgb);
  const int grey = (r + g + b) / 3;
  for (size_t i = 216; i < palette.size(); ++i) {
    // Only greys within 6 of the pixel's channel average are tried. For (100,100,100), these are
    // 98 and 104, and each must come strictly nearer than the cube's corner to win.
    if (std::abs(static_cast<int>(palette[i] & 0xFF) - grey) > 6) continue;
    const int distance = Distance(palette[i], rgb);
    if (distance < bestDistance) bestDistance = distance, best = static_cast<int>(i);
  }
  return static_cast<uint8_t>(best);
}

}  // namespace

Image ToIndexed8(const Image& image) {
  Image out;
  out.width = image.width;
  out.height = image.height;
  out.bitsPerPixel = 8;
  if (image.Indexed()) {
    out.palette = image.palette;
    out.indices = image.indices;
    return out;
  }
  out.indices.resize(image.PixelCount());
  // Maps each colour to its index, in the order colours first appear.
  std::unordered_map<uint32_t, uint8_t> own;
  bool fits = true;
  for (size_t i = 0; i < image.PixelCount() && fits; ++i) {
    const uint8_t* p = &image.bgra[4 * i];
    const uint32_t rgb = static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
    // own.size() is read before the insertion, so the first colour gets 0, the second 1, and so
    // on.
    auto [it, added] = own.try_emplace(rgb, static_cast<uint8_t>(own.size() & 0xFF));
    // The 257th distinct colour stops the scan. The indices written so far are then overwritten by
    // the fixed-palette pass.
    if (added && own.size() > 256) fits = false;
    out.indices[i] = it->second;
  }
  if (fits) {
    out.palette.resize(own.size());
    // Every index is below own.size(), so the palette is filled without gaps.
    for (const auto& [rgb, index] : own) out.palette[index] = rgb;
    return out;
  }
  out.palette = FixedPalette();
  for (size_t i = 0; i < image.PixelCount(); ++i) {
    const uint8_t* p = &image.bgra[4 * i];
    const uint32_t rgb = static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
    out.indices[i] = NearestFixedIndex(out.palette, rgb);
  }
  return out;
}

}  // namespace lf::system::images
