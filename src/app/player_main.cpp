// Program entry of the player: runtime bootstrap, then the window that the
// first command-line parameter asks for, then the event loop.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <QApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QSocketNotifier>
#include <functional>

#include "app/qt_about_box.h"
#include "app/qt_app_icon.h"
#include "app/qt_main_window.h"
#include "app/qt_single_instance.h"
#include "app/qt_startup.h"
#include "platform/trace_log.h"
#include "player/engine_settings.h"
#include "projector/command_line.h"

namespace {

// SIGTERM and SIGINT ask the program to end the way closing it does, so that the
// movie's stored data is written out; the handler only wakes the event loop.
int quitPipe[2] = {-1, -1};
// What a quit signal does once the main window exists: end it without asking the movie.
std::function<void()> endOnSignal;

void OnQuitSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(quitPipe[1], &byte, 1);
}

void EndOnQuitSignals(QApplication& app) {
  if (::pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
    char byte;
    while (::read(quitPipe[0], &byte, 1) > 0) {
    }
    lf::platform::TraceLine("[player] asked to end");
    if (endOnSignal) {
      endOnSignal();
    } else {
      app.quit();
    }
  });
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

void PrepareWebEngine() {
  // The browser's sandbox refuses to start as root; a projector run as root
  // (CI, kiosks) still has to play.
  if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  if (!lf::player::HasHardwareGraphics() && qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) {
    qputenv("QT_QUICK_BACKEND", "software");
  }
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // The engine takes its switches from this variable; ours go in front of the user's own.
  const char* const switches = "QTWEBENGINE_CHROMIUM_FLAGS";
  qputenv(switches, QByteArray::fromStdString(lf::player::EngineSwitches(qgetenv(switches).toStdString())));
}

int RunMainWindow(lf::app::SingleInstanceGuard& guard) {
  const QString runtime = lf::app::ChooseRuntimeFolder();
  lf::platform::TraceLine("[player] runtime " + runtime.toStdString());
  lf::app::MainWindow window(runtime);
  guard.SetWindow(&window);
  endOnSignal = [&window] { window.EndNow(); };
  if (runtime.isEmpty()) {
    lf::platform::TraceLine("[player] no player runtime found");
    QMessageBox::critical(nullptr, QObject::tr("Error"),
                          "The player runtime is missing. Reinstall the program or pack it with --embed-runtime.");
  }
  window.OnWindowCreated();
  window.ShowAsConfigured();
  const int code = QApplication::exec();
  endOnSignal = nullptr;
  return code;
}

int RunAboutBox() {
  lf::app::AboutBox about;
  about.show();
  return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  // The system's parameters are what the user typed; the toolkit gets only the program name,
  // so that it takes none of them (-reverse, -title, -style, ...) for its own options.
  lf::projector::KeepCommandLine({argv, argv + argc});
  if (int code = lf::app::RunRegistrationChild(lf::projector::KeptCommandLine()); code >= 0) return code;
  PrepareWebEngine();
  int toolkitArgc = 1;
  char* toolkitArgv[] = {argv[0], nullptr};
  QApplication app(toolkitArgc, toolkitArgv);
  // The browser engine reports its whole set-up on every start; keep that out of the way.
  if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
    QLoggingCategory::setFilterRules("qt.webenginecontext.info=false");
  // The application title is the executable's name without its extension.
  app.setApplicationName(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
  app.setWindowIcon(lf::app::ApplicationIcon());
  lf::platform::TraceLine("[player] start " + app.applicationName().toStdString());
  EndOnQuitSignals(app);

  if (lf::app::EnsurePlayerControl()) return 0;
  const auto role = lf::projector::RoleForFirstParameter(lf::projector::KeptParameters());
  if (role == lf::projector::StartRole::kNone) return 0;

  lf::app::SingleInstanceGuard guard(app.applicationName());
  if (!guard.Claim()) {
    lf::platform::TraceLine("[player] another instance is running: asked it to come forward");
    return 0;
  }
  return role == lf::projector::StartRole::kAboutBox ? RunAboutBox() : RunMainWindow(guard);
}
