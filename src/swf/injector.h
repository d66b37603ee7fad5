#pragma once
// Puts a DoAction tag at the start of frame 1 of an existing movie.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lf::swf {

struct InjectResult {
  std::vector<uint8_t> bytes;  // the new movie, uncompressed (FWS), with its file length fixed
  std::string error;           // non-empty: the movie could not be changed, bytes is empty
  bool actionScript3 = false;  // the movie declares ActionScript 3, whose players ignore DoAction
  bool ok() const { return error.empty(); }
};

// `actions` is a complete DoAction body: action records ending with the End action (0).
// A compressed movie is inflated first. The DoAction goes after the tags that belong before any
// frame content (FileAttributes, which must stay first, SetBackgroundColor, Metadata,
// ScriptLimits, and the like), ahead of the first tag of frame 1 that is anything else.
// The tags up to the end of frame 1 must be readable, or the movie is refused.
InjectResult InjectDoAction(std::span<const uint8_t> movie, std::span<const uint8_t> actions);

}  // namespace lf::swf
