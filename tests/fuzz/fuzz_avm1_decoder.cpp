// Fuzzes the AVM1 decoder and the walk over action blocks. The first byte chooses what the rest is:
//   even: a block of actions for the decoder;
//   odd:  the body of one tag (chosen by the second byte) in a small movie, for the walker and
//         then the decoder, or, when the rest starts like a movie, a whole movie.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "swf/avm1_decoder.h"
#include "swf/command_scan.h"
#include "swf/tags.h"

namespace {

// Tags that hold actions: DoAction, DoInitAction, DefineButton, DefineButton2, PlaceObject2,
// PlaceObject3, DefineSprite.
constexpr uint16_t kActionTags[] = {12, 59, 7, 34, 26, 70, 39};

void CheckBlock(std::span<const uint8_t> code) {
  lf::swf::avm1::DecodedBlock block = lf::swf::avm1::DecodeBlock(code);
  for (const auto& c : block.commands) {
    if (c.offset >= code.size()) __builtin_trap();
    if (c.command.text.size() > lf::swf::avm1::kMaxTracedText) __builtin_trap();
    if (c.arguments.text.size() > lf::swf::avm1::kMaxTracedText) __builtin_trap();
  }
  size_t bytes = 0;
  for (const auto& s : block.strings) bytes += s.size() + 1;
  if (bytes > code.size()) __builtin_trap();  // every string comes from the code itself
}

void CheckMovie(std::span<const uint8_t> file) {
  lf::swf::MovieScan scan = lf::swf::ScanMovie(file, 4u << 20);
  if (!scan.ok() && !scan.calls.empty() && scan.error.empty()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  std::span<const uint8_t> rest(data + 1, size - 1);
  if ((data[0] & 1) == 0) {
    CheckBlock(rest);
    return 0;
  }
  if (rest.size() >= 3 && rest[1] == 'W' && rest[2] == 'S') {
    CheckMovie(rest);
    return 0;
  }
  lf::swf::MovieHeader header;
  header.version = static_cast<uint8_t>(data[0] >> 1);  // short clip event flags up to version 5
  lf::swf::Tag tag{kActionTags[rest[0] % std::size(kActionTags)], {rest.begin() + 1, rest.end()}};
  std::vector<uint8_t> movie = lf::swf::SerializeMovie(header, {tag});
  CheckMovie(movie);
  return 0;
}
