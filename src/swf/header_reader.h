#pragma once
// Reads the header of a SWF movie and walks its tags. Never reads outside the given bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lf::swf {

// The largest stage side, in pixels, that the authoring tools make; a larger one comes from a
// damaged or made-up header.
constexpr uint32_t kMaxAuthoredStageSide = 8191;

// Inflating a compressed movie stops with an error past this size.
constexpr size_t kMaxInflatedSize = 256u * 1024 * 1024;

enum class Signature { kFws, kCws, kZws };  // plain, zlib, LZMA

struct SwfHeader {
  Signature signature = Signature::kFws;
  uint8_t version = 0;
  uint32_t fileLength = 0;  // as the header states it (the uncompressed length)
  // The frame rectangle's fields, read as unsigned values of the stated bit width, in twips.
  int rectBits = 0;
  uint32_t xmin = 0;
  uint32_t xmax = 0;
  uint32_t ymin = 0;
  uint32_t ymax = 0;
  // Movie size in pixels: xmax / 20 and ymax / 20.
  uint32_t width = 0;
  uint32_t height = 0;
  uint16_t frameRateFixed = 0;  // 8.8
  double frameRate = 0;
  uint16_t frameCount = 0;
  size_t headerSize = 0;  // offset of the first tag in the uncompressed file
};

// The header alone; a compressed movie is inflated only as far as the header needs. A movie
// compressed with LZMA (ZWS) holds the size of its LZMA data and five bytes of LZMA properties
// after the first 8 bytes; the LZMA data follows them.
bool ReadSwfHeader(std::span<const uint8_t> file, SwfHeader* header, std::string* error);

// A movie in uncompressed form: `data` is the whole file as FWS, starting with its signature.
struct SwfFile {
  SwfHeader header;
  std::vector<uint8_t> data;
  std::span<const uint8_t> Tags() const;  // the bytes after the header
};

// Reads the header and inflates a compressed movie (zlib or LZMA) whole (up to maxInflated bytes).
bool LoadSwf(std::span<const uint8_t> file, SwfFile* out, std::string* error, size_t maxInflated = kMaxInflatedSize);

struct TagView {
  uint16_t code = 0;
  size_t offset = 0;      // of the tag header, from the start of the span given to the iterator
  size_t headerSize = 0;  // 2 or 6
  std::span<const uint8_t> body;
  size_t End() const { return offset + headerSize + body.size(); }
};

// Walks tag after tag. Next() returns false at the End tag, at the end of the data (a missing
// End tag is tolerated), or on a damaged tag, which sets error().
class TagIterator {
 public:
  explicit TagIterator(std::span<const uint8_t> tags) : data_(tags) {}
  bool Next(TagView* tag);
  const std::string& error() const { return error_; }
  size_t position() const { return pos_; }
  // Offset of the End tag once Next() has met it.
  static constexpr size_t kNoEndTag = static_cast<size_t>(-1);
  size_t endTagOffset() const { return endTag_; }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
  bool done_ = false;
  size_t endTag_ = kNoEndTag;
  std::string error_;
};

}  // namespace lf::swf
