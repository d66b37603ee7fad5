#pragma once
// The window and desktop of the headless console: a model of the main window on a virtual
// 1024x768 screen whose work area is 1024x738 (a 30-pixel panel along the bottom). The model
// has no frame (outer = client geometry), a maximised window is exactly the work area, and a
// menu bar and each status bar are 20 pixels high. Every change is reported to an observer with the names of the
// fields that changed.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "services/desktop.h"
#include "services/embedded_views.h"
#include "services/window_host.h"

namespace lf::services {

inline constexpr Rect kHeadlessScreen{0, 0, 1024, 768};
inline constexpr Rect kHeadlessWorkArea{0, 0, 1024, 738};
inline constexpr int kHeadlessMenuBarHeight = 20;
inline constexpr int kHeadlessStatusBarHeight = 20;
inline constexpr uint64_t kHeadlessWindowHandle = 1;  // the main window's id on the virtual desktop

struct BalloonState {
  std::string title, text;
  BalloonIcon icon = BalloonIcon::kNone;
  int ms = 0;
  bool operator==(const BalloonState&) const = default;
};

// A child view over the movie, as the model lists it.
struct ViewState {
  ViewId id = 0;
  std::string kind, owner;
  Rect bounds;
  bool visible = true;
  bool removed = false;                        // taken out of the movie area
  std::map<std::string, std::string> details;  // what it shows, as its family describes it
  bool operator==(const ViewState&) const = default;
};

struct WindowState {
  Rect geometry{0, 0, 640, 420};
  bool visible = false;
  bool minimized = false;
  bool maximized = false;
  bool closed = false;
  std::string caption;
  int opacity = 255;
  bool topmost = false;
  std::vector<std::string> statusBars;
  MenuSet menus;
  bool trayShown = false;
  std::string trayTip;
  bool captionBar = true;
  bool colorKey = false;
  uint32_t keyColor = 0;
  bool shaped = false;
  std::vector<Rect> shape;
  bool ownSize = false;  // the movie at its own pixel size, centred
  int alerts = 0;        // taskbar flashes so far
  bool minimizeToTray = false;
  BalloonState balloon;          // the last balloon shown
  std::vector<ViewState> views;  // child views over the movie, oldest first
};

// The window's movie area is its client area less the menu bar and the status bars; child views
// over it are part of the model (field "views").
class HeadlessWindow : public WindowHost, public EmbeddedViews {
 public:
  // Called after each change with the changed fields: "left", "top", "width", "height",
  // "visible", "minimized", "maximized", "closed", "caption", "opacity", "topmost",
  // "statusbars", "menubar", "contextmenu", "tray", "captionbar", "colorkey", "shape", "ownsize",
  // "alerts", "minimizetotray", "balloon", "views".
  using Observer = std::function<void(const std::vector<std::string>& changed)>;

  void SetObserver(Observer observer) { observer_ = std::move(observer); }
  const WindowState& State() const { return state_; }
  bool Closed() const { return state_.closed; }
  // The window appears: visible from the start (no change is reported for that), then shown
  // and activated, so that what the first activation does is reported.
  void Open();
  // Menu clicks and activations as the user would make them.
  void ClickMenuItem(MenuKind menu, int header, int index);
  void Activate();

