#pragma once
// A message box drawn with the X11 core protocol over the display's socket, for a launcher that
// links no library: it shows where the C library is too old to load Xlib, or the engine that
// would draw a real box could not be installed.
#include <string>

namespace lf::launcher {

// Shows `text` in a window titled `title` until the user presses a key or a button or closes it.
// Does nothing when DISPLAY names no local display that accepts the connection.
void ShowX11Box(const std::string& title, const std::string& text);

}  // namespace lf::launcher
