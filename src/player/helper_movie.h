#pragma once
// The player's helper: ExternalInterface callbacks for reading and writing the
// main timeline's variables and moving its playhead. Movies of version 8 and
// later get them in their own frame 1; older ones load a tiny SWF 8 helper
// movie into a high level, since ExternalInterface needs version 8.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lf::player {

// The level the helper movie is loaded into, far above any the movie uses.
inline constexpr int kHelperLevel = 31999;

std::vector<uint8_t> BuildHelperMovie();

// The user's movie with the helper's work put first into frame 1: for movies of
// version 8 and later the callbacks themselves, for older ones an action that
// loads the helper movie from `helperUrl`. Nothing when the movie cannot be
// changed (`error` says why); the movie is then played as it is.
std::optional<std::vector<uint8_t>> InjectHelper(const std::vector<uint8_t>& movie, const std::string& helperUrl,
                                                 std::string* error);

}  // namespace lf::player
