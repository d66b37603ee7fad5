#pragma once
// Windows bitmap files: the reader takes uncompressed 1, 4, 8, 16, 24 and 32-bit pictures
// (bottom-up or top-down, with the core, info, V4 or V5 header, 16 and 32 bits also with bit
// fields); the writer writes indexed pictures with their palette and true colour at 24 or 32
// bits per pixel.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "system/images/image.h"

namespace lf::system::images {

// Throws std::runtime_error("Bitmap image is not valid") for anything else.
Image DecodeBmp(std::span<const uint8_t> data);
// The picture at its own bits per pixel (16-bit pictures are written as 24).
std::vector<uint8_t> EncodeBmp(const Image& image);

// Files: "Cannot open file <shown>" / "Cannot create file <shown>" when the file cannot be read or
// written; `shown` is the name the movie gave (the native path when empty).
Image ReadBmpFile(const std::string& path, const std::string& shown = "");
void WriteBmpFile(const std::string& path, const Image& image, const std::string& shown = "");

// Whole files, for the codecs.
std::vector<uint8_t> ReadWholeFile(const std::string& path, const std::string& shown = "");
void WriteWholeFile(const std::string& path, std::span<const uint8_t> data, const std::string& shown = "");

}  // namespace lf::system::images
