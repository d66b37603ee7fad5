#include "app/qt_window_host.h"

#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <utility>

#include "app/qt_x11.h"

namespace lf::app {

namespace {

services::Rect ToRect(const QRect& r) { return {r.left(), r.top(), r.width(), r.height()}; }

// The movie's captions are shown as written: a single "&" is a hotkey mark to Qt too.
QString MenuText(const std::string& caption) { return QString::fromStdString(caption); }

}  // namespace

QSize LargestScreenSize() {
  QSize largest;
  for (const QScreen* screen : QGuiApplication::screens()) largest = largest.expandedTo(screen->geometry().size());
  return largest;
}

QSize HeldToLargestScreen(QSize size) {
  const QSize largest = LargestScreenSize();
  return largest.isEmpty() ? size : size.boundedTo(largest);
}

QtWindowHost::QtWindowHost(QMainWindow* window) : window_(window) {}

QtWindowHost::~QtWindowHost() = default;

// The toolkit's account of the frame misses a frame that goes or comes without the window moving
// (the title bar taken away or given back): from then on the window manager is asked, until the
// toolkit's account agrees with it again.
QRect QtWindowHost::FrameGeometry() const {
  if (!frameChangedInPlace_) return window_->frameGeometry();
  const std::optional<QMargins> frame = X11FrameExtents(window_);
  if (!frame) return window_->frameGeometry();
  const QRect outer = window_->geometry().marginsAdded(*frame);
  if (outer == window_->frameGeometry()) frameChangedInPlace_ = false;
  return outer;
}

services::Rect QtWindowHost::Outer() const {
  services::Rect outer = ToRect(FrameGeometry());
  if (offScreenAt_) {
    // Where the movie put it, also when the window manager keeps it on the screen.
    outer.left = offScreenAt_->x();
    outer.top = offScreenAt_->y();
  }
  return outer;
}

services::Rect QtWindowHost::Client() const { return ToRect(window_->geometry()); }

void QtWindowHost::MoveTo(int left, int top) {
  const bool offScreen = left + window_->frameGeometry().width() <= 0;
  offScreenAt_.reset();
  if (offScreen) offScreenAt_ = QPoint(left, top);
  if (hiddenByMinimizing_) {
    if (offScreen) return;  // stays minimised
    SetHiddenByMinimizing(false);
    window_->showNormal();
  }
  window_->move(left, top);
  FlushDisplay();  // seen at once, also inside a command that holds the event loop
  if (!offScreen) return;
  // Some window managers keep windows on the screen: hide such a window by minimising it.
  QTimer::singleShot(200, window_, [this, left] {
    if (window_ && offScreenAt_ && window_->isVisible() && window_->frameGeometry().left() != left &&
        !window_->isMinimized()) {
      SetHiddenByMinimizing(true);
      window_->showMinimized();
    }
  });
}

void QtWindowHost::SetHiddenByMinimizing(bool hidden) {
  hiddenByMinimizing_ = hidden;
  // Off the screen the movie plays on; minimised in its stead it must too.
  if (hiddenOffScreen_) hiddenOffScreen_(hidden);
}

bool QtWindowHost::SizeFixed() const { return window_->minimumSize() == window_->maximumSize(); }

void QtWindowHost::ResizeClient(QSize size) {
  size = HeldToLargestScreen(size.expandedTo(QSize(1, 1)));
  if (SizeFixed()) {
    window_->setFixedSize(size);
  } else {
    window_->resize(size);
  }
}

void QtWindowHost::SetOuterSize(int width, int height) {
  const QSize frame = FrameGeometry().size() - window_->geometry().size();
  ResizeClient(QSize(width - frame.width(), height - frame.height()));
}

void QtWindowHost::SetClientSize(int width, int height) { ResizeClient(QSize(width, height)); }

bool QtWindowHost::Visible() const { return window_->isVisible(); }
void QtWindowHost::Show() { window_->show(); }
void QtWindowHost::Hide() { window_->hide(); }
bool QtWindowHost::Minimized() const { return window_->isMinimized(); }
bool QtWindowHost::Maximized() const { return window_->isMaximized(); }
void QtWindowHost::Minimize() { window_->showMinimized(); }
void QtWindowHost::Maximize() {
  if (SizeFixed() && !fixedBeforeMaximize_) {
    fixedBeforeMaximize_ = window_->size();
    window_->setMinimumSize(0, 0);
    window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
  window_->showMaximized();
}

void QtWindowHost::Restore() {
  window_->showNormal();
  if (fixedBeforeMaximize_) window_->setFixedSize(*fixedBeforeMaximize_);
  fixedBeforeMaximize_.reset();
}

std::string QtWindowHost::Caption() const { return window_->windowTitle().toStdString(); }

void QtWindowHost::SetCaption(const std::string& caption) { window_->setWindowTitle(QString::fromStdString(caption)); }

bool QtWindowHost::Topmost() const { return window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

// Changes a window flag in place: QWidget::setWindowFlags would hide and re-create the window,
// taking it off the desktop for a moment.
void QtWindowHost::SetFlag(Qt::WindowType flag, bool on) {
  Qt::WindowFlags flags = window_->windowFlags();
  flags.setFlag(flag, on);
  window_->overrideWindowFlags(flags);
  if (QWindow* handle = window_->windowHandle()) handle->setFlags(flags);
}

void QtWindowHost::SetTopmost(bool topmost) { SetFlag(Qt::WindowStaysOnTopHint, topmost); }

void QtWindowHost::SetOpacity(int opacity) {
  opacity_ = std::clamp(opacity, 0, 255);
  window_->setWindowOpacity(opacity_ / 255.0);
}

// The bars belong to the panel, not to the window: the window and the panel keep their sizes and
// the bars take their height from the player's area.
void QtWindowHost::SetStatusBars(const std::vector<std::string>& texts) {
  statusBars_ = texts;
  QWidget* panel = window_->centralWidget();
  if (!panel) return;
  while (bars_.size() > texts.size()) {
    if (bars_.back()) bars_.back()->deleteLater();
    bars_.pop_back();
  }
  while (bars_.size() < texts.size()) {
    auto* bar = new QStatusBar(panel);
    bar->setObjectName("StatusBar");
    bar->setSizeGripEnabled(false);
    bar->setAutoFillBackground(true);
    bar->addWidget(new QLabel(bar), 1);
    bar->show();
    bars_.emplace_back(bar);
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    if (auto* label = bars_[i] ? bars_[i]->findChild<QLabel*>() : nullptr)
      label->setText(QString::fromStdString(texts[i]));
  }
  if (panelChanged_) panelChanged_();
}

QRect QtWindowHost::PlaceStatusBars(const QRect& panel) const {
  int bottom = panel.bottom() + 1;
  for (const QPointer<QStatusBar>& bar : bars_) {
    if (!bar) continue;
    const int height = bar->sizeHint().height();
    bottom -= height;
    bar->setGeometry(panel.left(), bottom, panel.width(), height);
  }
  return QRect(panel.left(), panel.top(), panel.width(), std::max(0, bottom - panel.top()));
}

bool QtWindowHost::TrayIconShown() const { return tray_ && tray_->isVisible(); }

void QtWindowHost::CreateTrayIcon() {
  tray_ = new QSystemTrayIcon(window_->windowIcon(), window_);
  if (trayMenu_) tray_->setContextMenu(trayMenu_.get());
  QObject::connect(tray_, &QSystemTrayIcon::messageClicked, window_, [this] {
    if (events_) events_->OnBalloonClicked();
  });
  QObject::connect(tray_, &QSystemTrayIcon::activated, window_, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason != QSystemTrayIcon::Trigger || !inTray_) return;
    window_->showNormal();  // back from the tray
    window_->activateWindow();
  });
}

void QtWindowHost::SetTrayIcon(bool shown, const std::string& tip) {
  if (!tray_) {
    if (!shown) return;
    CreateTrayIcon();
  }
  tray_->setToolTip(QString::fromStdString(tip));
  tray_->setVisible(shown);
  if (shown && !QSystemTrayIcon::isSystemTrayAvailable()) WaitForTrayHost();
}

// A panel that starts after the player (or restarts) gets the icon once it offers its tray.
void QtWindowHost::WaitForTrayHost() {
  auto* timer = new QTimer(window_);
  QObject::connect(timer, &QTimer::timeout, window_, [this, timer] {
    if (!tray_ || !tray_->isVisible()) return timer->deleteLater();
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    tray_->hide();
    tray_->show();
    if (pendingBalloon_) std::exchange(pendingBalloon_, nullptr)();
    timer->deleteLater();
  });
  timer->start(500);
}

bool QtWindowHost::ShowBalloon(const std::string& title, const std::string& text, services::BalloonIcon icon, int ms) {
  if (!TrayIconShown()) return false;
  static constexpr QSystemTrayIcon::MessageIcon kIcons[] = {QSystemTrayIcon::NoIcon, QSystemTrayIcon::Information,
                                                            QSystemTrayIcon::Warning, QSystemTrayIcon::Critical};
  const QString qtitle = QString::fromStdString(title), qtext = QString::fromStdString(text);
  const QSystemTrayIcon::MessageIcon qicon = kIcons[static_cast<int>(icon)];
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    // The icon is waiting for a tray host: the balloon comes with it.
    pendingBalloon_ = [this, qtitle, qtext, qicon, ms] { tray_->showMessage(qtitle, qtext, qicon, ms); };
    return true;
  }
  tray_->showMessage(qtitle, qtext, qicon, ms);
  return true;
}

