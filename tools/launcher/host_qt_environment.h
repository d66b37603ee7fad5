#pragma once
// The variables of a Qt installed on this machine that would make the engine's Qt load the
// host's plugins, QML modules, browser process or browser resources instead of its own: a Qt of
// another version loaded beside the engine's crashes the player. The engine's qt.conf names its
// own folders, so the launcher takes these out of the environment before it starts the player.
#include <filesystem>

namespace lf::launcher {

// Removes the host's Qt folders from this process's environment, and keeps of QT_QPA_PLATFORM
// only the platforms the engine at `engineDir` carries (unset when none is left, so that Qt takes
// its default, the X11 platform).
void ClearHostQtEnvironment(const std::filesystem::path& engineDir);

}  // namespace lf::launcher
