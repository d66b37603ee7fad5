/*
 * Builds the projector's main window: a panel holding the Ruffle player widget, the command
 * families wired to the player and services (or to the console's watchers when a console is
 * attached), and the Qt event hooks. OnWindowCreated then copies the packed movie to a temporary
 * file, reads its stage size, decodes and applies the settings record, loads the movie and deletes
 * the copy. ShowAsConfigured places and shows the window. Resize, show, activation and close
 * events feed the families' lifecycle, and both closeEvent and EndNow mark the host as ending and
 * quit the application.
 */
#include "app/qt_main_window.h"

#include "app/qt_startup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "activex/desktop_open.h"
#include "activex/qt_controls.h"
#include "app/qt_input_filter.h"
#include "browser/qt_web_browser.h"
#include "display/qt_tips_dialog.h"
#include "display/qt_x11_display.h"
#include "media/qt_media_backend.h"
#include "platform/own_executable.h"
#include "platform/private_folder.h"
#include "platform/trace_log.h"
#include "platform/user_folders.h"
#include "player/qt_ruffle_player.h"
#include "projector/predefined_variables.h"
#include "projector/resources.h"
#include "projector/settings_record.h"
#include "projector/temp_movie.h"
#include "services/qt_run_soon.h"
#include "swf/header_reader.h"
#include "system/text/qt_printer.h"

namespace lf::app {

namespace {
// The window's size before any settings apply, given to resize at the end of the constructor.
constexpr int kDesignWidth = 640;
constexpr int kDesignHeight = 420;

// Line n of the record was applied (it existed and decoding reached it).
bool Applied(const projector::WindowSettings& s, int line) { return s.linesApplied > line; }

QColor ToQColor(projector::ColorRef c) {
  // The color is rebuilt from the red, green and blue parts of the settings' color value.
  return QColor(projector::RedOf(c), projector::GreenOf(c), projector::BlueOf(c));
}
}  // namespace

std::string FolderUrl(const std::string& folder) {
  std::string url = QUrl::fromLocalFile(QString::fromStdString(folder)).toString(QUrl::FullyEncoded).toStdString();
  if (url.empty() || url.back() != '/') url += '/';
  return url;
}

MainWindow::MainWindow(const QString& runtimeDir, WindowConsole* console)
    : console_(console), dialogs_(this), windowHost_(this), screen_(display::MakeX11ScreenGrabber()) {
  setObjectName("MainWindow");
  playerPanel_ = new QWidget(this);
  playerPanel_->setObjectName("PlayerPanel");
  playerPanel_->setAutoFillBackground(true);
  setCentralWidget(playerPanel_);
  flash_ = new player::RufflePlayer(playerPanel_, runtimeDir);
  flash_->Widget()->setObjectName("Player");
  views_.SetMovieWidget(flash_->Widget());
  flash_->SetTraceSink([](const std::string& line) { platform::TraceLine(line); });
  // With a console, the wiring gets the console's watcher player and services instead of the real
  // ones, so every command runs through the watchers from the start.
  wiring_ = std::make_unique<families::BridgeWiring>(console_ ? console_->CommandPlayer(*flash_) : *flash_, host_,
                                                     console_ ? console_->CommandServices(services_) : services_,
                                                     [] { return projector::ReadSettingsRecord(); });
  Families().System().SetSession(system::MakeDesktopSession());
  Families().Text().SetPrinter(std::make_unique<system::text::QtPrinter>(this));
  Families().Http().SetUrlOpener(
      [](const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); });
  Families().Display().SetDisplayModes(display::MakeXRandrDisplayModes());
  Families().Display().SetTipsDialog(display::MakeQtTipsDialog(this));
  Families().Display().SetJoystickInput(display::MakeXTestInput());
  Families().Media().SetBackend(media::MakeQtMediaBackend(views_));
  Families().Browser().SetBackend(browser::MakeQtBrowserBackend(views_));
  Families().ActiveX().SetFactory(activex::MakeQtControlFactory(views_));
  Families().ActiveX().SetDocumentOpener(activex::OpenWithDesktop);
  // The console is told only after every backend above is set, so it sees the finished families.
  if (console_) console_->FamiliesBuilt(Families());
  // The bridge answers through the wiring; the window times each command for the trace log.
  flash_->SetFSCommandHandler(
      [this](const std::string& command, const std::string& args) { OnCommand(command, args); });
  // When the movie asks for its own size, noScale changes and the player is laid out again at
  // once.
  windowHost_.SetMovieLayout([this](bool ownSize) {
    settings_.noScale = ownSize;
    LayoutPlayer();
  });
  windowHost_.SetPanelChanged([this] { LayoutPlayer(); });
  // While the window is hidden off screen, the player is told to keep playing.
  windowHost_.SetHiddenOffScreen([this](bool hidden) { flash_->SetPlaysWhileHidden(hidden); });
  playerPanel_->installEventFilter(this);
  // The desktop session is ending: no close rule may hold the window.
  connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { Families().Lifecycle().ForceEnd(); });
  setAcceptDrops(true);
  // Installed on the application so that it sees events bound for every widget; the filter's
  // parent is this window, so it is deleted with the window.
  qApp->installEventFilter(new QtInputFilter(Families().Input(), this, flash_->Widget()));
  resize(kDesignWidth, kDesignHeight);
}

