#pragma once
// The real desktop as the console sees it: every call goes on to it, and what a command changes
// (the cursor, the focused window, the hidden panels) is reported as the headless desktop
// reports it.
#include <functional>
#include <string>
#include <vector>

#include "console/event_line.h"
#include "services/desktop.h"

namespace lf::console {

class ObservedDesktop : public services::Desktop {
 public:
  using Observer = std::function<void(const DesktopState& state, const std::vector<std::string>& changed)>;
  ObservedDesktop(services::Desktop& desktop, Observer observer) : desktop_(desktop), observer_(std::move(observer)) {}

  bool HasDisplay() const override { return desktop_.HasDisplay(); }
  services::Rect Screen() const override { return desktop_.Screen(); }
  services::Rect WorkArea() const override { return desktop_.WorkArea(); }
  services::Point Cursor() const override { return desktop_.Cursor(); }
  void SetCursor(services::Point position) override;
  std::vector<services::Rect> Monitors() const override { return desktop_.Monitors(); }
  std::vector<services::TopLevelWindow> Windows() const override { return desktop_.Windows(); }
  void FocusWindow(uint64_t handle) override;
  void SetTaskbarHidden(bool hidden) override;

 private:
  void Changed(const char* field);

  services::Desktop& desktop_;
  Observer observer_;
  DesktopState state_;
};

}  // namespace lf::console
