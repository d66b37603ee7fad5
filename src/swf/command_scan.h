#pragma once
// The commands a movie sends: every fscommand of every action block, with where it stands, and
// every literal string of the movie's actions.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "swf/action_walker.h"
#include "swf/avm1_decoder.h"
#include "swf/header_reader.h"

namespace lf::swf {

struct CommandCall {
  avm1::TracedText command;  // after "FSCommand:"
  avm1::TracedText arguments;
  ActionBlockKind kind = ActionBlockKind::kFrame;
  uint16_t sprite = 0;
  uint32_t frame = 1;
  uint16_t character = 0;
};

struct MovieScan {
  SwfHeader header;
  std::vector<CommandCall> calls;
  std::vector<std::string> strings;  // each literal string once, in the order first met
  bool actionScript3 = false;
  size_t blocks = 0;
  std::string error;  // not a movie, or a damaged one: nothing else is to be trusted
  bool ok() const { return error.empty(); }
};

// Reads the movie (compressed or not) and decodes every action block.
MovieScan ScanMovie(std::span<const uint8_t> file, size_t maxInflated = kMaxInflatedSize);

// "frame 3", "sprite 12 frame 2", "button 5 (frame 1)", ...
std::string DescribePlace(const CommandCall& call);

}  // namespace lf::swf
