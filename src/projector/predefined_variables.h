#pragma once
// The "lux_" movie variables set right after the movie is loaded, in their order.
#include <string>
#include <utility>
#include <vector>

namespace lf::projector {

using VariableList = std::vector<std::pair<std::string, std::string>>;

// `languageName` is the display name of the system's language (the caller has
// the locale database); it is cut to 50 characters.
VariableList PredefinedVariables(const std::string& languageName);

}  // namespace lf::projector
