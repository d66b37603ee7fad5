#pragma once
// The player's helper movie: a tiny SWF 8 movie loaded into a high level of the
// user's movie that offers ExternalInterface callbacks for reading and writing
// the main timeline's variables and moving its playhead.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lf::player {

// The level the helper movie is loaded into, far above any the movie uses.
inline constexpr int kHelperLevel = 31999;

std::vector<uint8_t> BuildHelperMovie();

// The user's movie with an action that loads the helper (from `helperUrl`) as
// the first thing frame 1 does. Nothing when the movie cannot be changed
// (`error` says why); the movie is then played as it is.
std::optional<std::vector<uint8_t>> InjectHelperLoader(const std::vector<uint8_t>& movie, const std::string& helperUrl,
                                                       std::string* error);

}  // namespace lf::player