// A window minimised to the tray stays minimised and only leaves the taskbar: a hidden window's
// page would stop its frames, and the movie would stop playing.
void QtWindowHost::OnMinimizedChanged(bool minimized) {
  const bool toTray = minimized && minimizeToTray_ && TrayIconShown();
  if (toTray == inTray_) return;
  inTray_ = toTray;
  X11SetSkipTaskbar(window_, toTray);
}

bool QtWindowHost::CaptionBar() const { return !window_->windowFlags().testFlag(Qt::FramelessWindowHint); }

void QtWindowHost::SetCaptionBar(bool shown) {
  if (shown == CaptionBar()) return;
  SetFlag(Qt::FramelessWindowHint, !shown);
  frameChangedInPlace_ = true;
  WaitForFrame(shown);
}

// The window manager takes the frame away or gives it back a moment after the flag changes:
// sizes read or set before that would count the frame the window no longer has. The window
// manager runs on its own, so a short sleep between looks lets no other event in. It answers
// within milliseconds; the bound stays well under the second after which a video that starts
// meanwhile gives up on a blocked main thread.
void QtWindowHost::WaitForFrame(bool framed) {
  if (!window_->isVisible() || window_->isMinimized()) return;
  constexpr int kFrameWaitMs = 500;
  const QDeadlineTimer deadline(kFrameWaitMs);
  FlushDisplay();
  while (!deadline.hasExpired()) {
    const std::optional<QMargins> frame = X11FrameExtents(window_);
    if (!frame) return;  // no window manager tells of a frame
    if (frame->isNull() != framed) break;
    QThread::msleep(5);
  }
  // The window manager keeps the frame's corner in place and moves the client: the toolkit
  // learns the new place with the next events, and would move the window back to the old one
  // with a resize before that.
  const std::optional<QRect> client = X11ClientGeometry(window_);
  if (client && *client != window_->geometry()) window_->setGeometry(*client);
}

