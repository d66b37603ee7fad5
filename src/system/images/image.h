#pragma once
// A decoded picture as the image commands hold it: either indexed (one palette index per pixel)
// or true colour (blue, green, red, alpha per pixel), with the bit depth it was loaded with.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace lf::system::images {

// Larger pictures are refused before anything is allocated for their pixels.
inline constexpr int64_t kMaxPixels = 64LL * 1024 * 1024;
inline constexpr int kMaxSide = 65535;

struct Image {
  int width = 0;
  int height = 0;
  // 1, 4 or 8: indexed (`indices` and `palette`); 16, 24 or 32: true colour (`bgra`).
  int bitsPerPixel = 24;
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  std::vector<uint8_t> indices;   // width * height, rows top to bottom
  std::vector<uint8_t> bgra;      // 4 * width * height, rows top to bottom

  bool Indexed() const { return bitsPerPixel <= 8; }
  size_t PixelCount() const { return static_cast<size_t>(width) * static_cast<size_t>(height); }
  // The colour of pixel (x, y) as 0x00RRGGBB, whatever the format.
  uint32_t Rgb(int x, int y) const;
};

// A true-colour picture of the given size, every pixel `rgb` with full alpha.
Image SolidImage(int width, int height, uint32_t rgb, int bitsPerPixel = 24);

// Throws std::runtime_error when a picture of that size may not be held.
void CheckPictureSize(int64_t width, int64_t height);

// The image as true colour at `bitsPerPixel` (16, 24 or 32), with every pixel's colour kept.
Image ToTrueColour(const Image& image, int bitsPerPixel);
// The image as 8 bits per pixel: its own colours when there are at most 256 of them, else the
// nearest colour of a fixed 256-colour palette (a 6x6x6 cube and a grey ramp).
Image ToIndexed8(const Image& image);

}  // namespace lf::system::images
