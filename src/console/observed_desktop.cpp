/*
 * Passes every desktop call on to the wrapped desktop and keeps its own copy of the cursor, focus
 * and taskbar state. Each setter calls the observer with that copy and the one field it changed,
 * and only when the copy actually changes.
 */
#include "console/observed_desktop.h"

namespace lf::console {

void ObservedDesktop::Changed(const char* field) {
  if (observer_) observer_(state_, {field});
}

void ObservedDesktop::SetCursor(services::Point position) {
  const services::Point before = desktop_.Cursor();
  desktop_.SetCursor(position);
  state_.cursor = desktop_.Cursor();
  if (!(state_.cursor == before)) Changed("cursor");
}

void ObservedDesktop::FocusWindow(uint64_t handle) {
  desktop_.FocusWindow(handle);
  const bool known = [&] {
    for (const services::TopLevelWindow& w : desktop_.Windows())
      if (w.handle == handle) return true;
    return false;
  }();
  // Focusing an unknown handle, or the window already recorded as focused, reports nothing.
  if (!known || state_.focused == handle) return;
  state_.focused = handle;
  Changed("focused");
}

void ObservedDesktop::SetTaskbarHidden(bool hidden) {
  desktop_.SetTaskbarHidden(hidden);
  if (hidden == state_.taskbarHidden) return;
  state_.taskbarHidden = hidden;
  Changed("taskbarhidden");
}

}  // namespace lf::console