// Colour-key transparency has no X11 counterpart: the window becomes translucent where nothing is
// drawn, which a compositor shows as see-through; without one it stays opaque.
void QtWindowHost::SetColorKey(bool on, uint32_t) {
  window_->setAttribute(Qt::WA_TranslucentBackground, on);
  if (QWidget* panel = window_->centralWidget()) panel->setAutoFillBackground(!on);
}

void QtWindowHost::SetShape(bool on, const std::vector<services::Rect>& rects) { ShapeWindow(window_, on, rects); }

void QtWindowHost::SetMovieAtOwnSize(bool ownSize) {
  if (movieLayout_) movieLayout_(ownSize);
}

void QtWindowHost::Alert() { QApplication::alert(window_, 500); }

void QtWindowHost::FillMenu(QMenu* menu, const std::vector<std::string>& items, services::MenuKind kind, int header) {
  menu->clear();
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i] == "-") {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(MenuText(items[i]));
    const int index = static_cast<int>(i);
    QObject::connect(action, &QAction::triggered, window_, [this, kind, header, index] {
      if (events_) events_->OnMenuItem(kind, header, index);
    });
  }
}

void QtWindowHost::ApplyMenuStyle(const services::MenuSet& menus) {
  if (!menus.xpStyle) return;
  const QString highlight =
      menus.gradient ? "qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #c1d2ee, stop:1 #e8eefa)" : "#c1d2ee";
  const QString sheet =
      "QMenu { background: #f9f8f7; border: 1px solid #8a867a; }"
      "QMenu::item { padding: 3px 24px; }"
      "QMenu::item:selected { background: " +
      highlight +
      "; border: 1px solid #316ac5; color: black; }"
      "QMenu::separator { height: 1px; background: #c5c2b8; margin: 3px 4px; }"
      "QMenuBar::item:selected { background: " +
      highlight + "; border: 1px solid #316ac5; }";
  window_->menuBar()->setStyleSheet(sheet);
  if (contextMenu_) contextMenu_->setStyleSheet(sheet);
  if (trayMenu_) trayMenu_->setStyleSheet(sheet);
}