MainWindow::~MainWindow() = default;

void MainWindow::OnCommand(const std::string& command, const std::string& args) {
  // CommandStarts comes before the bridge call and CommandRan after it, letting the console count
  // commands still running.
  if (console_) console_->CommandStarts();
  QElapsedTimer timer;
  timer.start();
  wiring_->Bridge().OnCommand(command, args);
  char took[32];
  // Nanoseconds are divided by 1e6 for milliseconds to three decimals: 1234567 ns prints as
  // "1.235".
  std::snprintf(took, sizeof took, "%.3f", static_cast<double>(timer.nsecsElapsed()) / 1e6);
  platform::TraceLine("[player] answered " + command + " in " + took + " ms");
  if (console_) console_->CommandRan(command);
}

void MainWindow::ShowSetupError(const std::string& message) {
  platform::TraceLine("[player] set-up stopped: " + message);
  ShowStartupError(this, message);
}

void MainWindow::OnWindowCreated() {
  setWindowIcon(QApplication::windowIcon());
  // Any exit handler left on the bridge is cleared before the new movie is set up.
  CommandBridge().ClearExitHandler();
  // Reset first, so that a failure below leaves default settings and not an earlier window's.
  settings_ = projector::WindowSettings();
  std::string moviePath;
  try {
    moviePath = WriteTemporaryMovie();
    ReadMovieSize(moviePath);
    settings_ = projector::DecodeWindowSettings(projector::ReadSettingsRecord());
    ApplySettings(settings_);
    // Settings decoded before the error are already applied; the error then stops the set-up and
    // names the line it reached.
    if (!settings_.ok())
      throw std::runtime_error("Settings line " + std::to_string(settings_.linesApplied) + ": " + settings_.error);
  } catch (const std::exception& e) {
    // The window opens without the movie; the copy is not left behind.
    if (!moviePath.empty()) std::remove(moviePath.c_str());
    // A ResourceError means the movie or settings could not be read from the projector file, so
    // the user is told to pack it again.
    const bool damaged = dynamic_cast<const projector::ResourceError*>(&e) != nullptr;
    ShowSetupError(damaged ? "This projector is incomplete or damaged: pack it again. (" + std::string(e.what()) + ")"
                           : e.what());
    return;
  }
  std::string failure;
  try {
    // A movie that fails to load still gets the variables and base below; the error box is shown
    // only at the end.
    flash_->SetMovie(moviePath);
  } catch (const std::exception& e) {
    failure = e.what();
  }
  SetPredefinedVariables();
  flash_->SetBase(FolderUrl(platform::CurrentFolder()));
  // The temporary copy is removed once SetMovie has returned, whether or not it succeeded.
  std::remove(moviePath.c_str());
  if (!failure.empty()) ShowSetupError(failure);
}

std::string MainWindow::WriteTemporaryMovie() {
  const std::string movie = projector::LoadResource(platform::ProjectorFile(), projector::kMovieResource);
  const std::string folder = platform::PrivateTempFolder();
  tempMovieName_ = projector::CreateTempMovie(folder, movie);
  // CreateTempMovie gives the file name only; the full path joins it to the private temp folder.
  return folder + "/" + tempMovieName_;
}

void MainWindow::ReadMovieSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The whole file is read; if it cannot be opened, the bytes are empty and the header read below
  // fails.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  swf::SwfHeader header;
  std::string error;
  if (swf::ReadSwfHeader(bytes, &header, &error)) {
    // The width and height are held to QWIDGETSIZE_MAX before the int cast, so a huge header value
    // cannot overflow int.
    movieWidth_ = static_cast<int>(std::min<uint32_t>(header.width, QWIDGETSIZE_MAX));
    movieHeight_ = static_cast<int>(std::min<uint32_t>(header.height, QWIDGETSIZE_MAX));
    LimitStageToScreens();
  } else {
    // Zero marks an unknown size; ApplySettings and LayoutPlayer check movieWidth_ > 0 before
    // using it.
    movieWidth_ = movieHeight_ = 0;
    platform::TraceLine("[player] movie size unknown: " + error);
  }
}

