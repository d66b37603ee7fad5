#pragma once
// The main window as commands see it. The player drives the real Qt window; the headless
// console keeps a model of it on a virtual screen and reports every change.
#include <cstdint>
#include <string>
#include <vector>

namespace lf::services {

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

// One menu as the window shows it: item captions as the movie wrote them, "-" for a divider.
struct Menu {
  std::string caption;
  std::vector<std::string> items;
  bool operator==(const Menu&) const = default;
};

// Every menu the movie built. The tray menu's items include the exit item.
struct MenuSet {
  std::vector<Menu> menuBar;
  std::vector<std::string> contextMenu;
  bool contextMenuEnabled = false;
  std::vector<std::string> trayMenu;
  bool xpStyle = false;   // the flat, highlighted menu drawing
  bool gradient = false;  // with a gradient stripe
  bool operator==(const MenuSet&) const = default;
};

// Which menu a click came from.
enum class MenuKind { kMenuBar, kContextMenu, kTrayMenu };

// What the window tells its owner. Installed once by the window's lifecycle.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  virtual void OnShow() = 0;
  virtual void OnActivate() = 0;
  // A close was requested (close box, Alt+F4, Escape, the tray's exit item, the system or
  // the exit command): true lets the window close.
  virtual bool OnCloseQuery() = 0;
  // The window closed; the application ends with it.
  virtual void OnClosed() = 0;
  // A menu item was chosen. `index` counts the items of its menu (header) from 0.
  virtual void OnMenuItem(MenuKind menu, int header, int index) = 0;
  // The user clicked the tray icon's balloon tip.
  virtual void OnBalloonClicked() {}
};

// Balloon tip icons.
enum class BalloonIcon { kNone, kInfo, kWarning, kError };

class WindowHost {
 public:
  virtual ~WindowHost() = default;

  virtual void SetEvents(WindowEvents* events) = 0;

  // Geometry in screen pixels. The outer rectangle includes the frame; the client rectangle
  // is the area inside it (the movie's panel plus a menu bar).
  virtual Rect Outer() const = 0;
  virtual Rect Client() const = 0;
  virtual void MoveTo(int left, int top) = 0;
  virtual void SetOuterSize(int width, int height) = 0;
  virtual void SetClientSize(int width, int height) = 0;

  virtual bool Visible() const = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual bool Minimized() const = 0;
  virtual bool Maximized() const = 0;
  virtual void Minimize() = 0;
  virtual void Maximize() = 0;
  virtual void Restore() = 0;

  virtual std::string Caption() const = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual bool Topmost() const = 0;
  virtual void SetTopmost(bool topmost) = 0;
  // 0 (invisible) to 255 (opaque).
  virtual int Opacity() const = 0;
  virtual void SetOpacity(int opacity) = 0;

  // Status bars along the bottom edge, oldest first.
  virtual std::vector<std::string> StatusBars() const = 0;
  virtual void SetStatusBars(const std::vector<std::string>& texts) = 0;

  // The title bar. Taking it away or giving it back leaves the outer geometry to the caller.
  virtual bool CaptionBar() const = 0;
  virtual void SetCaptionBar(bool shown) = 0;

  // Colour-key transparency: pixels of `color` (0x00BBGGRR) become see-through.
  virtual void SetColorKey(bool on, uint32_t color) = 0;
  // The window's shape: the union of `rects` (window coordinates); `on` false: rectangular again.
  virtual void SetShape(bool on, const std::vector<Rect>& rects) = 0;
  // The movie at its own pixel size, centred (true), or filling its panel (false); fits it again.
  virtual void SetMovieAtOwnSize(bool ownSize) = 0;
  // Flashes the taskbar entry once.
  virtual void Alert() = 0;

  // The tray icon.
  virtual bool TrayIconShown() const = 0;
  virtual void SetTrayIcon(bool shown, const std::string& tip) = 0;
  // Minimising hides the window from the taskbar, leaving the tray icon.
  virtual void SetMinimizeToTray(bool on) = 0;
  // A balloon tip at the tray icon for `ms` milliseconds; false when there is no icon to show it at.
  virtual bool ShowBalloon(const std::string& title, const std::string& text, BalloonIcon icon, int ms) = 0;

  // Rebuilds the menus the window shows. The first time the menu bar gets a header the window
  // grows by the bar's height, so that the movie keeps its size.
  virtual void SetMenus(const MenuSet& menus) = 0;
  // Shows the context menu at the mouse cursor.
  virtual void PopUpContextMenu() = 0;

  // Requests a close; WindowEvents::OnCloseQuery decides.
  virtual void RequestClose() = 0;
};

}  // namespace lf::services
