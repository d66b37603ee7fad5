#pragma once
// MainWindow: the main window. It carries the player control over its panel,
// applies the settings record at creation and hands the movie's commands to
// the command bridge.
#include <QMainWindow>
#include <memory>
#include <string>

#include "app/qt_desktop.h"
#include "app/qt_gui_host.h"
#include "app/qt_window_host.h"
#include "families/command_families.h"
#include "projector/window_settings.h"
#include "services/qt_embedded_views.h"
#include "services/qt_event_loop.h"

namespace lf::player {
class RufflePlayer;
}

namespace lf::app {

class MainWindow;

// A console that drives the window (the console link of `lumenforge bridge --player`) stands
// between the commands and the window's player and services, and hears of every command that
// has run. Without one the window is wired as it always is.
class WindowConsole {
 public:
  virtual ~WindowConsole() = default;
  virtual services::PlayerControl& CommandPlayer(player::RufflePlayer& player) = 0;
  virtual services::Services& CommandServices(services::Services& services) = 0;
  // The families have their real backends; the console may replace some of them.
  virtual void FamiliesBuilt(families::CommandFamilies& families) = 0;
  virtual void CommandStarts() = 0;
  virtual void CommandRan(const std::string& command) = 0;
  // The window has closed; the program ends with it.
  virtual void WindowClosed(const MainWindow& window) = 0;
};

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(const QString& runtimeDir, WindowConsole* console = nullptr);
  ~MainWindow() override;

  // The creation handler: movie, settings record, predefined variables.
  void OnWindowCreated();
  // Shows the window with the size and place the record asked for.
  void ShowAsConfigured();

  player::RufflePlayer& Player() { return *flash_; }
  bridge::Bridge& CommandBridge() { return wiring_->Bridge(); }
  const bridge::CommandTable& CommandTable() const { return wiring_->Table(); }
  families::CommandFamilies& Families() { return wiring_->Families(); }
  QtWindowHost& WindowHost() { return windowHost_; }
  // Ends the program now: no close rule, exit label or fade holds it (SIGTERM, session end).
  void EndNow();
  // The program is ending: the window closed, or an error box was answered Abort.
  bool Ending() const { return host_.Ending(); }
  const projector::WindowSettings& Settings() const { return settings_; }
  int MovieWidth() const { return movieWidth_; }
  int MovieHeight() const { return movieHeight_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnCommand(const std::string& command, const std::string& args);
  std::string WriteTemporaryMovie();
  void ReadMovieSize(const std::string& path);
  void LimitStageToScreens();
  void ApplySettings(const projector::WindowSettings& s);
  // The window-creation hook: `flags` with the no-title-bar switch of line 29 applied.
  Qt::WindowFlags WindowFlags(Qt::WindowFlags flags);
  void SetPredefinedVariables();
  void LayoutPlayer();
  void ShowSetupError(const std::string& message);

  void Activated();
  // A window without a border gets one click at its top-left corner, so that the movie has the
  // keyboard focus from the start.
  void FocusClickIfBorderless();

  WindowConsole* console_;
  QWidget* playerPanel_;
  player::RufflePlayer* flash_;
  QtDialogs dialogs_;
  GuiBridgeHost host_;
  QtWindowHost windowHost_;
  QtDesktop desktop_;
  services::QtEventLoop loop_;
  services::QtEmbeddedViews views_;
  std::unique_ptr<services::ScreenGrabber> screen_;
  services::Services services_{dialogs_, windowHost_, desktop_, loop_, views_, *screen_};
  std::unique_ptr<families::BridgeWiring> wiring_;
  bool active_ = false;  // between an activation and the next deactivation
  bool closed_ = false;
  bool focusClicked_ = false;

  projector::WindowSettings settings_;
  bool noTitleBar_ = false;
  int movieWidth_ = 0;
  int movieHeight_ = 0;
  std::string tempMovieName_;
};

// "file:///" URL of a folder, ending in "/".
std::string FolderUrl(const std::string& folder);

}  // namespace lf::app
