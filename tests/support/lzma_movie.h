#pragma once
// Movies compressed with LZMA (signature ZWS), made from plain ones (FWS) with liblzma, as the
// authoring tools of their day wrote them: with an end marker after the data, or without one.
#include <lzma.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace lf::testing {

// The ZWS form of an FWS movie; empty when liblzma fails.
inline std::string LzmaMovie(const std::string& fws, bool endMarker) {
  lzma_options_lzma options{};
  if (fws.size() < 8 || lzma_lzma_preset(&options, 6)) return "";
  options.ext_flags = endMarker ? LZMA_LZMA1EXT_ALLOW_EOPM : 0;
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  uint8_t properties[5] = {};
  lzma_filter plain = {LZMA_FILTER_LZMA1, &options};
  if (lzma_properties_encode(&plain, properties) != LZMA_OK) return "";
  std::string data(fws.size() + fws.size() / 2 + 1024, '\0');
  size_t written = 0;
  if (lzma_raw_buffer_encode(filters, nullptr, reinterpret_cast<const uint8_t*>(fws.data()) + 8, fws.size() - 8,
                             reinterpret_cast<uint8_t*>(data.data()), &written, data.size()) != LZMA_OK)
    return "";
  data.resize(written);
  std::string zws = "ZWS" + fws.substr(3, 5);  // version and the plain movie's length
  for (int i = 0; i < 4; ++i) zws.push_back(static_cast<char>((data.size() >> (8 * i)) & 0xFF));
  zws.append(reinterpret_cast<const char*>(properties), sizeof properties);
  return zws + data;
}

}  // namespace lf::testing
