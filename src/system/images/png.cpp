/*
 * Encodes Image pictures to PNG bytes in memory and decodes PNG bytes back, through libpng. Its
 * error callback longjmps to the setjmp in WriteInto or ReadInto, and its warnings are discarded.
 * Encoding first packs rows into PNG's layout, then adds palette or colour-key transparency for
 * the chosen colour. Decoding bounds the sides, the pixel count, chunk memory and the claimed raw
 * size before allocating, keeps palette and transparency details in PngPicture, and expands every
 * format to 8-bit RGBA, which DecodePng swaps into BGRA.
 */
#include "system/images/png.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace lf::system::images {

namespace {

void Silent(png_structp, png_const_charp) {}
void JumpBack(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// The vector is the one WriteInto registered with png_set_write_fn; each block libpng produces is
// appended to it.
void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void NoFlush(png_structp) {}

struct Reader {
  std::span<const uint8_t> data;
  size_t at = 0;
};

void ReadFromSpan(png_structp png, png_bytep out, png_size_t length) {
  auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
  // `at` never passes the size, so the subtraction cannot wrap. A short read raises a libpng
  // error, which jumps back to ReadInto.
  if (reader->data.size() - reader->at < length) png_error(png, "truncated");
  std::memcpy(out, reader->data.data() + reader->at, length);
  reader->at += length;
}

// The rows as PNG wants them: packed palette indices or red, green, blue.
std::vector<uint8_t> PackedRows(const Image& image, size_t* stride) {
  const size_t width = static_cast<size_t>(image.width);
  const int bits = image.Indexed() ? image.bitsPerPixel : 24;
  *stride = (width * static_cast<size_t>(bits) + 7) / 8;
  std::vector<uint8_t> rows(*stride * static_cast<size_t>(image.height), 0);
  for (size_t y = 0; y < static_cast<size_t>(image.height); ++y) {
    uint8_t* row = rows.data() + y * *stride;
    for (size_t x = 0; x < width; ++x) {
      if (image.Indexed()) {
        const size_t bit = x * static_cast<size_t>(bits);
        // The leftmost pixel takes the high bits. At 4 bits, x = 0 shifts by 4 and x = 1 by 0. The
        // mask keeps an index within the depth.
        row[bit / 8] |= static_cast<uint8_t>((image.indices[y * width + x] & ((1 << bits) - 1))
                                             << (8 - bits - static_cast<int>(bit % 8)));
        continue;
      }
      const uint8_t* p = &image.bgra[4 * (y * width + x)];
      // Alpha is dropped; the rows carry red, green and blue only.
      row[3 * x] = p[2], row[3 * x + 1] = p[1], row[3 * x + 2] = p[0];
    }
  }
  return rows;
}

bool WriteInto(const Image& image, std::optional<uint32_t> transparent, const std::vector<uint8_t>& rows, size_t stride,
               std::vector<uint8_t>& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpBack, Silent);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // setjmp runs only when the info struct exists. A later libpng error lands here and frees both
  // structs.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, AppendToVector, NoFlush);
  // Maximum zlib compression and memory, with every row filter tried.
  png_set_compression_level(png, 9);
  png_set_compression_mem_level(png, 9);
  png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  const bool indexed = image.Indexed();
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height),
               indexed ? image.bitsPerPixel : 8, indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_color palette[256];
  png_byte alpha[256];
  int lastTransparent = -1;
  if (indexed) {
    // The palette is cut to what the depth can address; for example, 4 bits allow 16 entries.
    const int entries = std::min<int>(static_cast<int>(image.palette.size()), 1 << image.bitsPerPixel);
    for (int i = 0; i < entries; ++i) {
      const uint32_t rgb = image.palette[static_cast<size_t>(i)];
      palette[i] = {static_cast<png_byte>(rgb >> 16), static_cast<png_byte>(rgb >> 8), static_cast<png_byte>(rgb)};
      // Every entry equal to the transparent colour becomes fully transparent, not just the first
      // one.
      alpha[i] = transparent && *transparent == rgb ? 0 : 255;
      if (alpha[i] == 0) lastTransparent = i;
    }
    // A palette with no entries is not allowed; one black entry stands in.
    if (entries == 0) palette[0] = {0, 0, 0};
    png_set_PLTE(png, info, palette, std::max(entries, 1));
    // The tRNS chunk stops at the last transparent entry; later entries count as opaque in PNG. A
    // transparent entry at index 3 writes four alpha values.
    if (lastTransparent >= 0) png_set_tRNS(png, info, alpha, lastTransparent + 1, nullptr);
  } else if (transparent) {
    // True colour uses a single key colour for transparency, not per-entry alpha.
    png_color_16 key{};
    key.red = static_cast<png_uint_16>((*transparent >> 16) & 0xFF);
    key.green = static_cast<png_uint_16>((*transparent >> 8) & 0xFF);
    key.blue = static_cast<png_uint_16>(*transparent & 0xFF);
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y)
    png_write_row(png, const_cast<png_bytep>(rows.data() + static_cast<size_t>(y) * stride));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

[[noreturn]] void Invalid() { throw std::runtime_error("PNG image is not valid"); }

constexpr uint64_t kMaxDeflateRatio = 1032;
constexpr png_alloc_size_t kMaxChunkBytes = 8 * 1024 * 1024;

bool ReadInto(std::span<const uint8_t> data, PngPicture& picture, std::vector<uint8_t>& rgba) {
  Reader reader{data};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpBack, Silent);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &reader, ReadFromSpan);
  png_set_user_limits(png, static_cast<png_uint_32>(kMaxSide), static_cast<png_uint_32>(kMaxSide));
  // Ancillary chunks (profiles, compressed text) are never allowed to claim much memory.
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  // At most 1000 ancillary chunks are kept.
  png_set_chunk_cache_max(png, 1000);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  // The product is taken in 64 bits. The sides were already limited by png_set_user_limits.
  if (static_cast<int64_t>(width) * height > kMaxPixels) png_error(png, "too large");
  // Deflate packs at most 1032 bytes into one: a header that claims more rows than the file can
  // hold is refused before room is made for them.
  const uint64_t rawSize = static_cast<uint64_t>(height) * (png_get_rowbytes(png, info) + 1);
  if (rawSize / kMaxDeflateRatio > data.size()) png_error(png, "truncated");
  picture.colourType = png_get_color_type(png, info);
  picture.bitDepth = png_get_bit_depth(png, info);
  png_colorp palette = nullptr;
  int entries = 0;
  if (png_get_PLTE(png, info, &palette, &entries))
    for (int i = 0; i < entries; ++i)
      picture.palette.push_back(static_cast<uint32_t>(palette[i].red << 16 | palette[i].green << 8 | palette[i].blue));
  png_bytep alpha = nullptr;
  int alphaCount = 0;
  png_color_16p key = nullptr;
  if (png_get_tRNS(png, info, &alpha, &alphaCount, &key)) {
    // A palette picture keeps one alpha value per entry. Other types keep the key colour, using
    // only the low eight bits of each channel.
    if (picture.colourType == PNG_COLOR_TYPE_PALETTE)
      picture.paletteAlpha.assign(alpha, alpha + alphaCount);
    else if (key)
      picture.colourKey =
          static_cast<uint32_t>((key->red & 0xFF) << 16 | (key->green & 0xFF) << 8 | (key->blue & 0xFF));
  }
  // Together these steps give four 8-bit bytes per pixel for every PNG type: palettes and low
  // depths expanded, 16 bits cut to 8, grey made RGB, and opaque alpha added where none exists.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  // An interlaced picture must have every row read on each pass; a non-interlaced one gives one
  // pass.
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  picture.image.width = static_cast<int>(width);
  picture.image.height = static_cast<int>(height);
  rgba.resize(4 * picture.image.PixelCount());
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y)
      png_read_row(png, rgba.data() + 4 * static_cast<size_t>(width) * y, nullptr);
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

std::vector<uint8_t> EncodePng(const Image& image, std::optional<uint32_t> transparent) {
  // A picture with no pixels is refused before libpng is involved.
  if (image.width <= 0 || image.height <= 0) throw std::runtime_error("An empty picture cannot be a PNG image");
  size_t stride = 0;
  const std::vector<uint8_t> rows = PackedRows(image, &stride);
  std::vector<uint8_t> out;
  if (!WriteInto(image, transparent, rows, stride, out)) throw std::runtime_error("PNG image cannot be written");
  return out;
}

PngPicture DecodePng(std::span<const uint8_t> data) {
  PngPicture picture;
  std::vector<uint8_t> rgba;
  if (!ReadInto(data, picture, rgba)) Invalid();
  Image& image = picture.image;
  image.bitsPerPixel = 32;
  image.bgra.resize(rgba.size());
  // Red and blue swap places, turning RGBA into BGRA; green and alpha stay.
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    image.bgra[i] = rgba[i + 2], image.bgra[i + 1] = rgba[i + 1], image.bgra[i + 2] = rgba[i],
    image.bgra[i + 3] = rgba[i + 3];
  }
  return picture;
}

}  // namespace lf::system::images
