/*
 * Wraps libjpeg-turbo decoding, encoding and header-only size reading. Each entry point installs
 * an error manager whose exit longjmps back to the setjmp in that function, which destroys the
 * codec object and reports failure instead of ending the process. Decoding limits the picture size
 * and the decoder's memory before any pixels are read, grows its buffer one row at a time, and
 * converts CMYK and YCCK sources to BGRA itself. Encoding feeds 32-bit rows as BGRX, so alpha is
 * ignored.
 */
#include "system/images/jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace lf::system::images {

namespace {

// Passed to the library as max_memory_to_use, 512 MiB.
constexpr long kMaxDecoderMemory = 512L * 1024 * 1024;

// The library's default error exit ends the process; this one jumps back to the caller.
struct ErrorTrap {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// info->err points at trap.manager, the first member of ErrorTrap, so the same pointer reaches the
// jump buffer.
void JumpBack(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1); }
void Silent(j_common_ptr) {}

// Warnings are not printed; data that ends before the picture does is an error (the library
// would make up the rest).
void OnMessage(j_common_ptr info, int level) {
  // In libjpeg, a negative level is a warning. Only the premature-end warning aborts the decode;
  // every other warning is ignored.
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) JumpBack(info);
}

void InstallTrap(jpeg_common_struct* info, ErrorTrap& trap) {
  info->err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = JumpBack;
  trap.manager.emit_message = OnMessage;
  trap.manager.output_message = Silent;
}

[[noreturn]] void Invalid() { throw std::runtime_error("JPEG image is not valid"); }

// The scanlines of a started decompression, as blue, green, red, alpha. The caller's setjmp
// covers the whole call, so nothing here may own memory of its own.
void ReadPixels(jpeg_decompress_struct& info, Image& image) {
  const size_t width = info.output_width;
  const bool cmyk = info.out_color_space == JCS_CMYK;
  // image.indices is borrowed as scratch space here; DecodeJpeg clears it and frees its memory
  // afterwards.
  std::vector<uint8_t>& row = image.indices;  // scratch for CMYK rows; emptied afterwards
  if (cmyk) row.resize(4 * width);
  while (info.output_scanline < info.output_height) {
    // Room grows with the rows decoded, so a header that claims a huge picture over a few bytes
    // of data fails before much is allocated.
    image.bgra.resize(4 * width * (info.output_scanline + 1));
    uint8_t* out = &image.bgra[4 * width * info.output_scanline];
    JSAMPROW target = cmyk ? row.data() : out;
    jpeg_read_scanlines(&info, &target, 1);
    if (!cmyk) continue;
    // Adobe writes CMYK inverted.
    for (size_t x = 0; x < width; ++x) {
      const int c = row[4 * x], m = row[4 * x + 1], y = row[4 * x + 2], k = row[4 * x + 3];
      // Each inverted ink value is scaled by k; for example, c = 128 and k = 128 give red 128 *
      // 128 / 255 = 64.
      out[4 * x] = static_cast<uint8_t>(y * k / 255);
      out[4 * x + 1] = static_cast<uint8_t>(m * k / 255);
      out[4 * x + 2] = static_cast<uint8_t>(c * k / 255);
      out[4 * x + 3] = 0xFF;
    }
  }
}

bool DecodeInto(std::span<const uint8_t> data, Image& image, bool& tooLarge) {
  jpeg_decompress_struct info;
  ErrorTrap trap;
  InstallTrap(reinterpret_cast<jpeg_common_struct*>(&info), trap);
  jpeg_create_decompress(&info);
  // setjmp returns nonzero only when JumpBack fires. The decompressor is destroyed before
  // returning, so the library releases its memory.
  if (setjmp(trap.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.mem->max_memory_to_use = kMaxDecoderMemory;
  jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&info, TRUE);
  // The size is checked from the header, before jpeg_start_decompress, so no pixel memory exists
  // yet. DecodeJpeg reports tooLarge as an ordinary invalid picture.
  if (info.image_width > static_cast<unsigned>(kMaxSide) || info.image_height > static_cast<unsigned>(kMaxSide) ||
      static_cast<int64_t>(info.image_width) * info.image_height > kMaxPixels) {
    tooLarge = true;
    jpeg_destroy_decompress(&info);
    return false;
  }
  // YCCK is requested as CMYK output and then turned into BGRA by ReadPixels.
  if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK)
    info.out_color_space = JCS_CMYK;
  else
    info.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&info);
  image.width = static_cast<int>(info.output_width);
  image.height = static_cast<int>(info.output_height);
  // The pixels are held as four bytes each, but 24 bits is recorded as the depth.
  image.bitsPerPixel = 24;
  ReadPixels(info, image);
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

Image DecodeJpeg(std::span<const uint8_t> data) {
  Image image;
  bool tooLarge = false;
  // Empty data is refused before the library sees it.
  if (data.empty() || !DecodeInto(data, image, tooLarge)) Invalid();
  image.indices.clear();
  image.indices.shrink_to_fit();
  return image;
}

namespace {

bool EncodeInto(const Image& image, int quality, unsigned char** buffer, unsigned long* size) {
  jpeg_compress_struct info;
  ErrorTrap trap;
  InstallTrap(reinterpret_cast<jpeg_common_struct*>(&info), trap);
  jpeg_create_compress(&info);
  if (setjmp(trap.jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_mem_dest(&info, buffer, size);
  info.image_width = static_cast<JDIMENSION>(image.width);
  info.image_height = static_cast<JDIMENSION>(image.height);
  info.input_components = 4;
  // BGRX reads four bytes per pixel and skips the fourth, which is why input_components must be 4.
  info.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  const size_t stride = 4 * static_cast<size_t>(image.width);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(&image.bgra[stride * info.next_scanline]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

std::vector<uint8_t> EncodeJpeg(const Image& source, int quality) {
  if (source.width <= 0 || source.height <= 0) throw std::runtime_error("An empty picture cannot be a JPEG image");
  // Only an indexed source is converted; a true-colour source is used in place, without a copy.
  const Image image = source.Indexed() ? ToTrueColour(source, 24) : Image{};
  const Image& pixels = source.Indexed() ? image : source;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Quality is held to the range 1..100: 0 becomes 1, and 150 becomes 100.
  const bool written = EncodeInto(pixels, std::clamp(quality, 1, 100), &buffer, &size);
  // jpeg_mem_dest allocates the output with malloc, so it is released with free. It is taken over
  // before the failure check, so it is freed on both paths.
  std::unique_ptr<unsigned char, void (*)(void*)> owned(buffer, std::free);
  if (!written) throw std::runtime_error("JPEG image cannot be written");
  return std::vector<uint8_t>(buffer, buffer + size);
}

PictureSize ReadJpegFileSize(const std::string& path, const std::string& shown) {
  // The file is closed on every return and every throw.
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) throw std::runtime_error("Cannot open file " + (shown.empty() ? path : shown));
  jpeg_decompress_struct info;
  ErrorTrap trap;
  InstallTrap(reinterpret_cast<jpeg_common_struct*>(&info), trap);
  jpeg_create_decompress(&info);
  if (setjmp(trap.jump)) {
    jpeg_destroy_decompress(&info);
    Invalid();
  }
  jpeg_stdio_src(&info, f.get());
  jpeg_read_header(&info, TRUE);
  // No size limit is applied here; jpgtoswf compares these values itself.
  const PictureSize size{static_cast<int>(info.image_width), static_cast<int>(info.image_height)};
  jpeg_destroy_decompress(&info);
  return size;
}

}  // namespace lf::system::images
