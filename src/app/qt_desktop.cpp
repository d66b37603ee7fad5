/*
 * Answers the desktop service from the live session. Screen, work area and monitor rectangles come
 * from Qt's screens and the cursor from QCursor, while the window list, focusing and hiding the
 * panels are passed straight to the X11 helpers.
 */
#include "app/qt_desktop.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "app/qt_x11.h"

namespace lf::app {

namespace {
// Qt's rectangle becomes left, top, width, height: a 1920x1080 screen at the origin gives {0, 0,
// 1920, 1080}.
services::Rect ToRect(const QRect& r) { return {r.left(), r.top(), r.width(), r.height()}; }
}  // namespace

services::Rect QtDesktop::Screen() const {
  QScreen* screen = QGuiApplication::primaryScreen();
  // With no primary screen, the answer is a default Rect and nothing is dereferenced.
  return screen ? ToRect(screen->geometry()) : services::Rect{};
}

services::Rect QtDesktop::WorkArea() const {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? ToRect(screen->availableGeometry()) : services::Rect{};
}

services::Point QtDesktop::Cursor() const {
  const QPoint p = QCursor::pos();
  return {p.x(), p.y()};
}

void QtDesktop::SetCursor(services::Point position) { QCursor::setPos(position.x, position.y); }

std::vector<services::Rect> QtDesktop::Monitors() const {
  std::vector<services::Rect> out;
  // One entry per screen, in the order Qt lists them, each with its full geometry rather than the
  // part left free by panels.
  for (QScreen* screen : QGuiApplication::screens()) out.push_back(ToRect(screen->geometry()));
  return out;
}

std::vector<services::TopLevelWindow> QtDesktop::Windows() const { return X11Windows(); }

void QtDesktop::FocusWindow(uint64_t handle) { X11FocusWindow(handle); }

void QtDesktop::SetTaskbarHidden(bool hidden) { X11HideDocks(hidden); }

}  // namespace lf::app
