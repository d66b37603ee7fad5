#pragma once
// The running program's own file, as the kernel names it, and the projector file a player reads
// its movie from: its own file, or the standalone projector whose launcher started it.
#include <filesystem>
#include <string>

namespace lf::platform {

// Opening this path opens the running executable, even when it was moved or replaced.
inline constexpr const char* kOwnExecutable = "/proc/self/exe";

// The variable in which the launcher of a standalone projector names the projector for the
// player it starts from the projector's engine.
inline constexpr const char* kProjectorVariable = "LUMENFORGE_PROJECTOR";

// Takes kProjectorVariable out of the environment (programs the movie starts must not inherit
// it) and, when it names an absolute path, makes that the projector file. Called once, first
// thing in the player.
void AdoptProjectorFile();

// The file the player reads its movie, settings and resources from: the adopted projector, else
// kOwnExecutable.
std::string ProjectorFile();

// The projector as the user sees it (the adopted path, else the executable's path with links
// resolved): what the player names itself after. Empty when it cannot be told.
std::filesystem::path ProjectorPath();

// The folder that holds the projector (the running executable when none was adopted); "." when
// it cannot be told.
std::filesystem::path OwnExecutableFolder();

}  // namespace lf::platform
