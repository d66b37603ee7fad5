#pragma once
// The author's trace log: when LUMENFORGE_TRACE names a file, the movie's
// trace() output and the player's own log lines are appended to it.
#include <string>

namespace lf::platform {

void TraceLine(const std::string& line);

}  // namespace lf::platform
