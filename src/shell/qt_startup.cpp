/*
 * Installs, registers and locates the bundled web-player runtime at startup. EnsurePlayerControl
 * unpacks the runtime carried as a resource when the install folder lacks ruffle.js, and on a
 * forced replacement from the settings record removes the folder and reinstalls it. Registration
 * runs this same executable again as a hidden child with --register-runtime or
 * --unregister-runtime. RunRegistrationChild handles that child run by writing or deleting a
 * manifest of file names and sizes. ChooseRuntimeFolder prefers a registered installed folder,
 * then an environment variable, then a folder beside the executable.
 */
#include "shell/qt_startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <filesystem>

#include "platform/trace_log.h"
#include "platform/user_folders.h"
#include "shell/resources.h"
#include "shell/runtime_bundle.h"
#include "shell/settings_record.h"

namespace lf::shell {

namespace {

constexpr const char* kManifestName = "lumenforge-runtime.manifest";
constexpr const char* kUpdateBlockedMessage =
    "This program needs to update the Flash player on this system. However it cannot do this until all "
    "instances of the Macromedia Flash Player are closed. Make sure you close any webpages or other software "
    "that uses Flash, and run this Application again.";

namespace fs = std::filesystem;

// The analog of a loadable control file: a folder holding the runtime's entry script.
bool LooksLikeRuntime(const fs::path& dir) {
  std::error_code ec;
  return fs::is_regular_file(dir / "ruffle.js", ec);
}

void InstallBundle(const std::string& bundle, const fs::path& dir) {
  std::string error;
  if (!UnpackRuntimeBundle(bundle, dir, error)) throw std::runtime_error(error);
}

void Register(const fs::path& dir, bool unregister = false) {
  RunHiddenAndWait(QCoreApplication::applicationFilePath(),
                   {unregister ? "--unregister-runtime" : "--register-runtime", QString::fromStdString(dir.string())});
}

bool ForcedReplacementAsked() {
  try {
    const std::vector<std::string> lines = ReadSettingsRecord();
    // The flag counts only when the record reaches that line and the line reads exactly "Yes"; a
    // shorter record means no forced replacement.
    return lines.size() > kLineForceRuntimeUpdate && lines[kLineForceRuntimeUpdate] == "Yes";
  } catch (const std::exception&) {
    return false;  // no record: no line 33
  }
}

}  // namespace

// Starts the program and spins a local event loop until it finishes or fails, so the GUI keeps
// handling events meanwhile; a start failure only shows a message box.
bool RunHiddenAndWait(const QString& program, const QStringList& arguments) {
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QEventLoop loop;
  QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(&child, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
  child.start(program, arguments);
  if (!child.waitForStarted(10000)) {
    QMessageBox::information(nullptr, QCoreApplication::applicationName(), "Error starting program!");
    return true;
  }
  // A child that has already stopped emitted its signal before the loop existed, and exec would
  // then wait forever, so the loop is entered only while the child still runs.
  if (child.state() != QProcess::NotRunning) loop.exec();
  return true;
}

// Returns true only when a forced replacement failed; in that case the application is told to quit
// through a queued call, which takes effect once the event loop runs.
bool EnsurePlayerControl() {
  const bool forceReplacement = ForcedReplacementAsked();
  const fs::path dir = platform::RuntimeInstallFolder();
  const ResourceReader resources = ResourceReader::OpenSelf();
  const bool carriesRuntime = resources.Find(kRuntimeResource) != nullptr;
  bool stop = false;

  // Ordinary install: never overwrites, registers on every start.
  if (carriesRuntime) {
    try {
      // An existing folder that holds ruffle.js is never overwritten here; only a folder without
      // the entry script is unpacked.
      if (!LooksLikeRuntime(dir)) {
        const ResourceData bundle = resources.Read(kRuntimeResource);
        if (!bundle.ok()) throw std::runtime_error(bundle.error);
        InstallBundle(bundle.bytes, dir);
      }
      // Checked again after unpacking, so a bundle that yields no entry script is not registered.
      if (LooksLikeRuntime(dir)) Register(dir);
    } catch (const std::exception& e) {
      platform::TraceLine(std::string("[player] runtime install failed: ") + e.what());
      QMessageBox::critical(nullptr, QObject::tr("Error"), QString::fromUtf8(e.what()));
    }
  }

  // Forced replacement. Without a carried runtime the installed one stays as it is.
  if (forceReplacement && carriesRuntime) {
    try {
      std::error_code ec;
      // The old folder is unregistered first, which makes the child delete its manifest, and only
      // then removed.
      if (fs::exists(dir, ec)) {
        Register(dir, true);
        fs::remove_all(dir);
      }
      const ResourceData bundle = resources.Read(kRuntimeResource);
      if (!bundle.ok()) throw std::runtime_error(bundle.error);
      InstallBundle(bundle.bytes, dir);
      Register(dir);
    } catch (const std::exception& e) {
      platform::TraceLine(std::string("[player] runtime replacement failed: ") + e.what());
      // On any failure the folder is registered again in whatever state it was left, and the quit
      // is queued so it runs after this function returns.
      Register(dir);
      stop = true;
      QMessageBox::information(nullptr, QCoreApplication::applicationName(), kUpdateBlockedMessage);
      QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
  }
  return stop;
}

int RunRegistrationChild(const std::vector<std::string>& args) {
  // Expects exactly three arguments: the program, the switch and the folder; anything else returns
  // -1.
  if (args.size() != 3 || (args[1] != "--register-runtime" && args[1] != "--unregister-runtime")) return -1;
  const fs::path dir = args[2];
  std::error_code ec;
  if (args[1] == "--unregister-runtime") {
    // A manifest that does not exist is not an error: the error code is ignored and 0 is returned.
    fs::remove(dir / kManifestName, ec);
    return 0;
  }
  if (!LooksLikeRuntime(dir)) return 1;
  std::string manifest;
  // Walks every file below the folder; the first iteration error ends the walk, and the manifest
  // keeps what was listed up to that point.
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file() || it->path().filename() == kManifestName) continue;
    // Each line is the path relative to the folder with forward slashes, a tab and the size in
    // bytes, e.g. "sub/a.js\t1024\n".
    manifest += fs::relative(it->path(), dir).generic_string() + "\t" + std::to_string(it->file_size()) + "\n";
  }
  QFile out(QString::fromStdString((dir / kManifestName).string()));
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
  out.write(manifest.data(), qint64(manifest.size()));
  return 0;
}

// An empty string means no runtime was found in any of the three places.
QString ChooseRuntimeFolder() {
  const fs::path installed = platform::RuntimeInstallFolder();
  std::error_code ec;
  // The installed folder counts only once registered, that is, when the manifest exists beside
  // ruffle.js.
  if (LooksLikeRuntime(installed) && fs::exists(installed / kManifestName, ec))
    return QString::fromStdString(installed.string());
  if (const char* env = std::getenv("LUMENFORGE_RUNTIME"); env && LooksLikeRuntime(env)) return env;
  const QString beside = QCoreApplication::applicationDirPath() + "/../runtime/ruffle";
  if (LooksLikeRuntime(beside.toStdString())) return QDir::cleanPath(beside);
  return {};
}

}  // namespace lf::shell
