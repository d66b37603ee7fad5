#pragma once
// The window service on the player's real main window.
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <Qt>
#include <functional>
#include <memory>
#include <optional>

#include "services/window_host.h"

class QMainWindow;
class QMenu;
class QStatusBar;
class QSystemTrayIcon;

namespace lf::app {

// The size of the largest screen, side by side (empty without a screen).
QSize LargestScreenSize();
// `size` with each side held to the largest screen's. A window larger than every screen is never
// seen whole, yet the browser engine draws and holds every pixel of it: 50000x50000 took
// gigabytes in one paint and kept the event loop, and with it the quit signals, from running.
// Windows, too, keeps a window within its screen.
QSize HeldToLargestScreen(QSize size);

class QtWindowHost : public services::WindowHost {
 public:
  explicit QtWindowHost(QMainWindow* window);
  ~QtWindowHost() override;

  services::WindowEvents* Events() const { return events_; }
  void SetEvents(services::WindowEvents* events) override { events_ = events; }

  services::Rect Outer() const override;
  services::Rect Client() const override;
  void MoveTo(int left, int top) override;
  void SetOuterSize(int width, int height) override;
  void SetClientSize(int width, int height) override;
  bool Visible() const override;
  void Show() override;
  void Hide() override;
  bool Minimized() const override;
  bool Maximized() const override;
  void Minimize() override;
  void Maximize() override;
  void Restore() override;
  std::string Caption() const override;
  void SetCaption(const std::string& caption) override;
  bool Topmost() const override;
  void SetTopmost(bool topmost) override;
  int Opacity() const override { return opacity_; }
  void SetOpacity(int opacity) override;
  std::vector<std::string> StatusBars() const override { return statusBars_; }
  void SetStatusBars(const std::vector<std::string>& texts) override;
  bool TrayIconShown() const override;
  void SetTrayIcon(bool shown, const std::string& tip) override;
  void SetMenus(const services::MenuSet& menus) override;
  void PopUpContextMenu() override;
  void RequestClose() override;
  bool CaptionBar() const override;
  void SetCaptionBar(bool shown) override;
  void SetColorKey(bool on, uint32_t color) override;
  void SetShape(bool on, const std::vector<services::Rect>& rects) override;
  void SetMovieAtOwnSize(bool ownSize) override;
  void Alert() override;
  void SetMinimizeToTray(bool on) override { minimizeToTray_ = on; }
  bool ShowBalloon(const std::string& title, const std::string& text, services::BalloonIcon icon, int ms) override;

  // The menus as shown and the tray icon, for a console that chooses items as a user would.
  QMenu* MenuShown(services::MenuKind kind, int header) const;
  QSystemTrayIcon* TrayIcon() const { return tray_; }

  // How the main window lays out the movie: at its own size, centred, or filling the panel.
  void SetMovieLayout(std::function<void(bool ownSize)> layout) { movieLayout_ = std::move(layout); }
  // Called when the status bars change, to lay the panel out again.
  void SetPanelChanged(std::function<void()> changed) { panelChanged_ = std::move(changed); }
  // Called when the window is minimised in place of a move off the screen that the window
  // manager refused, and when it comes back.
  void SetHiddenOffScreen(std::function<void(bool hidden)> hidden) { hiddenOffScreen_ = std::move(hidden); }
  // Puts the status bars along the bottom of `panel` (the panel's own rectangle), the oldest
  // lowest, and returns what is left above them: the player's area.
  QRect PlaceStatusBars(const QRect& panel) const;
  // The window was minimised or came back: with minimise-to-tray it leaves the taskbar meanwhile.
  void OnMinimizedChanged(bool minimized);

 private:
  void CreateTrayIcon();
  void WaitForTrayHost();
  void SetFlag(Qt::WindowType flag, bool on);
  void SetHiddenByMinimizing(bool hidden);
  void WaitForFrame(bool framed);
  // The outer rectangle with the frame the window manager says the window has.
  QRect FrameGeometry() const;
  // A window the user cannot resize (min == max) is still resized by the movie.
  bool SizeFixed() const;
  void ResizeClient(QSize size);
  void FillMenu(QMenu* menu, const std::vector<std::string>& items, services::MenuKind kind, int header);
  void ApplyMenuStyle(const services::MenuSet& menus);
  void GrowByMenuBar(QSize panelBefore);

  QPointer<QMainWindow> window_;
  services::WindowEvents* events_ = nullptr;
  int opacity_ = 255;
  std::vector<std::string> statusBars_;
  std::vector<QPointer<QStatusBar>> bars_;  // children of the panel, oldest first
  std::function<void()> panelChanged_;
  std::unique_ptr<QMenu> contextMenu_;
  std::unique_ptr<QMenu> trayMenu_;
  QSystemTrayIcon* tray_ = nullptr;
  bool menuBarGrown_ = false;
  bool minimizeToTray_ = false;
  std::function<void(bool)> movieLayout_;
  mutable bool frameChangedInPlace_ = false;  // since the title bar changed, until the toolkit catches up
  bool inTray_ = false;                       // minimised to the tray: out of the taskbar
  bool hiddenByMinimizing_ = false;           // an off-screen move that the window manager refused
  std::optional<QPoint> offScreenAt_;         // the place of the last move, when it was off the screen
  std::function<void(bool)> hiddenOffScreen_;
  std::function<void()> pendingBalloon_;  // shown once the icon has a tray host
  // A fixed-size window is freed while maximised and fixed again at this size when restored.
  std::optional<QSize> fixedBeforeMaximize_;
};

}  // namespace lf::app
