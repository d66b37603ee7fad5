#pragma once
// The movie that player mode packs: a stage of the console window's size, one frame that stops,
// and the two functions of console/console_requests.h that the projector's console link calls
// through ExternalInterface: one calls fscommand from inside the movie, so that a call travels
// the projector's real queue, bridge and SetVariable; the other makes a variable undefined.
// Every text arrives with one character in front, as the player's helper sends it.
#include <cstdint>
#include <vector>

namespace lf::cli {

std::vector<uint8_t> BuildConsoleMovie(int width, int height);

}  // namespace lf::cli
