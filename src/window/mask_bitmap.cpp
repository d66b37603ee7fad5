/*
 * Decodes a BMP held in memory into a top-to-bottom array of 0x00RRGGBB pixels, reads a file into
 * memory for it, pastes a corner of one bitmap into another and turns a bitmap into window-shape
 * rectangles. ReadHeader checks the headers and settles the palette size and channel masks.
 * DecodeBmp then checks that the pixel rows fit and converts them row by row. Malformed input ends
 * in std::runtime_error with one shared message, including any read past the end through Le.
 */
#include "window/mask_bitmap.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace lf::window {

namespace {

constexpr const char* kInvalid = "Bitmap image is not valid";

// Builds the value from the last byte down, so it reads little-endian: bytes 36 00 00 00 give 54.
// It throws instead of reading past the end, which is what rejects truncated headers and palettes.
uint32_t Le(const std::string& b, size_t at, int bytes) {
  if (at + bytes > b.size()) throw std::runtime_error(kInvalid);
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

// The value of a colour channel under `mask`, scaled to 8 bits.
uint32_t Channel(uint32_t pixel, uint32_t mask) {
  // Shifts the mask down to its lowest set bit and scales by the field's maximum. For mask 0x7C00
  // the shift is 10 and max is 31, so a field of 16 gives 16*255/31 = 131 and a field of 31 gives
  // 255.
  if (mask == 0) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const uint32_t max = mask >> shift;
  return ((pixel & mask) >> shift) * 255 / max;
}

struct Header {
  int64_t width = 0, height = 0;
  bool topDown = false;
  int bits = 0;
  uint32_t compression = 0;
  uint32_t dataOffset = 0;
  size_t paletteOffset = 0;
  int paletteSize = 0;
  uint32_t masks[3] = {0, 0, 0};
};

Header ReadHeader(const std::string& b) {
  if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') throw std::runtime_error(kInvalid);
  Header h;
  h.dataOffset = Le(b, 10, 4);
  const uint32_t infoSize = Le(b, 14, 4);
  if (infoSize < 40) throw std::runtime_error(kInvalid);  // OS/2 headers are not read
  h.width = static_cast<int32_t>(Le(b, 18, 4));
  const int32_t height = static_cast<int32_t>(Le(b, 22, 4));
  h.topDown = height < 0;
  // The negation is done in 64 bits so the most negative 32-bit height cannot overflow; the 32767
  // limit below then rejects it.
  h.height = height < 0 ? -static_cast<int64_t>(height) : height;
  h.bits = static_cast<int>(Le(b, 28, 2));
  h.compression = Le(b, 30, 4);
  const uint32_t used = Le(b, 46, 4);
  h.paletteOffset = 14 + infoSize;
  if (h.bits == 1 || h.bits == 4 || h.bits == 8)
    h.paletteSize = used ? static_cast<int>(std::min<uint32_t>(used, 1u << h.bits)) : 1 << h.bits;
  if (h.compression == 3) {  // bit fields follow the 40-byte header
    for (int i = 0; i < 3; ++i) h.masks[i] = Le(b, 54 + 4 * i, 4);
    if (infoSize == 40) h.paletteOffset += 12;
  } else if (h.bits == 16) {
    // Without bit fields, 16-bit pixels are read as 5-5-5 and 32-bit pixels use their low three
    // bytes.
    h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
  } else if (h.bits == 32) {
    h.masks[0] = 0xFF0000, h.masks[1] = 0xFF00, h.masks[2] = 0xFF;
  }
  const bool known = h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 16 || h.bits == 24 || h.bits == 32;
  const bool plain = h.compression == 0 || (h.compression == 3 && (h.bits == 16 || h.bits == 32));
  // The product is taken in 64 bits. For large pictures the pixel cap is the limit that applies:
  // 8192 x 8192 equals the cap exactly and passes.
  if (!known || !plain || h.width <= 0 || h.height <= 0 || h.width > 32767 || h.height > 32767 ||
      h.width * h.height > kMaxMaskPixels)
    throw std::runtime_error(kInvalid);
  return h;
}

}  // namespace

MaskBitmap DecodeBmp(const std::string& b) {
  const Header h = ReadHeader(b);
  // Indexes past a short palette read black.
  std::vector<uint32_t> palette(h.paletteSize ? size_t{1} << h.bits : 0, 0);
  for (int i = 0; i < h.paletteSize; ++i) palette[i] = Le(b, h.paletteOffset + 4 * i, 4) & 0xFFFFFF;
  // Rows are padded to whole 32-bit words: 3 pixels at 24 bits take 72 bits, and (72 + 31) / 32 *
  // 4 = 12 bytes.
  const size_t stride = static_cast<size_t>((h.width * h.bits + 31) / 32 * 4);
  if (h.dataOffset + stride * h.height > b.size()) throw std::runtime_error(kInvalid);
  MaskBitmap out;
  out.width = static_cast<int>(h.width);
  out.height = static_cast<int>(h.height);
  out.pixels.resize(static_cast<size_t>(h.width * h.height));
  for (int y = 0; y < out.height; ++y) {
    // Bottom-up files store the last screen row first, so output row y reads file row height - 1 -
    // y.
    const int row = h.topDown ? y : out.height - 1 - y;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(b.data()) + h.dataOffset + stride * row;
    uint32_t* dst = &out.pixels[static_cast<size_t>(y) * out.width];
    for (int x = 0; x < out.width; ++x) {
      uint32_t c = 0;
      switch (h.bits) {
        // The most significant bit comes first: x = 9 reads byte 1 shifted right by 6.
        case 1: c = palette[(p[x / 8] >> (7 - x % 8)) & 1]; break;
        case 4: c = palette[(p[x / 2] >> (x % 2 ? 0 : 4)) & 15]; break;
        case 8: c = palette[p[x]]; break;
        case 24: c = (p[3 * x + 2] << 16) | (p[3 * x + 1] << 8) | p[3 * x]; break;
        case 16:
        case 32: {
          // The fourth byte is widened to unsigned before the shift by 24.
          const uint32_t v = h.bits == 16 ? (p[2 * x] | (p[2 * x + 1] << 8))
                                          : (p[4 * x] | (p[4 * x + 1] << 8) | (p[4 * x + 2] << 16) |
                                             (static_cast<uint32_t>(p[4 * x + 3]) << 24));
          c = (Channel(v, h.masks[0]) << 16) | (Channel(v, h.masks[1]) << 8) | Channel(v, h.masks[2]);
          break;
        }
      }
      dst[x] = c;
    }
  }
  return out;
}

MaskBitmap ReadBmpFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot open file " + path);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return DecodeBmp(bytes);
}

