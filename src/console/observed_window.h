#pragma once
// The real window and its child views as the console sees them: every call goes on to the real
// ones, and each change a command makes is reported with the fields that changed, as the
// headless window model reports its own. Geometry, visibility, caption, opacity, the status
// bars and the tray icon are read back from the real window; what the window cannot be asked
// (menus, shape, colour key, balloon, views) is kept as the commands set it.
#include <functional>
#include <string>
#include <vector>

#include "services/embedded_views.h"
#include "services/headless_window.h"
#include "services/window_host.h"

namespace lf::console {

class ObservedWindow : public services::WindowHost, public services::EmbeddedViews {
 public:
  using Observer = std::function<void(const services::WindowState& state, const std::vector<std::string>& changed)>;
  ObservedWindow(services::WindowHost& window, services::EmbeddedViews& views, Observer observer)
      : window_(window), views_(views), observer_(std::move(observer)) {}

  // The window's state now, as the console's "window" request reports it.
  services::WindowState State() const;
  // The window has closed (it may still be on the screen for a moment).
  void MarkClosed();

  void SetEvents(services::WindowEvents* events) override { window_.SetEvents(events); }
  services::Rect Outer() const override { return window_.Outer(); }
  services::Rect Client() const override { return window_.Client(); }
  void MoveTo(int left, int top) override;
  void SetOuterSize(int width, int height) override;
  void SetClientSize(int width, int height) override;
  bool Visible() const override { return window_.Visible(); }
  void Show() override;
  void Hide() override;
  bool Minimized() const override { return window_.Minimized(); }
  bool Maximized() const override { return window_.Maximized(); }
  void Minimize() override;
  void Maximize() override;
  void Restore() override;
  std::string Caption() const override { return window_.Caption(); }
  void SetCaption(const std::string& caption) override;
  bool Topmost() const override { return window_.Topmost(); }
  void SetTopmost(bool topmost) override;
  int Opacity() const override { return window_.Opacity(); }
  void SetOpacity(int opacity) override;
  std::vector<std::string> StatusBars() const override { return window_.StatusBars(); }
  void SetStatusBars(const std::vector<std::string>& texts) override;
  bool TrayIconShown() const override { return window_.TrayIconShown(); }
  void SetTrayIcon(bool shown, const std::string& tip) override;
  void SetMenus(const services::MenuSet& menus) override;
  void PopUpContextMenu() override { window_.PopUpContextMenu(); }
  void RequestClose() override { window_.RequestClose(); }
  bool CaptionBar() const override { return window_.CaptionBar(); }
  void SetCaptionBar(bool shown) override;
  void SetColorKey(bool on, uint32_t color) override;
  void SetShape(bool on, const std::vector<services::Rect>& rects) override;
  void SetMovieAtOwnSize(bool ownSize) override;
  void Alert() override;
  void SetMinimizeToTray(bool on) override;
  bool ShowBalloon(const std::string& title, const std::string& text, services::BalloonIcon icon, int ms) override;

  services::Size MovieArea() const override { return views_.MovieArea(); }
  services::ViewId CreateView(const std::string& kind, const std::string& owner, const services::Rect& bounds) override;
  services::Rect Bounds(services::ViewId view) const override { return views_.Bounds(view); }
  void SetBounds(services::ViewId view, const services::Rect& bounds) override;
  bool Visible(services::ViewId view) const override { return views_.Visible(view); }
  void SetVisible(services::ViewId view, bool visible) override;
  void Remove(services::ViewId view) override;
  void Describe(services::ViewId view, const std::string& key, const std::string& value) override;

 private:
  // Runs `change` (the real call and what is kept of it) and reports the fields that differ.
  void Change(const std::function<void()>& change);
  void ChangeView(services::ViewId view, const std::function<void(services::ViewState&)>& change);

  services::WindowHost& window_;
  services::EmbeddedViews& views_;
  Observer observer_;
  services::WindowState kept_;  // the fields the real window is not asked for
};

}  // namespace lf::console
