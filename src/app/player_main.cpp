// Program entry of the player: runtime bootstrap, then the window that the
// first command-line parameter asks for, then the event loop.
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLoggingCategory>
#include <cstdio>
#include <string>

#include "app/qt_about_box.h"
#include "app/qt_app_icon.h"
#include "app/qt_console_link.h"
#include "app/qt_main_window.h"
#include "app/qt_quit_signals.h"
#include "app/qt_single_instance.h"
#include "app/qt_startup.h"
#include "app/qt_x11.h"
#include "platform/own_executable.h"
#include "platform/trace_log.h"
#include "player/engine_settings.h"
#include "projector/command_line.h"

namespace {

void PrepareWebEngine() {
  // The browser's sandbox refuses to start as root; a projector run as root
  // (CI, kiosks) still has to play.
  if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  if (!lf::player::HasHardwareGraphics()) {
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    // Without a GPU, the windows' OpenGL is a software rasteriser, and a video played through
    // it stalled before its first frame in two runs of five (the position stayed 0): windows
    // draw with plain X11 calls instead, and the media players' pictures with them.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", "none");
  }
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // The engine takes its switches from this variable; ours go in front of the user's own.
  const char* const switches = "QTWEBENGINE_CHROMIUM_FLAGS";
  qputenv(switches, QByteArray::fromStdString(lf::player::EngineSwitches(qgetenv(switches).toStdString())));
}

// The engine of a standalone projector carries a font beside the player, for the boxes and menus
// of a system that has none.
void AddCarriedFonts() {
  const QDir fonts(QCoreApplication::applicationDirPath() + "/../fonts");
  for (const QString& name : fonts.entryList({"*.ttf"}, QDir::Files))
    QFontDatabase::addApplicationFont(fonts.filePath(name));
}

int RunMainWindow(lf::app::SingleInstanceGuard& guard) {
  const QString runtime = lf::app::ChooseRuntimeFolder();
  lf::platform::TraceLine("[player] runtime " + runtime.toStdString());
  // Started by `lumenforge bridge --player`: a console drives fresh windows, one per console.
  if (const QString path = lf::app::ConsoleLinkPath(); !path.isEmpty() && !runtime.isEmpty()) {
    lf::app::ConsoleLink link(runtime, guard);
    return link.Run(path);
  }
  lf::app::MainWindow window(runtime);
  guard.SetWindow(&window);
  lf::app::SetQuitAction([&window] { window.EndNow(); });
  if (runtime.isEmpty()) {
    lf::platform::TraceLine("[player] no player runtime found");
    lf::app::ShowStartupError(nullptr,
                              "The player runtime is missing. Reinstall the program or pack it with --embed-runtime.");
  }
  if (!lf::app::QuitAsked()) window.OnWindowCreated();
  if (!lf::app::QuitAsked()) window.ShowAsConfigured();
  // A quit signal during a start-up box ended that box's loop, not this one: do not start it.
  const int code = lf::app::QuitAsked() ? 0 : QApplication::exec();
  lf::app::SetQuitAction(nullptr);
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
  lf::platform::AdoptProjectorFile();
  if (int code = lf::app::RunRegistrationChild(lf::projector::KeptCommandLine()); code >= 0) return code;
  if (const std::string problem = lf::app::DisplayProblem(); !problem.empty()) {
    const std::string program = argv[0];
    std::fprintf(stderr, "%s: %s\n", program.substr(program.rfind('/') + 1).c_str(), problem.c_str());
    lf::platform::TraceLine("[player] " + problem);
    return 1;
  }
  PrepareWebEngine();
  int toolkitArgc = 1;
  char* toolkitArgv[] = {argv[0], nullptr};
  QApplication app(toolkitArgc, toolkitArgv);
  // The browser engine reports its whole set-up on every start; keep that out of the way.
  if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
    QLoggingCategory::setFilterRules("qt.webenginecontext.info=false");
  // The application title is the executable's name without its extension.
  app.setApplicationName(QFileInfo(QString::fromStdString(lf::platform::ProjectorPath().string())).completeBaseName());
  app.setWindowIcon(lf::app::ApplicationIcon());
  AddCarriedFonts();
  lf::platform::TraceLine("[player] start " + app.applicationName().toStdString());
  lf::app::EndOnQuitSignals(app);

  if (lf::app::EnsurePlayerControl() || lf::app::QuitAsked()) return 0;
  const auto role = lf::projector::RoleForFirstParameter(lf::projector::KeptParameters());
  if (role == lf::projector::StartRole::kNone) return 0;

  lf::app::SingleInstanceGuard guard(app.applicationName());
  if (!guard.Claim()) {
    lf::platform::TraceLine("[player] another instance is running: asked it to come forward");
    std::fprintf(stderr, "%s: already running; the running one was brought to the front\n",
                 app.applicationName().toLocal8Bit().constData());
    return 0;
  }
  return role == lf::projector::StartRole::kAboutBox ? RunAboutBox() : RunMainWindow(guard);
}
