#pragma once
// What the window commands need of X11 that Qt does not offer: the window's shape, the list of
// top-level windows, focusing another window, hiding the desktop's panels. Every function checks
// that it runs on X11 and gives the documented fallback elsewhere (Wayland, offscreen); no X error
// ever ends the program.
#include <QMargins>
#include <QRect>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/desktop.h"

class QWidget;

namespace lf::app {

// Why the toolkit could not open a display, before it tries (it would abort): "" when it can, or
// when the user chose a platform with QT_QPA_PLATFORM or runs under Wayland.
std::string DisplayProblem();

// Sends what is queued to the X server (no-op elsewhere).
void FlushDisplay();

// The frame the window manager has put around a top-level window, as it says
// (_NET_FRAME_EXTENTS); nothing where it says nothing. The toolkit's own account misses a
// frame that comes back without the window moving.
std::optional<QMargins> X11FrameExtents(const QWidget* window);

// The window's client rectangle on the screen as the X server has it now (the toolkit's account
// lags until it has read the window manager's events).
std::optional<QRect> X11ClientGeometry(const QWidget* window);

// Shapes the top-level window to the union of `rects`, or makes it rectangular again.
void ShapeWindow(QWidget* window, bool on, const std::vector<services::Rect>& rects);

// The top-level windows, top of the stacking order first (the window manager's client list,
// else the root window's children). Empty where there is no X11.
std::vector<services::TopLevelWindow> X11Windows();

// Restores and raises a window of X11Windows(); other ids do nothing.
void X11FocusWindow(uint64_t handle);

// Asks the window manager to leave `window` out of the taskbar, or to put it back.
void X11SetSkipTaskbar(const QWidget* window, bool skip);

// Unmaps the dock windows (panels, taskbars) that are shown, or maps again those unmapped here.
void X11HideDocks(bool hide);

}  // namespace lf::app
