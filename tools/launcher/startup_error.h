#pragma once
// How the launcher of a standalone projector reports why it cannot start the player: one line on
// stderr ("NAME: TEXT"), a line in the trace log, and a box on the display when there is one.
#include <string>

namespace lf::launcher {

void ShowStartupError(const std::string& programName, const std::string& text);

}  // namespace lf::launcher
