#include "platform/lzma_stream.h"

#include <lzma.h>

#include <cstdlib>
#include <string>

namespace lf::platform {

namespace {
constexpr size_t kOutChunk = 256 * 1024;
constexpr size_t kPropertiesSize = 5;
}  // namespace

InflateResult DecodeLzma(std::string_view properties, std::string_view data, uint64_t size, const InflateSink& sink) {
  InflateResult result;
  if (properties.size() != kPropertiesSize) return result;
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
  if (lzma_properties_decode(&filters[0], nullptr, reinterpret_cast<const uint8_t*>(properties.data()),
                             properties.size()) != LZMA_OK)
    return result;
  // The extended decoder stops after the stated size, whether or not an end marker follows.
  auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
  filters[0].id = LZMA_FILTER_LZMA1EXT;
  options->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
  lzma_set_ext_size(*options, size);
  lzma_stream stream = LZMA_STREAM_INIT;
  const lzma_ret started = lzma_raw_decoder(&stream, filters);
  free(options);  // the decoder keeps a copy
  if (started != LZMA_OK) return result;

  stream.next_in = reinterpret_cast<const uint8_t*>(data.data());
  stream.avail_in = data.size();
  std::string out(kOutChunk, '\0');
  while (true) {
    stream.next_out = reinterpret_cast<uint8_t*>(out.data());
    stream.avail_out = out.size();
    const lzma_ret rc = lzma_code(&stream, LZMA_FINISH);
    const size_t have = out.size() - stream.avail_out;
    if (have > 0 && !sink(std::string_view(out.data(), have))) {
      result.end = InflateEnd::kStopped;
      break;
    }
    if (rc == LZMA_STREAM_END) {
      result.end = InflateEnd::kComplete;
      break;
    }
    if (rc == LZMA_OK) continue;
    // Out of input before the end: a movie cut short. Anything else is damage.
    result.end = rc == LZMA_BUF_ERROR ? InflateEnd::kCutShort : InflateEnd::kDamaged;
    break;
  }
  result.consumed = data.size() - stream.avail_in;
  lzma_end(&stream);
  return result;
}

}  // namespace lf::platform
