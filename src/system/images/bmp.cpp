/*
 * Decodes Windows bitmaps held in memory into Image and encodes Image back into bitmap bytes.
 * DecodeBmp reads the header, refuses unsupported formats and sizes, reads the palette of an
 * indexed picture, and checks that every row is present before DecodeRows unpacks rows top first
 * into palette indices or BGRA bytes. Each multi-byte field read goes through U16 or U32, which
 * throw instead of reading past the end. EncodeBmp writes a 40-byte info header, a full palette
 * for indexed pictures and bottom-up rows padded to four bytes; the file helpers wrap stdio and
 * word failures with the movie's name.
 */
#include "system/images/bmp.h"

#include <bit>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace lf::system::images {

namespace {

constexpr uint32_t kRgb = 0;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kAlphaBitFields = 6;

[[noreturn]] void Invalid() { throw std::runtime_error("Bitmap image is not valid"); }

// Little-endian, like every field of the format.
uint32_t U16(std::span<const uint8_t> d, size_t at) {
  if (at + 2 > d.size()) Invalid();
  return static_cast<uint32_t>(d[at] | d[at + 1] << 8);
}

uint32_t U32(std::span<const uint8_t> d, size_t at) {
  if (at + 4 > d.size()) Invalid();
  return static_cast<uint32_t>(d[at]) | static_cast<uint32_t>(d[at + 1]) << 8 | static_cast<uint32_t>(d[at + 2]) << 16 |
         static_cast<uint32_t>(d[at + 3]) << 24;
}

// One channel read through a bit mask, scaled to 0..255.
struct Channel {
  // The mask as stored in the file; 0 means the channel is absent.
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;

  // shift is the position of the mask's lowest set bit and max the mask shifted down: 0x7C00 gives
  // shift 10 and max 31.
  explicit Channel(uint32_t m) : mask(m) {
    if (m == 0) return;
    shift = std::countr_zero(m);
    max = m >> shift;
  }
  uint8_t Read(uint32_t pixel) const {
    if (max == 0) return 0;
    // Scaled so that the channel's maximum becomes 255: with max 31, a value of 16 gives 16*255/31
    // = 131.
    return static_cast<uint8_t>(((pixel & mask) >> shift) * 255 / max);
  }
};

// Width and height are 64-bit so that the magnitude of the most negative 32-bit height fits.
struct Header {
  int64_t width = 0;
  int64_t height = 0;
  bool topDown = false;
  int bits = 0;
  uint32_t compression = kRgb;
  uint32_t masks[4] = {0, 0, 0, 0};
  size_t paletteAt = 0;
  size_t paletteEntrySize = 4;
  uint32_t colours = 0;
};

Header ReadHeader(std::span<const uint8_t> d) {
  // 26 bytes cover the core header's fields; the larger headers' fields are still bounds-checked
  // by U16 and U32.
  if (d.size() < 26 || d[0] != 'B' || d[1] != 'M') Invalid();
  Header h;
  const uint32_t infoSize = U32(d, 14);
  // The core header has unsigned 16-bit dimensions, no compression field and 3-byte palette
  // entries.
  if (infoSize == 12) {  // core header
    h.width = U16(d, 18);
    h.height = U16(d, 20);
    h.bits = static_cast<int>(U16(d, 24));
    h.paletteEntrySize = 3;
  } else if (infoSize >= 40 && infoSize <= 124) {
    h.width = static_cast<int32_t>(U32(d, 18));
    const int32_t height = static_cast<int32_t>(U32(d, 22));
    h.topDown = height < 0;
    // A negative height marks rows stored top first; only its magnitude is kept.
    h.height = height < 0 ? -static_cast<int64_t>(height) : height;
    h.bits = static_cast<int>(U16(d, 28));
    h.compression = U32(d, 30);
    // The number of palette colours used; ReadPalette treats 0 as the full palette.
    h.colours = U32(d, 46);
    if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
      // The masks follow a plain info header, or sit inside a larger one.
      const int count = h.compression == kAlphaBitFields || infoSize >= 56 ? 4 : 3;
      for (int i = 0; i < count; ++i) h.masks[i] = U32(d, 54 + 4 * static_cast<size_t>(i));
    }
  } else {
    Invalid();
  }
  // With a plain 40-byte header the 12 or 16 bytes of masks lie between the header and the
  // palette, so the palette starts after them.
  h.paletteAt = 14 + infoSize;
  if (infoSize == 40 && h.compression == kBitFields) h.paletteAt += 12;
  if (infoSize == 40 && h.compression == kAlphaBitFields) h.paletteAt += 16;
  if (h.width < 0) Invalid();
  return h;
}

