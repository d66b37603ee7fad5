/*
 * Reads the SWF header from plain (FWS), zlib (CWS) or LZMA (ZWS) files. ParseSignature reads the
 * first 8 bytes, Inflate expands what follows them under a size limit, and ParseHeaderTail reads
 * the frame rectangle, rate and count from the plain bytes after offset 8. ReadSwfHeader inflates
 * only enough for the header, while LoadSwf inflates everything into a plain copy that TagIterator
 * then walks tag by tag.
 */
#include "swf/header_reader.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "platform/lzma_stream.h"
#include "platform/zlib_stream.h"

namespace lf::swf {
namespace {

constexpr size_t kFileHeaderSize = 8;   // signature, version, file length
// In a ZWS file, bytes 8 to 11 hold the LZMA data size and 12 to 16 the properties, and the LZMA
// data starts at 17.
constexpr size_t kLzmaHeaderSize = 17;  // then the LZMA data size and the five bytes of LZMA properties
// The largest header after the first 8 bytes: a RECT of 5 + 4*31 bits (17 bytes), rate and count.
constexpr size_t kMaxHeaderTail = 17 + 4;

bool Fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

std::string SizeText(size_t bytes) {
  return bytes % (1 << 20) == 0 ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes) + " bytes";
}

// Inflates the compressed movie `file` into *out, the bytes after its first 8, at most `limit`
// bytes. A stream cut short keeps what was inflated, as players do; damaged data, or output past
// the limit unless `stopAtLimit`, is an error.
bool Inflate(const SwfHeader& h, std::span<const uint8_t> file, size_t limit, bool stopAtLimit,
             std::vector<uint8_t>* out, std::string* error) {
  out->clear();
  bool overLimit = false;
  auto append = [&](std::string_view piece) {
    // Copies only what still fits, so *out never exceeds limit. For example, with limit 21 and a
    // first piece of 100 bytes, 21 are kept, overLimit is set and the callback returns false.
    const size_t room = limit - out->size();
    out->insert(out->end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(std::min(room, piece.size())));
    overLimit = piece.size() > room;
    return !overLimit;
  };
  const std::string_view bytes(reinterpret_cast<const char*>(file.data()), file.size());
  platform::InflateResult result;
  if (h.signature == Signature::kZws) {
    if (file.size() < kLzmaHeaderSize) return Fail(error, "the movie ends inside its header");
    // The stated length counts the 8 bytes before the compressed data.
    const uint64_t size = h.fileLength >= kFileHeaderSize ? h.fileLength - kFileHeaderSize : UINT64_MAX;
    // A stated length under 8 makes the expected output size UINT64_MAX.
    result = platform::DecodeLzma(bytes.substr(12, 5), bytes.substr(kLzmaHeaderSize), size, append);
  } else {
    result = platform::InflateStream(bytes.substr(kFileHeaderSize), append);
  }
  // A stream that merely ends early is not reported here, so a cut-short movie keeps its inflated
  // bytes.
  if (result.end == platform::InflateEnd::kDamaged) return Fail(error, "compressed movie data is damaged");
  if (overLimit && !stopAtLimit)
    return Fail(error, "compressed movie inflates to more than " + SizeText(limit + kFileHeaderSize));
  return true;
}

// Reads the fields after the first 8 bytes from `tail` (the uncompressed bytes from offset 8).
bool ParseHeaderTail(std::span<const uint8_t> tail, SwfHeader* h, std::string* error) {
  if (tail.empty()) return Fail(error, "the movie ends inside its header");
  // The top 5 bits of the first byte give the width of each of the four rectangle fields.
  int bits = tail[0] >> 3;
  // Rounds the 5 + 4n bits up to whole bytes: with n = 15 that is 65 bits, so 9 bytes, and 4 more
  // bytes of rate and count must follow.
  size_t rectBytes = (5 + 4 * static_cast<size_t>(bits) + 7) / 8;
  if (tail.size() < rectBytes + 4) return Fail(error, "the movie ends inside its header");
  uint32_t fields[4] = {};
  size_t bitPos = 5;
  for (uint32_t& field : fields) {
    for (int i = 0; i < bits; ++i, ++bitPos) {
      // Fields are read unsigned, most significant bit first, straight after the 5-bit width, with
      // no sign extension.
      field = (field << 1) | ((tail[bitPos / 8] >> (7 - bitPos % 8)) & 1u);
    }
  }
  h->rectBits = bits;
  h->xmin = fields[0];
  h->xmax = fields[1];
  h->ymin = fields[2];
  h->ymax = fields[3];
  h->width = h->xmax / 20;
  h->height = h->ymax / 20;
  h->frameRateFixed = static_cast<uint16_t>(tail[rectBytes] | (tail[rectBytes + 1] << 8));
  // The rate is 8.8 fixed point: stored bytes 00 0C make 0x0C00, that is 12.0 frames per second.
  h->frameRate = h->frameRateFixed / 256.0;
  h->frameCount = static_cast<uint16_t>(tail[rectBytes + 2] | (tail[rectBytes + 3] << 8));
  h->headerSize = kFileHeaderSize + rectBytes + 4;
  return true;
}

bool ParseSignature(std::span<const uint8_t> file, SwfHeader* h, std::string* error) {
  if (file.size() < kFileHeaderSize)
    return Fail(error, "too short to be a movie (" + std::to_string(file.size()) + " bytes)");
  if (file[1] != 'W' || file[2] != 'S') return Fail(error, "not a SWF movie (no FWS, CWS or ZWS signature)");
  switch (file[0]) {
    case 'F': h->signature = Signature::kFws; break;
    case 'C': h->signature = Signature::kCws; break;
    case 'Z': h->signature = Signature::kZws; break;
    default: return Fail(error, "not a SWF movie (no FWS, CWS or ZWS signature)");
  }
  h->version = file[3];
  h->fileLength = static_cast<uint32_t>(file[4]) | (static_cast<uint32_t>(file[5]) << 8) |
                  (static_cast<uint32_t>(file[6]) << 16) | (static_cast<uint32_t>(file[7]) << 24);
  return true;
}

}  // namespace

