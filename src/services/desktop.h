#pragma once
// The desktop around the window: screens, work area, mouse cursor.
#include "services/window_host.h"

namespace lf::services {

struct Point {
  int x = 0, y = 0;
  bool operator==(const Point&) const = default;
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
};

}  // namespace lf::services
