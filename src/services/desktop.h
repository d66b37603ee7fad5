#pragma once
// The desktop around the window: screens, work area, mouse cursor.
#include <cstdint>
#include <string>
#include <vector>

#include "services/window_host.h"

namespace lf::services {

struct Point {
  int x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// A top-level window of the desktop, ours included.
struct TopLevelWindow {
  std::string title;  // UTF-8
  uint64_t handle = 0;
  Rect geometry;
  bool visible = false;
};

class Desktop {
 public:
  virtual ~Desktop() = default;
  // False where there is no display to act on (the headless console).
  virtual bool HasDisplay() const = 0;
  // The primary screen's full bounds, and the part of it not taken by panels and docks.
  virtual Rect Screen() const = 0;
  virtual Rect WorkArea() const = 0;
  virtual Point Cursor() const = 0;
  virtual void SetCursor(Point position) = 0;
  // Every monitor's full bounds, in the system's order.
  virtual std::vector<Rect> Monitors() const = 0;
  // The top-level windows, top of the stacking order first.
  virtual std::vector<TopLevelWindow> Windows() const = 0;
  // Restores and raises a top-level window; an unknown handle does nothing.
  virtual void FocusWindow(uint64_t handle) = 0;
  // Hides the desktop's panels (the taskbar) or shows those hidden again.
  virtual void SetTaskbarHidden(bool hidden) = 0;
};

}  // namespace lf::services
