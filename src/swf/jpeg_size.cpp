/*
 * Finds a JPEG picture's width and height by walking its marker segments from the start-of-image
 * marker to the first frame header. Each segment is skipped by its big-endian length field.
 * Standalone markers are skipped without one. Reaching end-of-image or start-of-scan first is an
 * error. The file variant reads the whole file into memory, then runs the same walk and prefixes
 * any error with the path.
 */
#include "swf/jpeg_size.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace lf::swf {
namespace {

bool IsStartOfFrame(uint8_t marker) {
  // C0-CF are frame headers except C4 (Huffman tables), C8 (reserved) and CC (arithmetic conditioning).
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// These markers carry no length field, so the walk continues straight after the marker byte. They
// are 01 (TEM), D0 to D7 (restart markers) and D8 (SOI).
bool HasNoLength(uint8_t marker) {
  return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);  // TEM, RSTn, SOI
}

bool Fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

}  // namespace

bool ReadJpegSize(std::span<const uint8_t> data, JpegSize* size, std::string* error) {
  // At least four bytes are required: the SOI marker plus the start of a next marker.
  if (data.size() < 4 || data[0] != 0xFF || data[1] != 0xD8)
    return Fail(error, "not a JPEG file (no start-of-image marker)");
  size_t pos = 2;
  while (true) {
    // Each segment starts with 0xFF, possibly padded with more 0xFF fill bytes.
    if (pos >= data.size() || data[pos] != 0xFF) return Fail(error, "JPEG file is damaged: marker expected");
    while (pos < data.size() && data[pos] == 0xFF) ++pos;
    if (pos >= data.size()) return Fail(error, "JPEG file ends before its frame header");
    uint8_t marker = data[pos++];
    if (HasNoLength(marker)) continue;
    if (marker == 0xD9) return Fail(error, "JPEG file has no frame header");
    if (marker == 0xDA) return Fail(error, "JPEG file has no frame header before its image data");
    if (pos + 2 > data.size()) return Fail(error, "JPEG file ends before its frame header");
    // The length counts its own two bytes but not the marker. With pos at the length field, pos +
    // length is therefore the next marker. For example, length 0x0011 at pos 4 puts the next
    // marker at 21.
    size_t length = (static_cast<size_t>(data[pos]) << 8) | data[pos + 1];
    if (length < 2 || pos + length > data.size()) return Fail(error, "JPEG file is damaged: segment runs past the end");
    if (IsStartOfFrame(marker)) {
      // A frame header holds, after its length, a precision byte, then height and width as 16-bit
      // big-endian values. Length 7 covers exactly up to the end of the width.
      if (length < 7) return Fail(error, "JPEG frame header is too short");
      int height = (data[pos + 3] << 8) | data[pos + 4];
      int width = (data[pos + 5] << 8) | data[pos + 6];
      // A zero in either dimension is refused rather than looked for later in the stream.
      if (width == 0 || height == 0) return Fail(error, "JPEG frame header gives no size");
      size->width = width;
      size->height = height;
      return true;
    }
    pos += length;
  }
}

bool ReadJpegSizeFromFile(const std::string& path, JpegSize* size, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(error, "Cannot open file " + path);
  // The whole file is loaded, since the frame header can come after segments of any size.
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reading to the end sets eof and fail, so only bad() is treated as a read error.
  if (in.bad()) return Fail(error, "Cannot read file " + path);
  if (!ReadJpegSize(data, size, error)) {
    // The path is prefixed so messages from the in-memory parser name the file.
    if (error) *error = path + ": " + *error;
    return false;
  }
  return true;
}

}  // namespace lf::swf
