#pragma once
// The roles of the player's command line: only the first parameter counts.
#include <string>
#include <vector>

namespace lf::shell {

enum class StartRole { kMainWindow, kAboutBox, kNone };
// The role of the first command-line parameter (upper-cased; only the first counts).
StartRole RoleForFirstParameter(const std::vector<std::string>& parameters);
// True for a screen-saver run: the first parameter is exactly "/S", in any case.
bool IsScreenSaverRun(const std::vector<std::string>& parameters);

}  // namespace lf::shell