void CopySquare(const MaskBitmap& from, int size, MaskBitmap& into, int x, int y) {
  // Reads at most size x size pixels and never past the width or height of `from`. Target pixels
  // outside `into` are skipped one by one, so a negative x or y pastes only the overlap, and an
  // empty `into` receives nothing.
  for (int dy = 0; dy < size && dy < from.height; ++dy) {
    const int ty = y + dy;
    if (ty < 0 || ty >= into.height) continue;
    for (int dx = 0; dx < size && dx < from.width; ++dx) {
      const int tx = x + dx;
      if (tx < 0 || tx >= into.width) continue;
      into.pixels[static_cast<size_t>(ty) * into.width + tx] = from.At(dx, dy);
    }
  }
}

std::vector<services::Rect> MaskRegion(const MaskBitmap& mask) {
  std::vector<services::Rect> done;
  if (mask.Empty()) return done;
  const uint32_t key = mask.At(0, 0);
  std::vector<services::Rect> open;  // the runs of the rows above, still growing
  std::vector<services::Rect> runs;
  for (int y = 0; y < mask.height; ++y) {
    runs.clear();
    const uint32_t* row = &mask.pixels[static_cast<size_t>(y) * mask.width];
    for (int x = 0; x < mask.width;) {
      if (row[x] == key) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < mask.width && row[x] != key) ++x;
      runs.push_back({start, y, x - start, 1});
    }
    // Rows merge only when the whole list of runs matches in left and width, and one differing run
    // flushes every open rectangle. For example, rows 0 and 1 that each have a single run from x=2
    // to x=5 give one rectangle {2, 0, 4, 2}.
    const bool same = runs.size() == open.size() &&
                      std::equal(runs.begin(), runs.end(), open.begin(),
                                 [](const auto& a, const auto& b) { return a.left == b.left && a.width == b.width; });
    if (same) {
      for (auto& r : open) ++r.height;
    } else {
      done.insert(done.end(), open.begin(), open.end());
      open = runs;
    }
  }
  // Rectangles still growing at the bottom edge are added last.
  done.insert(done.end(), open.begin(), open.end());
  return done;
}

}  // namespace lf::window
