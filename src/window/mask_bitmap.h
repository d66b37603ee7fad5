#pragma once
// The window's shaping mask: a bitmap read from a BMP file, and the region it gives (the
// bitmap's area without every pixel of the top-left pixel's colour).
#include <cstdint>
#include <string>
#include <vector>

#include "services/window_host.h"

namespace lf::window {

struct MaskBitmap {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows top to bottom
  bool Empty() const { return width == 0 || height == 0; }
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Pictures larger than this are refused before anything is allocated.
inline constexpr int64_t kMaxMaskPixels = 64LL * 1024 * 1024;

// Reads an uncompressed or bit-field BMP of 1, 4, 8, 16, 24 or 32 bits per pixel. Throws
// std::runtime_error "Cannot open file <path>" when the file cannot be read and "Bitmap image is
// not valid" when it is not such a BMP.
MaskBitmap ReadBmpFile(const std::string& path);
MaskBitmap DecodeBmp(const std::string& bytes);

// Copies the top-left `size` x `size` square of `from` into `into` with its corner at (x, y),
// clipped to `into`.
void CopySquare(const MaskBitmap& from, int size, MaskBitmap& into, int x, int y);

// The bitmap's area without the pixels of its top-left pixel's colour, as rectangles: runs of each
// row, with rows of identical runs joined into taller rectangles.
std::vector<services::Rect> MaskRegion(const MaskBitmap& mask);

}  // namespace lf::window
