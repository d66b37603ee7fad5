/*
 * Carries window, menu, tray and desktop requests from the services layer onto a Qt main window
 * and the primary screen. QtWindowHost converts Qt geometry to services rects and rebuilds the
 * menu bar, context menu and tray menu from caption lists. Each chosen menu item is routed to the
 * events object as its menu kind, header and index. Moving the window wholly left of the screen
 * hides it, falling back to minimising when the window manager keeps it on screen, and the next
 * move into view restores it. QtDesktop answers screen, work-area and cursor requests.
 */
#include "shell/qt_window_host.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace lf::shell {

namespace {

// Uses QRect's width and height rather than its right and bottom, so a rect at 0,0 of 100x50 maps
// to 0,0,100,50.
services::Rect ToRect(const QRect& r) { return {r.left(), r.top(), r.width(), r.height()}; }

// The movie's captions are shown as written: a single "&" is a hotkey mark to Qt too.
QString MenuText(const std::string& caption) { return QString::fromStdString(caption); }

}  // namespace

QtWindowHost::QtWindowHost(QMainWindow* window) : window_(window) {}

QtWindowHost::~QtWindowHost() = default;

// Outer includes the frame added by the window manager; Client below is the inner geometry without
// it.
services::Rect QtWindowHost::Outer() const { return ToRect(window_->frameGeometry()); }

services::Rect QtWindowHost::Client() const { return ToRect(window_->geometry()); }

void QtWindowHost::MoveTo(int left, int top) {
  window_->move(left, top);
  // Off screen means the frame's right edge is at or left of x 0, e.g. left -800 with an 800-wide
  // frame.
  const bool offScreen = left + window_->frameGeometry().width() <= 0;
  // A window minimised by the timer below is shown again on the first move back into view and
  // moved once more so it lands at the requested position.
  if (hiddenByMinimizing_ && !offScreen) {
    hiddenByMinimizing_ = false;
    window_->showNormal();
    window_->move(left, top);
  }
  if (!offScreen) return;
  // Some window managers keep windows on the screen: hide such a window by minimising it.
  QTimer::singleShot(200, window_, [this, left] {
    if (window_ && window_->isVisible() && window_->frameGeometry().left() != left && !window_->isMinimized()) {
      hiddenByMinimizing_ = true;
      window_->showMinimized();
    }
  });
}

void QtWindowHost::SetOuterSize(int width, int height) {
  // The frame size is the outer size minus the inner size, so an outer 820x640 request with a
  // 20x40 frame gives an 800x600 client; neither side drops below 1.
  const QSize frame = window_->frameGeometry().size() - window_->geometry().size();
  window_->resize(std::max(1, width - frame.width()), std::max(1, height - frame.height()));
}

// The requested size is the inner size directly, with each side at least 1.
void QtWindowHost::SetClientSize(int width, int height) { window_->resize(std::max(1, width), std::max(1, height)); }

bool QtWindowHost::Visible() const { return window_->isVisible(); }
void QtWindowHost::Show() { window_->show(); }
void QtWindowHost::Hide() { window_->hide(); }
bool QtWindowHost::Minimized() const { return window_->isMinimized(); }
bool QtWindowHost::Maximized() const { return window_->isMaximized(); }
void QtWindowHost::Minimize() { window_->showMinimized(); }
void QtWindowHost::Maximize() { window_->showMaximized(); }
void QtWindowHost::Restore() { window_->showNormal(); }

std::string QtWindowHost::Caption() const { return window_->windowTitle().toStdString(); }

void QtWindowHost::SetCaption(const std::string& caption) { window_->setWindowTitle(QString::fromStdString(caption)); }

bool QtWindowHost::Topmost() const { return window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

void QtWindowHost::SetTopmost(bool topmost) {
  // Setting an unchanged flag is skipped, because changing window flags hides the window.
  if (topmost == Topmost()) return;
  const bool visible = window_->isVisible();
  window_->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
  if (visible) window_->show();  // changing the flags hides the window
}

void QtWindowHost::SetOpacity(int opacity) {
  // Opacity runs from 0 to 255, with out-of-range values clamped, and maps to Qt's 0.0 to 1.0,
  // e.g. 128 gives about 0.5.
  opacity_ = std::clamp(opacity, 0, 255);
  window_->setWindowOpacity(opacity_ / 255.0);
}

void QtWindowHost::SetStatusBars(const std::vector<std::string>& texts) {
  statusBars_ = texts;
  QStatusBar* bar = window_->statusBar();
  // Labels are removed from the bar before deletion; deleteLater defers their destruction to the
  // event loop.
  for (QLabel* label : bar->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
    bar->removeWidget(label);
    label->deleteLater();
  }
  // Each text gets its own label with equal stretch; an empty list hides the bar.
  for (const std::string& text : texts) bar->addWidget(new QLabel(QString::fromStdString(text)), 1);
  bar->setVisible(!texts.empty());
}

bool QtWindowHost::TrayIconShown() const { return tray_ && tray_->isVisible(); }

void QtWindowHost::SetTrayIcon(bool shown, const std::string& tip) {
  // The tray icon is created on the first request to show it, and a request to hide it before then
  // does nothing.
  if (!tray_) {
    if (!shown) return;
    tray_ = new QSystemTrayIcon(window_->windowIcon(), window_);
    // A tray menu already built by SetMenus is attached as the icon is created.
    if (trayMenu_) tray_->setContextMenu(trayMenu_.get());
  }
  tray_->setToolTip(QString::fromStdString(tip));
  // The icon stays hidden where the desktop has no system tray, even when showing is requested.
  tray_->setVisible(shown && QSystemTrayIcon::isSystemTrayAvailable());
}

// A "-" item becomes a separator but still uses up its index, so indices match positions in the
// list, e.g. {"Open", "-", "Quit"} reports Quit as 2.
void QtWindowHost::FillMenu(QMenu* menu, const std::vector<std::string>& items, services::MenuKind kind, int header) {
  menu->clear();
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i] == "-") {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(MenuText(items[i]));
    const int index = static_cast<int>(i);
    // The window is the connection context, so the slot goes away with it; events_ is checked when
    // the item fires, so it may be set after the menus are built.
    QObject::connect(action, &QAction::triggered, window_, [this, kind, header, index] {
      if (events_) events_->OnMenuItem(kind, header, index);
    });
  }
}

