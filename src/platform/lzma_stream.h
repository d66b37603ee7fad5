#pragma once
// liblzma's decoder for raw LZMA data as LZMA-compressed movies (signature ZWS) hold it: the
// five bytes of LZMA properties, then the data, with or without an end marker.
#include <cstdint>
#include <string_view>

#include "platform/zlib_stream.h"

namespace lf::platform {

// Decodes `data` with the given properties into `sink`, in pieces, up to `size` bytes (the size
// the movie states; UINT64_MAX when it is unknown and the data ends with its end marker).
// kComplete when `size` bytes came out, kCutShort when the data ran out first, kDamaged for
// properties or data that do not decode.
InflateResult DecodeLzma(std::string_view properties, std::string_view data, uint64_t size, const InflateSink& sink);

}  // namespace lf::platform
