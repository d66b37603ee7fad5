/*
 * Loads a movie, decodes each of its action blocks and gathers their fscommand calls, each tagged
 * with the block's place, and their literal strings, each kept once. Only the first problem
 * becomes the error. A load failure returns at once; after that come a block's damaged record,
 * then the walk's error, then a movie cut short.
 */
#include "swf/command_scan.h"

#include <unordered_set>

namespace lf::swf {

MovieScan ScanMovie(std::span<const uint8_t> file, size_t maxInflated) {
  MovieScan scan;
  SwfFile movie;
  if (!LoadSwf(file, &movie, &scan.error, maxInflated)) return scan;
  scan.header = movie.header;
  ActionWalk walk = WalkActionBlocks(movie);
  scan.actionScript3 = walk.actionScript3;
  scan.blocks = walk.blocks.size();
  std::unordered_set<std::string> seen;
  for (const ActionBlock& block : walk.blocks) {
    avm1::DecodedBlock decoded = avm1::DecodeBlock(block.code);
    for (auto& found : decoded.commands) {
      scan.calls.push_back({std::move(found.command), std::move(found.arguments), block.kind, block.sprite, block.frame,
                            block.character});
    }
    for (auto& s : decoded.strings) {
      // The set keeps a copy while the original moves into the list, so the same string met in a
      // later block is skipped.
      if (seen.insert(s).second) scan.strings.push_back(std::move(s));
    }
    // Only the first damaged block is reported; decoding carries on for the rest.
    if (!decoded.error.empty() && scan.error.empty()) {
      scan.error = decoded.error + ", in the actions of " +
                   DescribePlace({{}, {}, block.kind, block.sprite, block.frame, block.character});
    }
  }
  if (scan.error.empty()) scan.error = walk.error;
  // Without its End tag, a movie shorter than its header says was cut short.
  if (scan.error.empty() && !walk.endTag && movie.data.size() < movie.header.fileLength) {
    scan.error = "the movie is cut short: its header gives " + std::to_string(movie.header.fileLength) +
                 " bytes, it has " + std::to_string(movie.data.size());
  }
  return scan;
}

std::string DescribePlace(const CommandCall& call) {
  std::string frame = "frame " + std::to_string(call.frame);
  if (call.sprite) frame = "sprite " + std::to_string(call.sprite) + " " + frame;
  switch (call.kind) {
    case ActionBlockKind::kFrame: return frame;
    case ActionBlockKind::kInitClip: return "init of sprite " + std::to_string(call.character) + " (" + frame + ")";
    case ActionBlockKind::kButton: return "button " + std::to_string(call.character) + " (" + frame + ")";
    case ActionBlockKind::kClipEvent: return "clip event (" + frame + ")";
  }
  return frame;
}

}  // namespace lf::swf
