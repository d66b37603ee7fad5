#pragma once
// The desktop service on the real screen: Qt for screens and the cursor, X11 for other windows
// and the panels.
#include "services/desktop.h"

namespace lf::app {

class QtDesktop : public services::Desktop {
 public:
  bool HasDisplay() const override { return true; }
  services::Rect Screen() const override;
  services::Rect WorkArea() const override;
  services::Point Cursor() const override;
  void SetCursor(services::Point position) override;
  std::vector<services::Rect> Monitors() const override;
  std::vector<services::TopLevelWindow> Windows() const override;
  void FocusWindow(uint64_t handle) override;
  void SetTaskbarHidden(bool hidden) override;
};

}  // namespace lf::app
