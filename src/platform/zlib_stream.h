#pragma once
// zlib's checksum and inflater over byte strings of any size (zlib itself takes 32-bit lengths).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace lf::platform {

// CRC-32 of `bytes`, continuing from `crc` (0 starts afresh, as zlib's own crc32 does).
uint32_t Crc32(std::string_view bytes, uint32_t crc = 0);

enum class InflateEnd {
  kComplete,  // the stream ended; `consumed` tells where
  kCutShort,  // the input ran out before the stream's end
  kDamaged,   // not a valid zlib stream
  kStopped,   // the sink asked to stop
};

struct InflateResult {
  InflateEnd end = InflateEnd::kDamaged;
  size_t consumed = 0;  // input bytes used
};

// Receives each piece of inflated output; returns false to stop.
using InflateSink = std::function<bool(std::string_view)>;

// Inflates the zlib stream at the start of `in`, handing the output to `sink` in pieces.
InflateResult InflateStream(std::string_view in, const InflateSink& sink);

}  // namespace lf::platform