// The window and the player get at most the largest screen's size (HeldToLargestScreen); the
// movie is scaled into it.
void MainWindow::LimitStageToScreens() {
  const QSize held = HeldToLargestScreen(QSize(movieWidth_, movieHeight_));
  // A stage that already fits every limit is kept as it is, with nothing traced.
  if (held == QSize(movieWidth_, movieHeight_)) return;
  const QSize largest = LargestScreenSize();
  platform::TraceLine("[player] the movie's stage, " + std::to_string(movieWidth_) + "x" +
                      std::to_string(movieHeight_) + ", is larger than the largest screen, " +
                      std::to_string(largest.width()) + "x" + std::to_string(largest.height()) + ": played at " +
                      std::to_string(held.width()) + "x" + std::to_string(held.height()));
  movieWidth_ = held.width();
  movieHeight_ = held.height();
}

void MainWindow::ApplySettings(const projector::WindowSettings& s) {
  Qt::WindowFlags flags = Qt::Window;
  if (Applied(s, 0) && s.transparentBackground) {
    setAttribute(Qt::WA_TranslucentBackground);
    flash_->SetWMode("transparent");
  }
  if (s.border) {
    switch (*s.border) {
      // Border 3 gives a dialog, 4 and 5 a tool window, 6 a frameless window, and any other value
      // a plain window.
      case 3: flags = Qt::Dialog; break;
      case 4:
      case 5: flags = Qt::Tool; break;
      case 6: flags |= Qt::FramelessWindowHint; break;
      default: break;
    }
  }
  if (s.caption) {
    setWindowTitle(QString::fromStdString(*s.caption));
    SetApplicationTitle(QString::fromStdString(*s.caption));
  }
  if (s.stayOnTop) flags |= Qt::WindowStaysOnTopHint;
  // A tool window gets no taskbar entry from the window manager.
  if (s.noTaskbarButton) flags = (flags & ~Qt::WindowType_Mask) | Qt::Tool;
  // The flags pass through WindowFlags so that the record's no-title-bar line is added every time.
  setWindowFlags(WindowFlags(flags));
  // Only the movie and minimized initial sizes use the movie's size, and only when the stage size
  // is known.
  if ((s.initialSize == projector::InitialSize::kMovie || s.initialSize == projector::InitialSize::kMinimized) &&
      movieWidth_ > 0)
    resize(movieWidth_, movieHeight_);
  // Lines not reached by decoding leave the player's own defaults in place.
  if (Applied(s, 10)) flash_->SetQuality(s.lowQuality ? "Low" : "High");
  if (Applied(s, 11)) flash_->SetMenu(s.fullMenu);
  if (s.base) flash_->SetBase(*s.base);
  if (Applied(s, 22)) flash_->SetScaleMode(s.stretch ? services::kScaleExactFit : services::kScaleShowAll);
  if (s.panelColor) {
    QPalette palette = playerPanel_->palette();
    palette.setColor(QPalette::Window, ToQColor(*s.panelColor));
    playerPanel_->setPalette(palette);
  }
  if (s.bgColorText) flash_->SetBGColor(*s.bgColorText);
  if (s.trayIcon) windowHost_.SetTrayIcon(true, windowTitle().toStdString());
  if (Applied(s, 32)) flash_->SetLoop(s.loop);
  if (s.rightClick == projector::RightClick::kMovieMenu) flash_->SetRuntimeContextMenu(false);
  Families().Configure(
      s, windowTitle().isEmpty() ? QApplication::applicationName().toStdString() : windowTitle().toStdString());
}

Qt::WindowFlags MainWindow::WindowFlags(Qt::WindowFlags flags) {
  // Line 29 is read afresh every time the window's flags are made.
  try {
    const std::vector<std::string> lines = projector::ReadSettingsRecord();
    // Only the exact text "SC1" turns the switch on, and a record too short to hold the line
    // leaves it unchanged.
    if (lines.size() > projector::kLineNoTitleBar) noTitleBar_ = lines[projector::kLineNoTitleBar] == "SC1";
  } catch (const std::exception&) {
    // No record: the switch keeps its value.
  }
  // Since the switch keeps its value when the record cannot be read, a frameless window stays
  // frameless then.
  return noTitleBar_ ? flags | Qt::FramelessWindowHint : flags;
}

void MainWindow::SetPredefinedVariables() {
  const QString language = QLocale::languageToString(QLocale::system().language());
  for (const auto& [name, value] : projector::PredefinedVariables(language.toStdString()))
    flash_->SetVariable(name, value);
}

