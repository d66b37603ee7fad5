#pragma once
// How the embedded browser engine is started for a player that shows one movie.
#include <string>
#include <string_view>

namespace lf::player {

// True when the machine has a GPU render node. Without one, every OpenGL is a software
// rasteriser, and Qt Quick's own software renderer composes the page at less than half its cost.
bool HasHardwareGraphics(const std::string& driFolder = "/dev/dri");

// The engine's switches (the value of QTWEBENGINE_CHROMIUM_FLAGS): the player's, then the
// user's own. A switch the user gives replaces the player's: a user who gives --js-flags or
// --disable-features gets exactly those.
std::string EngineSwitches(std::string_view userSwitches);

}  // namespace lf::player
