/*
 * Wraps zlib's crc32 and inflate so that inputs larger than zlib's 32-bit lengths still work, by
 * cutting the input into pieces of at most 1 GiB. InflateStream refills zlib's input through Feed
 * only when zlib has used up the last piece. It inflates into one 256 KiB buffer that is reused
 * each round, and hands each filled part to the sink before the next round overwrites it. The loop
 * ends at the stream's end, when the sink refuses, on an error code, or after a round that makes
 * no progress.
 */
#include "platform/zlib_stream.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <string>

namespace lf::platform {

namespace {
// 1 << 30 is 1073741824, below the 32-bit uInt limit.
constexpr size_t kPiece = 1u << 30;  // fits zlib's uInt lengths
constexpr size_t kOutChunk = 256 * 1024;

// Hands zlib the next piece of input once it has used up the last one.
void Feed(z_stream& zs, std::string_view in, size_t& fed) {
  // Returns early while zlib still holds unread input, so next_in is never moved in the middle of
  // a piece. For a 3 GiB input, fed goes 1 GiB, 2 GiB, 3 GiB.
  if (zs.avail_in != 0 || fed == in.size()) return;
  const size_t n = std::min(in.size() - fed, kPiece);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data() + fed));
  zs.avail_in = static_cast<uInt>(n);
  fed += n;
}
}  // namespace

uint32_t Crc32(std::string_view bytes, uint32_t crc) {
  while (!bytes.empty()) {
    const size_t n = std::min(bytes.size(), kPiece);
    crc = static_cast<uint32_t>(::crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(n)));
    bytes.remove_prefix(n);
  }
  return crc;
}

InflateResult InflateStream(std::string_view in, const InflateSink& sink) {
  z_stream zs{};
  // A failed init returns the default result: kDamaged with consumed 0.
  if (inflateInit(&zs) != Z_OK) return {};
  std::string out(kOutChunk, '\0');
  size_t fed = 0;
  InflateResult result;
  while (true) {
    Feed(zs, in, fed);
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    // Compared after inflate to tell whether this round took any input.
    const uInt inBefore = zs.avail_in;
    const int rc = inflate(&zs, Z_NO_FLUSH);
    const size_t have = out.size() - zs.avail_out;
    if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
      result.end = InflateEnd::kDamaged;
      break;
    }
    // Output of the final round reaches the sink before kComplete is reported.
    if (have > 0 && !sink(std::string_view(out.data(), have))) {
      result.end = InflateEnd::kStopped;
      break;
    }
    if (rc == Z_STREAM_END) {
      result.end = InflateEnd::kComplete;
      break;
    }
    const bool progressed = have > 0 || zs.avail_in != inBefore;
    // All input handed over and nothing moved: the stream needs bytes that do not exist.
    if (zs.avail_in == 0 && fed == in.size() && !progressed) {
      result.end = InflateEnd::kCutShort;
      break;
    }
    if (!progressed && zs.avail_in != 0) {
      result.end = InflateEnd::kDamaged;
      break;
    }
  }
  // Bytes handed to zlib minus those it left unread. For 1000 input bytes whose stream ends at
  // byte 600: fed 1000, avail_in 400, consumed 600.
  result.consumed = fed - zs.avail_in;
  inflateEnd(&zs);
  return result;
}

}  // namespace lf::platform