void MainWindow::ShowAsConfigured() {
  const projector::WindowSettings& s = settings_;
  // A minimized start moves the window far to the left of the screen while keeping its vertical
  // position.
  if (s.initialSize == projector::InitialSize::kMinimized) move(-3000, y());
  if (s.placement == projector::Placement::kCentered || s.placement == projector::Placement::kDesign) {
    if (QScreen* screen = QApplication::primaryScreen())
      move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  }
  // Single, dialog and tool borders cannot be resized by the user. Fixed before the window is
  // shown, so that the window manager draws the frame of such a window from the start (a frame
  // that changes later makes outer sizes come out wrong).
  const bool fixedBorder = s.border && (*s.border == 1 || *s.border == 3 || *s.border == 4);
  const bool customSize = s.initialSize == projector::InitialSize::kCustom;
  // The fixed size is set only when the window's size is already final; a custom size is fixed
  // after the resize below.
  if (fixedBorder && !customSize) setFixedSize(size());
  show();
  if (customSize) {
    // Lines 5 and 6 give the outer size, frame included.
    const QSize frame = frameGeometry().size() - geometry().size();
    resize(HeldToLargestScreen(
        QSize(std::max(1, s.customWidth - frame.width()), std::max(1, s.customHeight - frame.height()))));
    if (fixedBorder) setFixedSize(size());
  }
  // A custom position is applied last, after all resizes and moves above.
  if (s.placement == projector::Placement::kCustom) move(s.left, s.top);
  LayoutPlayer();
}

void MainWindow::LayoutPlayer() {
  QWidget* view = flash_->Widget();
  const QRect area = windowHost_.PlaceStatusBars(playerPanel_->rect());
  // With noScale the movie is centred at its own size: in an 800x600 area a 640x480 movie sits at
  // (80, 60). A larger movie gets negative offsets and is clipped.
  if (settings_.noScale && movieWidth_ > 0) {
    view->setGeometry(area.left() + (area.width() - movieWidth_) / 2, area.top() + (area.height() - movieHeight_) / 2,
                      movieWidth_, movieHeight_);
  } else {
    view->setGeometry(area);
  }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // The panel also changes size without the window: a menu bar that comes or goes.
  if (watched == playerPanel_ && event->type() == QEvent::Resize) LayoutPlayer();
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  LayoutPlayer();
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // With left clicks all off, the player widget is disabled as soon as the window is shown.
  if (settings_.leftClick == projector::LeftClick::kAllOff) flash_->Widget()->setEnabled(false);
  Families().Lifecycle().OnShow();
  // Showing the window activates it, whether or not a window manager says so.
  services::RunSoon(this, [this] { Activated(); });
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) windowHost_.OnMinimizedChanged(isMinimized());
  if (event->type() != QEvent::ActivationChange) return;
  // Losing activation only clears active_, so the next activation runs Activated's steps again.
  if (isActiveWindow()) {
    Activated();
  } else {
    active_ = false;
  }
}

void MainWindow::Activated() {
  // Runs at most once per activation, and never after closing or while hidden.
  if (active_ || closed_ || !isVisible()) return;
  active_ = true;
  FocusClickIfBorderless();
  Families().Lifecycle().OnActivate();
  LayoutPlayer();
}

void MainWindow::FocusClickIfBorderless() {
  // Only for border 6 (frameless), and only once for the life of the window.
  if (focusClicked_ || !settings_.border || *settings_.border != 6) return;
  focusClicked_ = true;
  activateWindow();
  const QPoint corner = frameGeometry().topLeft();
  QWidget* target = QApplication::widgetAt(corner);
  // The click is sent only when the corner shows this window; otherwise only activateWindow has
  // been called.
  if (!target || target->window() != this) return;  // another window covers the corner: focus only
  const QPoint saved = QCursor::pos();
  QCursor::setPos(corner);
  const QPointF local = target->mapFromGlobal(QPointF(corner));
  // A left press and release at the window's top-left corner, with the cursor moved there first
  // and put back afterwards.
  QMouseEvent press(QEvent::MouseButtonPress, local, QPointF(corner), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, local, QPointF(corner), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QApplication::sendEvent(target, &release);
  QCursor::setPos(saved);
  raise();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Once the window is closed, later close events skip the close query and are accepted.
  if (!closed_ && !Families().Lifecycle().OnCloseQuery()) {
    event->ignore();
    return;
  }
  event->accept();
  // Closed by the user or a command; one that ends with the program (Abort) is the program's end.
  if (console_ && !closed_ && !host_.Ending()) console_->WindowClosed(*this);
  host_.MarkEnding();
  if (!closed_) {
    closed_ = true;
    Families().Lifecycle().OnClosed();
  }
  // Quit is queued so the close event finishes before the event loop stops.
  QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void MainWindow::EndNow() {
  // Marked as ending first, so commands still waiting are cut short during ForceEnd.
  host_.MarkEnding();
  Families().Lifecycle().ForceEnd();
  desktop_.SetTaskbarHidden(false);  // never leave the user's panels hidden
  // Set so that a later closeEvent skips the close query and the lifecycle's OnClosed.
  closed_ = true;
  QCoreApplication::quit();
}

}  // namespace lf::app