bool ReadSwfHeader(std::span<const uint8_t> file, SwfHeader* header, std::string* error) {
  SwfHeader h;
  if (!ParseSignature(file, &h, error)) return false;
  std::span<const uint8_t> rest = file.subspan(kFileHeaderSize);
  if (h.signature == Signature::kFws) {
    if (!ParseHeaderTail(rest, &h, error)) return false;
  } else {
    std::vector<uint8_t> inflated;
    // With stopAtLimit set, a stream longer than the largest header is cut at kMaxHeaderTail bytes
    // without error; *header is written only once the whole header has parsed.
    if (!Inflate(h, file, kMaxHeaderTail, true, &inflated, error)) return false;
    if (!ParseHeaderTail(inflated, &h, error)) return false;
  }
  *header = h;
  return true;
}

std::span<const uint8_t> SwfFile::Tags() const {
  std::span<const uint8_t> all(data);
  return header.headerSize <= all.size() ? all.subspan(header.headerSize) : std::span<const uint8_t>();
}

bool LoadSwf(std::span<const uint8_t> file, SwfFile* out, std::string* error, size_t maxInflated) {
  SwfFile result;
  if (!ParseSignature(file, &result.header, error)) return false;
  if (result.header.signature == Signature::kFws) {
    if (file.size() > maxInflated) return Fail(error, "movie is larger than " + SizeText(maxInflated));
    result.data.assign(file.begin(), file.end());
  } else {
    std::vector<uint8_t> inflated;
    // The limit leaves room for the 8 prefix bytes so that data stays within maxInflated; std::max
    // keeps the subtraction from wrapping when maxInflated is under 8.
    if (!Inflate(result.header, file, std::max(maxInflated, kFileHeaderSize) - kFileHeaderSize, false, &inflated,
                 error))
      return false;
    result.data.reserve(kFileHeaderSize + inflated.size());
    result.data.assign(file.begin(), file.begin() + kFileHeaderSize);
    // Marking the copy FWS makes data a plain movie; the version and stated length bytes stay as
    // the file gave them.
    result.data[0] = 'F';
    result.data.insert(result.data.end(), inflated.begin(), inflated.end());
  }
  std::span<const uint8_t> all(result.data);
  if (!ParseHeaderTail(all.subspan(kFileHeaderSize), &result.header, error)) return false;
  *out = std::move(result);
  return true;
}

bool TagIterator::Next(TagView* tag) {
  if (done_) return false;
  const size_t left = data_.size() - pos_;
  if (left == 0) {
    done_ = true;  // no End tag: the data simply ends
    return false;
  }
  if (left < 2) {
    error_ = "tag header cut short at offset " + std::to_string(pos_);
    done_ = true;
    return false;
  }
  uint16_t codeAndLength = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
  TagView t;
  // The 16-bit little-endian word holds the code in its top 10 bits and a short length in the low
  // 6. For example, bytes 3F 03 make 0x033F, which is code 12 with length 0x3F, meaning a 32-bit
  // length follows.
  t.code = codeAndLength >> 6;
  t.offset = pos_;
  size_t length = codeAndLength & 0x3F;
  t.headerSize = 2;
  if (length == 0x3F) {
    if (left < 6) {
      error_ = "tag header cut short at offset " + std::to_string(pos_);
      done_ = true;
      return false;
    }
    length = static_cast<size_t>(data_[pos_ + 2]) | (static_cast<size_t>(data_[pos_ + 3]) << 8) |
             (static_cast<size_t>(data_[pos_ + 4]) << 16) | (static_cast<size_t>(data_[pos_ + 5]) << 24);
    t.headerSize = 6;
  }
  // Both earlier checks guarantee that left is at least headerSize, so the subtraction cannot
  // wrap.
  if (length > left - t.headerSize) {
    error_ = "tag " + std::to_string(t.code) + " at offset " + std::to_string(pos_) + " runs past the end of the movie";
    done_ = true;
    return false;
  }
  t.body = data_.subspan(pos_ + t.headerSize, length);
  pos_ += t.headerSize + length;
  // The End tag is consumed (pos_ moves past it) but not returned; its offset is kept for
  // endTagOffset().
  if (t.code == 0) {
    endTag_ = t.offset;
    done_ = true;
    return false;
  }
  *tag = t;
  return true;
}

}  // namespace lf::swf