void QtWindowHost::ApplyMenuStyle(const services::MenuSet& menus) {
  // Without the XP style flag, the menus keep whatever style sheet they already had.
  if (!menus.xpStyle) return;
  const QString highlight = menus.gradient
                                ? "qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #c1d2ee, stop:1 #e8eefa)"
                                : "#c1d2ee";
  const QString sheet = "QMenu { background: #f9f8f7; border: 1px solid #8a867a; }"
                        "QMenu::item { padding: 3px 24px; }"
                        "QMenu::item:selected { background: " + highlight + "; border: 1px solid #316ac5; color: black; }"
                        "QMenu::separator { height: 1px; background: #c5c2b8; margin: 3px 4px; }"
                        "QMenuBar::item:selected { background: " + highlight + "; border: 1px solid #316ac5; }";
  window_->menuBar()->setStyleSheet(sheet);
  if (contextMenu_) contextMenu_->setStyleSheet(sheet);
  if (trayMenu_) trayMenu_->setStyleSheet(sheet);
}

void QtWindowHost::SetMenus(const services::MenuSet& menus) {
  QMenuBar* bar = window_->menuBar();
  bar->setNativeMenuBar(false);
  // The window grows only the first time a non-empty bar appears; the central widget's size is
  // taken before the bar is rebuilt.
  const bool firstHeader = !menuBarGrown_ && !menus.menuBar.empty();
  const QSize panel = window_->centralWidget() ? window_->centralWidget()->size() : QSize();
  bar->clear();
  for (size_t h = 0; h < menus.menuBar.size(); ++h) {
    QMenu* menu = bar->addMenu(MenuText(menus.menuBar[h].caption));
    FillMenu(menu, menus.menuBar[h].items, services::MenuKind::kMenuBar, static_cast<int>(h));
  }
  bar->setVisible(!menus.menuBar.empty());
  if (firstHeader) {
    // The bar takes its height from the client area: grow the window so the movie keeps its size.
    menuBarGrown_ = true;
    // Adding the bar's height to the panel's height keeps the movie area unchanged, e.g. a
    // 400-high panel and a 22-high bar give a 422-high window.
    window_->resize(window_->width(), panel.height() + bar->sizeHint().height());
  }
  // The context and tray menus are created once and refilled on every call, so the tray icon keeps
  // pointing at the same menu object.
  if (!contextMenu_) contextMenu_ = std::make_unique<QMenu>();
  FillMenu(contextMenu_.get(), menus.contextMenu, services::MenuKind::kContextMenu, 0);
  if (!trayMenu_) {
    trayMenu_ = std::make_unique<QMenu>();
    // Attached here only if the icon already exists; otherwise SetTrayIcon attaches the menu when
    // it creates the icon.
    if (tray_) tray_->setContextMenu(trayMenu_.get());
  }
  FillMenu(trayMenu_.get(), menus.trayMenu, services::MenuKind::kTrayMenu, 0);
  ApplyMenuStyle(menus);
}

void QtWindowHost::PopUpContextMenu() {
  // A menu with no items does not pop up at all.
  if (contextMenu_ && !contextMenu_->isEmpty()) contextMenu_->popup(QCursor::pos());
}

void QtWindowHost::RequestClose() {
  // Queued: the close must not run inside the caller's own event (a command, a key press).
  QMetaObject::invokeMethod(window_, [w = window_] { if (w) w->close(); }, Qt::QueuedConnection);
}

// Without a primary screen, Screen and WorkArea both return a default rect.
services::Rect QtDesktop::Screen() const {
  QScreen* screen = QApplication::primaryScreen();
  return screen ? ToRect(screen->geometry()) : services::Rect{};
}

services::Rect QtDesktop::WorkArea() const {
  QScreen* screen = QApplication::primaryScreen();
  return screen ? ToRect(screen->availableGeometry()) : services::Rect{};
}

services::Point QtDesktop::Cursor() const {
  const QPoint p = QCursor::pos();
  return {p.x(), p.y()};
}

// Moves the real pointer in global screen coordinates.
void QtDesktop::SetCursor(services::Point position) { QCursor::setPos(position.x, position.y); }

}  // namespace lf::shell