// The first bar takes its height from the client area: the window grows by what the panel lost,
// so that the movie keeps its size. Also a window the user cannot resize (BT1) grows.
void QtWindowHost::GrowByMenuBar(QSize panelBefore) {
  QWidget* panel = window_->centralWidget();
  if (!panel) return;
  if (QLayout* layout = window_->layout()) layout->activate();  // the panel's height with the bar shown
  ResizeClient(QSize(window_->width(), window_->height() + panelBefore.height() - panel->height()));
}

void QtWindowHost::SetMenus(const services::MenuSet& menus) {
  QMenuBar* bar = window_->menuBar();
  bar->setNativeMenuBar(false);
  const bool firstHeader = !menuBarGrown_ && !menus.menuBar.empty();
  const QSize panel = window_->centralWidget() ? window_->centralWidget()->size() : QSize();
  bar->clear();
  for (size_t h = 0; h < menus.menuBar.size(); ++h) {
    QMenu* menu = bar->addMenu(MenuText(menus.menuBar[h].caption));
    FillMenu(menu, menus.menuBar[h].items, services::MenuKind::kMenuBar, static_cast<int>(h));
  }
  bar->setVisible(!menus.menuBar.empty());
  if (firstHeader) {
    menuBarGrown_ = true;
    GrowByMenuBar(panel);
  }
  if (!contextMenu_) contextMenu_ = std::make_unique<QMenu>();
  FillMenu(contextMenu_.get(), menus.contextMenu, services::MenuKind::kContextMenu, 0);
  if (!trayMenu_) {
    trayMenu_ = std::make_unique<QMenu>();
    if (tray_) tray_->setContextMenu(trayMenu_.get());
  }
  FillMenu(trayMenu_.get(), menus.trayMenu, services::MenuKind::kTrayMenu, 0);
  ApplyMenuStyle(menus);
}

QMenu* QtWindowHost::MenuShown(services::MenuKind kind, int header) const {
  switch (kind) {
    case services::MenuKind::kMenuBar: {
      const QList<QAction*> headers = window_->menuBar()->actions();
      return header >= 0 && header < headers.size() ? headers[header]->menu() : nullptr;
    }
    case services::MenuKind::kContextMenu: return contextMenu_.get();
    case services::MenuKind::kTrayMenu: return trayMenu_.get();
  }
  return nullptr;
}

void QtWindowHost::PopUpContextMenu() {
  if (contextMenu_ && !contextMenu_->isEmpty()) contextMenu_->popup(QCursor::pos());
}

void QtWindowHost::RequestClose() {
  // Queued: the close must not run inside the caller's own event (a command, a key press).
  QMetaObject::invokeMethod(
      window_,
      [w = window_] {
        if (w) w->close();
      },
      Qt::QueuedConnection);
}

}  // namespace lf::app
