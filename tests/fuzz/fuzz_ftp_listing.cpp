// Every listing parser over arbitrary listing text: each server type, one line at a time; an
// entry that comes out must have a name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/ftp/ftp_client.h"
#include "net/ftp_sessions/item_lists.h"
#include "net/ftp_sessions/listing_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = lf::net::ftp::SplitListing(text);
  for (int type = 0; type <= 21; ++type) {
    const auto entries = lf::net::ftp_sessions::ParseListing(lines, type);
    for (const auto& entry : entries) {
      if (entry.name.empty()) __builtin_trap();
    }
    lf::net::ftp_sessions::DetailList(entries);
  }
  lf::net::ftp_sessions::SplitItems(text);
  return 0;
}
