#pragma once
// The roles of the player's command line: only the first parameter counts.
#include <string>
#include <vector>

namespace lf::projector {

enum class StartRole { kMainWindow, kAboutBox, kNone };
// The role of the first command-line parameter (upper-cased; only the first counts).
StartRole RoleForFirstParameter(const std::vector<std::string>& parameters);
// True for a screen-saver run: the first parameter is exactly "/S", in any case.
bool IsScreenSaverRun(const std::vector<std::string>& parameters);

// The command line exactly as the user typed it (program first), kept before the windowing
// toolkit can take its own options out of it. Empty until kept.
void KeepCommandLine(std::vector<std::string> commandLine);
const std::vector<std::string>& KeptCommandLine();
// The parameters of the kept command line: all but the program.
std::vector<std::string> KeptParameters();

}  // namespace lf::projector
