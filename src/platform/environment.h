#pragma once
// The player's own copy of its environment: what movies read and set, and what the programs the
// player starts inherit. The process's real environment is never changed, because other threads
// (the browser's among them) may read it at any time and setenv is not safe against that.
#include <optional>
#include <string>
#include <vector>

namespace lf::platform {

// The variable's value, or nullopt when it is not set.
std::optional<std::string> EnvironmentValue(const std::string& name);

// Sets the variable in the player's copy. False (and nothing changes) for a name the system
// refuses: an empty one or one holding "=" or a NUL.
bool SetEnvironmentValue(const std::string& name, const std::string& value);

// Forgets every change made to the copy: it is the environment the program started with again.
void RestoreEnvironment();

// The whole copy as "NAME=value" lines: the environment to start a child program with.
std::vector<std::string> EnvironmentForChildren();

}  // namespace lf::platform
