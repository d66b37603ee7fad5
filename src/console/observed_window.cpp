/*
 * Wraps a window and its embedded views so that each change is reported as a list of changed
 * fields. State() takes what the live window can answer from the window itself, and the rest from
 * kept_, which holds what only this wrapper remembers: closed, menus, tray tip, colour key, shape,
 * own size, alerts, balloon and views. Every window mutator runs inside Change, which takes the
 * state before and after and calls the observer only when services::ChangedFields finds a
 * difference, so a call that changes nothing stays silent.
 */
#include "console/observed_window.h"

namespace lf::console {

using services::WindowState;

WindowState ObservedWindow::State() const {
  WindowState s = kept_;
  s.geometry = window_.Outer();
  // A window marked closed reads as not visible, whatever the live window says.
  s.visible = !kept_.closed && window_.Visible();
  s.minimized = window_.Minimized();
  s.maximized = window_.Maximized();
  s.caption = window_.Caption();
  s.opacity = window_.Opacity();
  s.topmost = window_.Topmost();
  s.statusBars = window_.StatusBars();
  s.trayShown = window_.TrayIconShown();
  s.captionBar = window_.CaptionBar();
  return s;
}

void ObservedWindow::Change(const std::function<void()>& change) {
  // Both snapshots come from State(), so kept_ must be updated inside the lambda and not after it,
  // or the change would not appear in the diff.
  const WindowState before = State();
  change();
  const WindowState after = State();
  const std::vector<std::string> changed = services::ChangedFields(before, after);
  // With an empty observer, changes are tracked but nothing is reported.
  if (!changed.empty() && observer_) observer_(after, changed);
}

void ObservedWindow::MarkClosed() {
  // Closing sets only the kept flag and leaves the live window alone; the diff shows closed
  // turning true and, when the window was visible, visible turning false.
  Change([&] { kept_.closed = true; });
}

void ObservedWindow::MoveTo(int left, int top) {
  Change([&] { window_.MoveTo(left, top); });
}

void ObservedWindow::SetOuterSize(int width, int height) {
  Change([&] { window_.SetOuterSize(width, height); });
}

void ObservedWindow::SetClientSize(int width, int height) {
  Change([&] { window_.SetClientSize(width, height); });
}

void ObservedWindow::Show() {
  Change([&] { window_.Show(); });
}

void ObservedWindow::Hide() {
  Change([&] { window_.Hide(); });
}

void ObservedWindow::Minimize() {
  Change([&] { window_.Minimize(); });
}

void ObservedWindow::Maximize() {
  Change([&] { window_.Maximize(); });
}

void ObservedWindow::Restore() {
  Change([&] { window_.Restore(); });
}

void ObservedWindow::SetCaption(const std::string& caption) {
  Change([&] { window_.SetCaption(caption); });
}

void ObservedWindow::SetTopmost(bool topmost) {
  Change([&] { window_.SetTopmost(topmost); });
}

void ObservedWindow::SetOpacity(int opacity) {
  Change([&] { window_.SetOpacity(opacity); });
}

void ObservedWindow::SetStatusBars(const std::vector<std::string>& texts) {
  Change([&] { window_.SetStatusBars(texts); });
}

void ObservedWindow::SetTrayIcon(bool shown, const std::string& tip) {
  Change([&] {
    window_.SetTrayIcon(shown, tip);
    // The tip is kept even when the icon is hidden, so it reads back unchanged.
    kept_.trayTip = tip;
  });
}

void ObservedWindow::SetMenus(const services::MenuSet& menus) {
  Change([&] {
    window_.SetMenus(menus);
    kept_.menus = menus;
  });
}

void ObservedWindow::SetCaptionBar(bool shown) {
  Change([&] { window_.SetCaptionBar(shown); });
}

void ObservedWindow::SetColorKey(bool on, uint32_t color) {
  Change([&] {
    window_.SetColorKey(on, color);
    kept_.colorKey = on;
    kept_.keyColor = color;
  });
}

void ObservedWindow::SetShape(bool on, const std::vector<services::Rect>& rects) {
  Change([&] {
    window_.SetShape(on, rects);
    kept_.shaped = on;
    // Turning the shape off clears the kept rectangles, so none linger for a later shape.
    kept_.shape = on ? rects : std::vector<services::Rect>();
  });
}

void ObservedWindow::SetMovieAtOwnSize(bool ownSize) {
  Change([&] {
    window_.SetMovieAtOwnSize(ownSize);
    kept_.ownSize = ownSize;
  });
}

void ObservedWindow::Alert() {
  Change([&] {
    window_.Alert();
    // The counter rises on every alert, so each alert is a change of its own and is reported, even
    // two in a row.
    ++kept_.alerts;
  });
}

void ObservedWindow::SetMinimizeToTray(bool on) {
  Change([&] {
    window_.SetMinimizeToTray(on);
    kept_.minimizeToTray = on;
  });
}

bool ObservedWindow::ShowBalloon(const std::string& title, const std::string& text, services::BalloonIcon icon,
                                 int ms) {
  bool shown = false;
  Change([&] {
    shown = window_.ShowBalloon(title, text, icon, ms);
    // The balloon is remembered only when the window says it was shown; a refused balloon keeps
    // the last one and reports nothing.
    if (shown) kept_.balloon = {title, text, icon, ms};
  });
  return shown;
}

services::ViewId ObservedWindow::CreateView(const std::string& kind, const std::string& owner,
                                            const services::Rect& bounds) {
  services::ViewId id = 0;
  Change([&] {
    id = views_.CreateView(kind, owner, bounds);
    // The view is recorded with the bounds the views service reports for it, not the bounds asked
    // for, as visible, not removed and with no details.
    kept_.views.push_back({id, kind, owner, views_.Bounds(id), true, false, {}});
  });
  return id;
}

void ObservedWindow::ChangeView(services::ViewId view, const std::function<void(services::ViewState&)>& change) {
  Change([&] {
    // Every kept entry with this id is changed; an id never created through this wrapper changes
    // nothing, so nothing is reported.
    for (services::ViewState& v : kept_.views)
      if (v.id == view) change(v);
  });
}

void ObservedWindow::SetBounds(services::ViewId view, const services::Rect& bounds) {
  // The views service is changed before ChangeView, so only the kept entry enters the diff; its
  // bounds are read back from the service, so the reported bounds are whatever the service kept.
  views_.SetBounds(view, bounds);
  ChangeView(view, [&](services::ViewState& v) { v.bounds = views_.Bounds(view); });
}

void ObservedWindow::SetVisible(services::ViewId view, bool visible) {
  views_.SetVisible(view, visible);
  ChangeView(view, [&](services::ViewState& v) { v.visible = visible; });
}

void ObservedWindow::Remove(services::ViewId view) {
  views_.Remove(view);
  // A removed view stays in the kept list marked removed, so later states still list it.
  ChangeView(view, [](services::ViewState& v) { v.removed = true; });
}

void ObservedWindow::Describe(services::ViewId view, const std::string& key, const std::string& value) {
  views_.Describe(view, key, value);
  ChangeView(view, [&](services::ViewState& v) { v.details[key] = value; });
}

}  // namespace lf::console