void ReadPalette(std::span<const uint8_t> d, const Header& h, Image& image) {
  // Only called for indexed pictures, so bits is 1, 4 or 8.
  const uint32_t maxColours = 1u << h.bits;
  // A count of 0 or one above the maximum means the full palette: 8 bits with 0 colours gives 256
  // entries.
  const uint32_t count = h.colours == 0 || h.colours > maxColours ? maxColours : h.colours;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = h.paletteAt + i * h.paletteEntrySize;
    if (at + 3 > d.size()) Invalid();
    // Entries are stored blue, green, red in the file and kept as 0x00RRGGBB.
    image.palette.push_back(static_cast<uint32_t>(d[at + 2]) << 16 | static_cast<uint32_t>(d[at + 1]) << 8 | d[at]);
  }
}

void DecodeRows(std::span<const uint8_t> d, size_t pixelsAt, const Header& h, Image& image) {
  // Each row is padded to a multiple of four bytes: 3 pixels at 24 bits need 72 bits, (72+31)/32 =
  // 3 words, so 12 bytes.
  const size_t stride = ((static_cast<size_t>(image.width) * static_cast<size_t>(h.bits) + 31) / 32) * 4;
  const bool masked = h.compression != kRgb;
  // Without bit fields, 16-bit pixels are 5-5-5 and 32-bit pixels 8-8-8.
  const Channel red(masked ? h.masks[0] : h.bits == 16 ? 0x7C00 : 0xFF0000);
  const Channel green(masked ? h.masks[1] : h.bits == 16 ? 0x03E0 : 0xFF00);
  const Channel blue(masked ? h.masks[2] : h.bits == 16 ? 0x001F : 0xFF);
  const Channel alpha(masked ? h.masks[3] : 0);
  const size_t width = static_cast<size_t>(image.width);
  for (int y = 0; y < image.height; ++y) {
    // A bottom-up file stores the picture's last row first.
    const int row = h.topDown ? y : image.height - 1 - y;
    const uint8_t* src = d.data() + pixelsAt + static_cast<size_t>(row) * stride;
    const size_t base = static_cast<size_t>(y) * width;
    for (size_t x = 0; x < width; ++x) {
      if (image.Indexed()) {
        const size_t bit = x * static_cast<size_t>(h.bits);
        // Indices are packed from the most significant bit down: at 4 bits, pixel 0 is shifted by
        // 4 and pixel 1 by 0.
        const int shift = 8 - h.bits - static_cast<int>(bit % 8);
        image.indices[base + x] = static_cast<uint8_t>((src[bit / 8] >> shift) & ((1 << h.bits) - 1));
        continue;
      }
      uint8_t* out = &image.bgra[4 * (base + x)];
      // 24-bit pixels and 32-bit pixels without bit fields are copied as blue, green, red and made
      // opaque; the fourth byte of such a 32-bit pixel is ignored.
      if (h.bits == 24 || (h.bits == 32 && !masked)) {
        const uint8_t* p = src + x * static_cast<size_t>(h.bits / 8);
        out[0] = p[0], out[1] = p[1], out[2] = p[2], out[3] = 0xFF;
        continue;
      }
      const uint8_t* p = src + x * static_cast<size_t>(h.bits / 8);
      const uint32_t pixel =
          h.bits == 16 ? static_cast<uint32_t>(p[0] | p[1] << 8)
                       : static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
      out[0] = blue.Read(pixel), out[1] = green.Read(pixel), out[2] = red.Read(pixel);
      // Without an alpha mask the pixel is opaque.
      out[3] = alpha.mask ? alpha.Read(pixel) : 0xFF;
    }
  }
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

Image DecodeBmp(std::span<const uint8_t> d) {
  const Header h = ReadHeader(d);
  // Compressed formats and bit fields at other depths are refused.
  const bool supported =
      (h.compression == kRgb &&
       (h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 16 || h.bits == 24 || h.bits == 32)) ||
      ((h.compression == kBitFields || h.compression == kAlphaBitFields) && (h.bits == 16 || h.bits == 32));
  if (!supported) Invalid();
  // A picture too large becomes the same invalid-bitmap error as any other bad input.
  try {
    CheckPictureSize(h.width, h.height);
  } catch (const std::runtime_error&) {
    Invalid();
  }
  Image image;
  image.width = static_cast<int>(h.width);
  image.height = static_cast<int>(h.height);
  image.bitsPerPixel = h.bits;
  if (image.Indexed()) ReadPalette(d, h, image);
  // The offset of the pixel rows is at byte 10 of the file header.
  const size_t pixelsAt = U32(d, 10);
  // The rows must be there before room is made for them.
  const size_t stride = ((static_cast<size_t>(image.width) * static_cast<size_t>(h.bits) + 31) / 32) * 4;
  // The offset is checked first so that d.size() - pixelsAt cannot wrap; the rows then have to fit
  // in what follows it.
  if (pixelsAt > d.size() || stride * static_cast<size_t>(image.height) > d.size() - pixelsAt) Invalid();
  if (image.Indexed())
    image.indices.resize(image.PixelCount());
  else
    image.bgra.resize(4 * image.PixelCount());
  DecodeRows(d, pixelsAt, h, image);
  return image;
}

std::vector<uint8_t> EncodeBmp(const Image& image) {
  // Indexed pictures keep their depth, 32-bit stays 32, and every other depth is written as 24.
  const int bits = image.Indexed() ? image.bitsPerPixel : image.bitsPerPixel == 32 ? 32 : 24;
  const size_t width = static_cast<size_t>(image.width);
  const size_t stride = ((width * static_cast<size_t>(bits) + 31) / 32) * 4;
  // The palette always has 1 << bits entries; entries beyond the image's palette are written as
  // zero.
  const size_t paletteSize = image.Indexed() ? 4 * (size_t{1} << bits) : 0;
  const size_t pixelsAt = 14 + 40 + paletteSize;
  const size_t imageSize = stride * static_cast<size_t>(image.height);
  std::vector<uint8_t> out;
  out.reserve(pixelsAt + imageSize);
  out.push_back('B');
  out.push_back('M');
  Put32(out, static_cast<uint32_t>(pixelsAt + imageSize));
  Put32(out, 0);
  Put32(out, static_cast<uint32_t>(pixelsAt));
  Put32(out, 40);
  // A positive height marks a bottom-up file, so rows are placed last row first below.
  Put32(out, static_cast<uint32_t>(image.width));
  Put32(out, static_cast<uint32_t>(image.height));
  Put16(out, 1);
  Put16(out, static_cast<uint32_t>(bits));
  Put32(out, kRgb);
  Put32(out, static_cast<uint32_t>(imageSize));
  Put32(out, 3780);  // 96 dots per inch
  Put32(out, 3780);
  Put32(out, image.Indexed() ? static_cast<uint32_t>(1u << bits) : 0);
  Put32(out, 0);
  for (size_t i = 0; i < paletteSize / 4; ++i) Put32(out, i < image.palette.size() ? image.palette[i] : 0);
  // The zero fill provides the row padding and the clear bits that the indexed pixels are ORed
  // into.
  out.resize(pixelsAt + imageSize, 0);
  for (int y = 0; y < image.height; ++y) {
    uint8_t* row = out.data() + pixelsAt + static_cast<size_t>(image.height - 1 - y) * stride;
    const size_t base = static_cast<size_t>(y) * width;
    for (size_t x = 0; x < width; ++x) {
      if (image.Indexed()) {
        const size_t bit = x * static_cast<size_t>(bits);
        row[bit / 8] |= static_cast<uint8_t>((image.indices[base + x] & ((1 << bits) - 1))
                                             << (8 - bits - static_cast<int>(bit % 8)));
        continue;
      }
      const uint8_t* p = &image.bgra[4 * (base + x)];
      uint8_t* q = row + x * static_cast<size_t>(bits / 8);
      q[0] = p[0], q[1] = p[1], q[2] = p[2];
      // Alpha is written only at 32 bits; 24-bit output drops it.
      if (bits == 32) q[3] = p[3];
    }
  }
  return out;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path, const std::string& shown) {
  const std::string failure = "Cannot open file " + (shown.empty() ? path : shown);
  // The file is closed by fclose whenever the function leaves, a throw included.
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) throw std::runtime_error(failure);
  std::vector<uint8_t> data;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) data.insert(data.end(), buffer, buffer + n);
  // fread returning 0 means either end of file or an error; ferror tells them apart.
  if (std::ferror(f.get())) throw std::runtime_error(failure);
  return data;
}

void WriteWholeFile(const std::string& path, std::span<const uint8_t> data, const std::string& shown) {
  const std::string failure = "Cannot create file " + (shown.empty() ? path : shown);
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!f) throw std::runtime_error(failure);
  // The flush makes a buffered write that fails show up here.
  if (std::fwrite(data.data(), 1, data.size(), f.get()) != data.size() || std::fflush(f.get()) != 0)
    throw std::runtime_error(failure);
}

Image ReadBmpFile(const std::string& path, const std::string& shown) { return DecodeBmp(ReadWholeFile(path, shown)); }

void WriteBmpFile(const std::string& path, const Image& image, const std::string& shown) {
  WriteWholeFile(path, EncodeBmp(image), shown);
}

}  // namespace lf::system::images
