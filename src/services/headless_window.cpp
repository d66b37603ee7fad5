/*
 * Models the player's window and desktop for the headless console. Each window change goes through
 * Change, which snapshots WindowState, applies the change, keeps the geometry to restore while the
 * window is not maximized, and tells the observer the names of the fields that differ. Embedded
 * views live in the same state, so their changes are reported as "views". The events listener gets
 * show, activate, menu, close and balloon callbacks. HeadlessDesktop reports its one window under
 * a fixed handle and sends its own changes as single field names.
 */
#include "services/headless_window.h"

#include <algorithm>

namespace lf::services {

// Related fields share one name: changing only keyColor reports "colorkey", and a new tray tip
// reports "tray".
std::vector<std::string> ChangedFields(const WindowState& a, const WindowState& b) {
  std::vector<std::string> out;
  auto check = [&out](bool differs, const char* name) {
    if (differs) out.emplace_back(name);
  };
  check(a.geometry.left != b.geometry.left, "left");
  check(a.geometry.top != b.geometry.top, "top");
  check(a.geometry.width != b.geometry.width, "width");
  check(a.geometry.height != b.geometry.height, "height");
  check(a.visible != b.visible, "visible");
  check(a.minimized != b.minimized, "minimized");
  check(a.maximized != b.maximized, "maximized");
  check(a.closed != b.closed, "closed");
  check(a.caption != b.caption, "caption");
  check(a.opacity != b.opacity, "opacity");
  check(a.topmost != b.topmost, "topmost");
  check(a.statusBars != b.statusBars, "statusbars");
  check(a.menus.menuBar != b.menus.menuBar, "menubar");
  check(a.menus.contextMenu != b.menus.contextMenu || a.menus.contextMenuEnabled != b.menus.contextMenuEnabled,
        "contextmenu");
  check(a.trayShown != b.trayShown || a.trayTip != b.trayTip || a.menus.trayMenu != b.menus.trayMenu, "tray");
  check(a.captionBar != b.captionBar, "captionbar");
  check(a.colorKey != b.colorKey || a.keyColor != b.keyColor, "colorkey");
  check(a.shaped != b.shaped || a.shape != b.shape, "shape");
  check(a.ownSize != b.ownSize, "ownsize");
  check(a.alerts != b.alerts, "alerts");
  check(a.minimizeToTray != b.minimizeToTray, "minimizetotray");
  check(a.balloon != b.balloon, "balloon");
  check(a.views != b.views, "views");
  return out;
}

void HeadlessWindow::Change(const std::function<void(WindowState&)>& change) {
  const WindowState before = state_;
  change(state_);
  // While the window is not maximized, every change records its geometry, and Restore returns to
  // it.
  if (!state_.maximized) normalGeometry_ = state_.geometry;
  const std::vector<std::string> changed = ChangedFields(before, state_);
  // Nothing is reported when nothing differs; moving to the current position of an unmaximized
  // window is silent.
  if (!changed.empty() && observer_) observer_(changed);
}

void HeadlessWindow::MoveTo(int left, int top) {
  Change([&](WindowState& s) {
    s.geometry.left = left;
    s.geometry.top = top;
    // Moving or resizing leaves the maximized state, so that geometry becomes the one Restore
    // returns to.
    s.maximized = false;
  });
}

void HeadlessWindow::SetOuterSize(int width, int height) {
  Change([&](WindowState& s) {
    // Negative sizes are clamped to 0.
    s.geometry.width = std::max(0, width);
    s.geometry.height = std::max(0, height);
    s.maximized = false;
  });
}

void HeadlessWindow::Show() {
  if (state_.closed) return;
  // OnShow and OnActivate fire only when the window goes from hidden to visible. A closed window
  // never reappears.
  const bool first = !state_.visible;
  Change([](WindowState& s) { s.visible = true; });
  if (first && events_) {
    events_->OnShow();
    events_->OnActivate();
  }
}

void HeadlessWindow::Open() {
  if (state_.closed || state_.visible) return;
  // Sets visibility without Change, so the observer hears nothing and only the events listener is
  // called.
  state_.visible = true;
  if (events_) {
    events_->OnShow();
    events_->OnActivate();
  }
}

void HeadlessWindow::Activate() {
  if (state_.visible && !state_.closed && events_) events_->OnActivate();
}

// Hiding fires no events.
void HeadlessWindow::Hide() {
  Change([](WindowState& s) { s.visible = false; });
}

// The maximized flag is left as it is, and Restore clears both flags.
void HeadlessWindow::Minimize() {
  Change([](WindowState& s) { s.minimized = true; });
}

void HeadlessWindow::Maximize() {
  const Rect normal = normalGeometry_;
  Change([](WindowState& s) {
    s.minimized = false;
    s.maximized = true;
    s.geometry = kHeadlessWorkArea;
  });
  normalGeometry_ = normal;
}

void HeadlessWindow::Restore() {
  // Restore returns to the last unmaximized geometry. For example, after maximizing from
  // {10,10,640,480}, Restore gives that rectangle back.
  const Rect normal = normalGeometry_;
  Change([&](WindowState& s) {
    s.minimized = false;
    s.maximized = false;
    s.geometry = normal;
  });
}

void HeadlessWindow::SetCaption(const std::string& caption) {
  Change([&](WindowState& s) { s.caption = caption; });
}

void HeadlessWindow::SetTopmost(bool topmost) {
  Change([&](WindowState& s) { s.topmost = topmost; });
}

void HeadlessWindow::SetOpacity(int opacity) {
  Change([&](WindowState& s) { s.opacity = std::clamp(opacity, 0, 255); });
}

void HeadlessWindow::SetStatusBars(const std::vector<std::string>& texts) {
  Change([&](WindowState& s) { s.statusBars = texts; });
}

void HeadlessWindow::SetTrayIcon(bool shown, const std::string& tip) {
  Change([&](WindowState& s) {
    s.trayShown = shown;
    s.trayTip = tip;
  });
}

void HeadlessWindow::SetMenus(const MenuSet& menus) {
  // The window grows by kHeadlessMenuBarHeight only the first time a menu bar appears.
  // menuBarGrown_ stays set, so removing the bar and adding it again does not grow the window a
  // second time.
  const bool grow = !menuBarGrown_ && state_.menus.menuBar.empty() && !menus.menuBar.empty();
  if (grow) menuBarGrown_ = true;
  Change([&](WindowState& s) {
    s.menus = menus;
    if (grow) s.geometry.height += kHeadlessMenuBarHeight;
  });
}

void HeadlessWindow::ClickMenuItem(MenuKind menu, int header, int index) {
  if (events_ && !state_.closed) events_->OnMenuItem(menu, header, index);
}

void HeadlessWindow::RequestClose() {
  // closing_ makes a RequestClose made from inside OnCloseQuery return at once. Without a
  // listener, the close is always allowed.
  if (closing_ || state_.closed) return;
  closing_ = true;
  const bool allowed = !events_ || events_->OnCloseQuery();
  closing_ = false;
  if (!allowed || state_.closed) return;
  Change([](WindowState& s) {
    s.visible = false;
    s.closed = true;
  });
  // OnClosed comes after the observer has already been told of "closed".
  if (events_) events_->OnClosed();
}

void HeadlessWindow::SetCaptionBar(bool shown) {
  Change([&](WindowState& s) { s.captionBar = shown; });
}

void HeadlessWindow::SetColorKey(bool on, uint32_t color) {
  Change([&](WindowState& s) {
    s.colorKey = on;
    s.keyColor = color;
  });
}

void HeadlessWindow::SetShape(bool on, const std::vector<Rect>& rects) {
  Change([&](WindowState& s) {
    s.shaped = on;
    // Turning the shape off also clears its rectangles.
    s.shape = on ? rects : std::vector<Rect>();
  });
}

void HeadlessWindow::SetMovieAtOwnSize(bool ownSize) {
  Change([&](WindowState& s) { s.ownSize = ownSize; });
}

void HeadlessWindow::Alert() {
  Change([](WindowState& s) { ++s.alerts; });
}

void HeadlessWindow::SetMinimizeToTray(bool on) {
  Change([&](WindowState& s) { s.minimizeToTray = on; });
}

bool HeadlessWindow::ShowBalloon(const std::string& title, const std::string& text, BalloonIcon icon, int ms) {
  // A balloon needs the tray icon; without it, nothing changes and the call returns false.
  if (!state_.trayShown) return false;
  Change([&](WindowState& s) { s.balloon = {title, text, icon, ms}; });
  return true;
}

void HeadlessWindow::ClickBalloon() {
  if (events_ && !state_.closed) events_->OnBalloonClicked();
}

Size HeadlessWindow::MovieArea() const {
  const int menuBar = state_.menus.menuBar.empty() ? 0 : kHeadlessMenuBarHeight;
  const int statusBars = static_cast<int>(state_.statusBars.size()) * kHeadlessStatusBarHeight;
  // The movie area's height is the window's height less the menu bar and kHeadlessStatusBarHeight
  // per status bar, never below 0.
  return {state_.geometry.width, std::max(0, state_.geometry.height - menuBar - statusBars)};
}

ViewId HeadlessWindow::CreateView(const std::string& kind, const std::string& owner, const Rect& bounds) {
  // The counter is incremented first, so ids start at 1 and are never repeated. A new view is
  // visible, not removed, and has no details.
  const ViewId id = ++lastView_;
  Change([&](WindowState& s) { s.views.push_back({id, kind, owner, bounds, true, false, {}}); });
  return id;
}

const ViewState* HeadlessWindow::FindView(ViewId view) const {
  for (const ViewState& v : state_.views)
    if (v.id == view) return &v;
  return nullptr;
}

void HeadlessWindow::ChangeView(ViewId view, const std::function<void(ViewState&)>& change) {
  // Unknown ids are ignored and nothing is reported.
  if (!FindView(view)) return;
  Change([&](WindowState& s) {
    for (ViewState& v : s.views)
      if (v.id == view) change(v);
  });
}

Rect HeadlessWindow::Bounds(ViewId view) const {
  const ViewState* v = FindView(view);
  return v ? v->bounds : Rect{};
}

void HeadlessWindow::SetBounds(ViewId view, const Rect& bounds) {
  ChangeView(view, [&](ViewState& v) {
    v.bounds = {bounds.left, bounds.top, std::max(0, bounds.width), std::max(0, bounds.height)};
  });
}

bool HeadlessWindow::Visible(ViewId view) const {
  const ViewState* v = FindView(view);
  return v && v->visible;
}

void HeadlessWindow::SetVisible(ViewId view, bool visible) {
  ChangeView(view, [&](ViewState& v) { v.visible = visible; });
}

void HeadlessWindow::Remove(ViewId view) {
  // The view stays in the list, marked as removed, so its id keeps working.
  ChangeView(view, [](ViewState& v) { v.removed = true; });
}

void HeadlessWindow::Describe(ViewId view, const std::string& key, const std::string& value) {
  ChangeView(view, [&](ViewState& v) { v.details[key] = value; });
}

void HeadlessDesktop::Changed(const char* field) {
  if (observer_) observer_({field});
}

void HeadlessDesktop::SetCursor(Point position) {
  // Setting the cursor to the position it already has reports nothing.
  if (position == cursor_) return;
  cursor_ = position;
  Changed("cursor");
}

std::vector<TopLevelWindow> HeadlessDesktop::Windows() const {
  if (!window_) return {};
  const WindowState& s = window_->State();
  // Only the headless window is listed, and it counts as visible only when it is shown, not
  // minimized and not closed.
  return {{s.caption, kHeadlessWindowHandle, s.geometry, s.visible && !s.minimized && !s.closed}};
}

void HeadlessDesktop::FocusWindow(uint64_t handle) {
  if (!window_ || handle != kHeadlessWindowHandle) return;
  // A minimized window is restored, and the window's own observer reports that. "focused" is
  // reported only the first time the handle is focused.
  if (window_->Minimized()) window_->Restore();
  if (focused_ != handle) {
    focused_ = handle;
    Changed("focused");
  }
}

void HeadlessDesktop::SetTaskbarHidden(bool hidden) {
  if (hidden == taskbarHidden_) return;
  taskbarHidden_ = hidden;
  Changed("taskbarhidden");
}

}  // namespace lf::services