  void SetEvents(WindowEvents* events) override { events_ = events; }
  Rect Outer() const override { return state_.geometry; }
  Rect Client() const override { return state_.geometry; }
  void MoveTo(int left, int top) override;
  void SetOuterSize(int width, int height) override;
  void SetClientSize(int width, int height) override { SetOuterSize(width, height); }
  bool Visible() const override { return state_.visible; }
  void Show() override;
  void Hide() override;
  bool Minimized() const override { return state_.minimized; }
  bool Maximized() const override { return state_.maximized; }
  void Minimize() override;
  void Maximize() override;
  void Restore() override;
  std::string Caption() const override { return state_.caption; }
  void SetCaption(const std::string& caption) override;
  bool Topmost() const override { return state_.topmost; }
  void SetTopmost(bool topmost) override;
  int Opacity() const override { return state_.opacity; }
  void SetOpacity(int opacity) override;
  std::vector<std::string> StatusBars() const override { return state_.statusBars; }
  void SetStatusBars(const std::vector<std::string>& texts) override;
  bool TrayIconShown() const override { return state_.trayShown; }
  void SetTrayIcon(bool shown, const std::string& tip) override;
  void SetMenus(const MenuSet& menus) override;
  void PopUpContextMenu() override {}
  void RequestClose() override;
  bool CaptionBar() const override { return state_.captionBar; }
  void SetCaptionBar(bool shown) override;
  void SetColorKey(bool on, uint32_t color) override;
  void SetShape(bool on, const std::vector<Rect>& rects) override;
  void SetMovieAtOwnSize(bool ownSize) override;
  void Alert() override;
  void SetMinimizeToTray(bool on) override;
  bool ShowBalloon(const std::string& title, const std::string& text, BalloonIcon icon, int ms) override;
  // The user clicks the balloon.
  void ClickBalloon();

  Size MovieArea() const override;
  ViewId CreateView(const std::string& kind, const std::string& owner, const Rect& bounds) override;
  Rect Bounds(ViewId view) const override;
  void SetBounds(ViewId view, const Rect& bounds) override;
  bool Visible(ViewId view) const override;
  void SetVisible(ViewId view, bool visible) override;
  void Remove(ViewId view) override;
  void Describe(ViewId view, const std::string& key, const std::string& value) override;

 private:
  // Applies `change` to the state and reports the fields that differ afterwards.
  void Change(const std::function<void(WindowState&)>& change);
  // The view with that id; nullptr for an id this window never gave out.
  const ViewState* FindView(ViewId view) const;
  void ChangeView(ViewId view, const std::function<void(ViewState&)>& change);

  WindowState state_;
  Rect normalGeometry_{0, 0, 640, 420};  // to come back to from maximised
  bool menuBarGrown_ = false;
  bool closing_ = false;
  ViewId lastView_ = 0;
  WindowEvents* events_ = nullptr;
  Observer observer_;
};

// The virtual desktop: one monitor, the headless window as its only top-level window, a panel
// that can be hidden. Changes go to an observer with the changed fields: "cursor", "focused",
// "taskbarhidden".
class HeadlessDesktop : public Desktop {
 public:
  using Observer = std::function<void(const std::vector<std::string>& changed)>;

  explicit HeadlessDesktop(HeadlessWindow* window = nullptr) : window_(window) {}
  void SetObserver(Observer observer) { observer_ = std::move(observer); }
  bool TaskbarHidden() const { return taskbarHidden_; }
  uint64_t Focused() const { return focused_; }

  bool HasDisplay() const override { return false; }
  Rect Screen() const override { return kHeadlessScreen; }
  Rect WorkArea() const override { return kHeadlessWorkArea; }
  Point Cursor() const override { return cursor_; }
  void SetCursor(Point position) override;
  // The user moves the mouse: not a change a command made, so not reported.
  void UserMovesCursor(Point position) { cursor_ = position; }
  std::vector<Rect> Monitors() const override { return {kHeadlessScreen}; }
  std::vector<TopLevelWindow> Windows() const override;
  void FocusWindow(uint64_t handle) override;
  void SetTaskbarHidden(bool hidden) override;

 private:
  void Changed(const char* field);

  HeadlessWindow* window_;
  Observer observer_;
  Point cursor_{512, 384};
  bool taskbarHidden_ = false;
  uint64_t focused_ = 0;
};

// The names of the fields in which `a` and `b` differ, in the order listed above.
std::vector<std::string> ChangedFields(const WindowState& a, const WindowState& b);

}  // namespace lf::services
