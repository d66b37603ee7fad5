#pragma once
// Finds every block of AVM1 actions in a movie: frame actions (DoAction, DoInitAction), button
// actions (DefineButton, the conditions of DefineButton2) and clip event actions (PlaceObject2
// and 3), on the main timeline and inside sprites. Never reads outside the movie's bytes.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "swf/header_reader.h"

namespace lf::swf {

enum class ActionBlockKind { kFrame, kInitClip, kButton, kClipEvent };

struct ActionBlock {
  ActionBlockKind kind = ActionBlockKind::kFrame;
  uint16_t sprite = 0;     // the timeline: 0 the main one, else the sprite's character id
  uint32_t frame = 1;      // frame of that timeline, from 1, where the tag stands
  uint16_t character = 0;  // the button (kButton) or the sprite initialised (kInitClip)
  std::span<const uint8_t> code;
};

struct ActionWalk {
  std::vector<ActionBlock> blocks;  // in the order of the movie
  bool actionScript3 = false;       // the movie says so, or carries ABC code
  bool endTag = false;              // the main timeline ends with its End tag
  std::string error;                // a damaged tag: the blocks before it are kept
};

// Sprites nested deeper than this (the format has none nested at all) are a damaged movie.
constexpr int kMaxSpriteNesting = 64;

ActionWalk WalkActionBlocks(const SwfFile& movie);

}  // namespace lf::swf
