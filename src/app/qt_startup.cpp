#include "app/qt_startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/trace_log.h"
#include "platform/user_folders.h"
#include "projector/engine_install.h"
#include "projector/resources.h"
#include "projector/runtime_install.h"
#include "projector/settings_record.h"

namespace lf::app {

namespace {

constexpr const char* kManifestName = "lumenforge-runtime.manifest";
constexpr const char* kRegistrationChild = "LUMENFORGE_REGISTRATION_CHILD";
constexpr const char* kUpdateBlockedMessage =
    "This program needs to update the Flash player on this system. However it cannot do this until all "
    "instances of the Macromedia Flash Player are closed. Make sure you close any webpages or other software "
    "that uses Flash, and run this Application again.";

namespace fs = std::filesystem;

// Held shared from the bootstrap on for as long as the player uses the installed runtime.
projector::RuntimeLock& InstalledRuntimeLock() {
  // A function-local static, so the lock taken by EnsurePlayerControl is the same object that
  // ChooseRuntimeFolder keeps or releases.
  static projector::RuntimeLock lock(projector::RuntimeLockFile());
  return lock;
}

// The registration tool's parameters: " /s DIR" registers, " /s /u DIR" unregisters. The
// child is this executable, told apart by an environment variable that no user types by accident.
void Register(const fs::path& dir, bool unregister = false) {
  QStringList parameters = {"/s"};
  if (unregister) parameters << "/u";
  parameters << QString::fromStdString(dir.string());
  // For example, Register(dir, true) starts "<self> /s /u dir" with
  // LUMENFORGE_REGISTRATION_CHILD=1. In the child that makes four arguments, so the manifest is
  // removed.
  RunHiddenAndWait(QCoreApplication::applicationFilePath(), parameters, {QString(kRegistrationChild) + "=1"});
}

bool ForcedReplacementAsked() {
  try {
    const std::vector<std::string> lines = projector::ReadSettingsRecord();
    // A record with too few lines, or any text other than exactly "Yes", counts as not asked.
    return lines.size() > projector::kLineForceRuntimeUpdate && lines[projector::kLineForceRuntimeUpdate] == "Yes";
  } catch (const std::exception&) {
    return false;  // no record: no line 33
  }
}

projector::ResourceData ReadCarriedRuntime(const projector::ResourceReader& resources) {
  projector::ResourceData bundle = resources.Read(projector::kRuntimeResource);
  // A missing or unreadable resource becomes an exception, so the callers' catch blocks report it.
  if (!bundle.ok()) throw std::runtime_error(bundle.error);
  return bundle;
}

// Never overwrites an installed runtime; registers it on every start.
void OrdinaryInstall(const projector::ResourceReader& resources, const fs::path& dir) {
  try {
    if (!projector::LooksLikeRuntime(dir)) {
      std::string error;
      if (!projector::InstallRuntime(ReadCarriedRuntime(resources).bytes, dir, error)) throw std::runtime_error(error);
    }
    // The folder is checked again, so registration happens only for files that now look like a
    // runtime.
    if (projector::LooksLikeRuntime(dir)) Register(dir);
  } catch (const std::exception& e) {
    platform::TraceLine(std::string("[player] runtime install failed: ") + e.what());
    // The error is shown, but start-up goes on with whatever runtime is there.
    ShowStartupError(nullptr, std::string("Cannot install the player runtime: ") + e.what());
  }
}

// Line 33 "Yes": replaces the installed runtime unless another player uses it. Returns the
// start-up stop flag.
bool ForcedReplacement(const projector::ResourceReader& resources, const fs::path& dir) {
  projector::RuntimeLock& lock = InstalledRuntimeLock();
  try {
    std::string error;
    // Replacing the files needs the exclusive lock. An empty error text is given a default
    // message.
    if (!lock.TryLockExclusive(error))
      throw std::runtime_error(error.empty() ? "the runtime is in use by another player" : error);
    // The runtime is unregistered first, so its manifest is gone while the files change.
    if (fs::exists(dir)) Register(dir, true);
    if (!projector::ReplaceRuntime(ReadCarriedRuntime(resources).bytes, dir, error)) throw std::runtime_error(error);
    Register(dir);
    // The lock goes back to shared for the rest of the run. A failure here is not checked.
    lock.LockShared(error);
    return false;
  } catch (const std::exception& e) {
    platform::TraceLine(std::string("[player] runtime replacement failed: ") + e.what());
    // This registers again, so the manifest removed above comes back when the old files still look
    // like a runtime.
    Register(dir);
    QMessageBox::information(nullptr, QCoreApplication::applicationName(), kUpdateBlockedMessage);
    // Queued, so the quit takes effect once the event loop runs. The true result tells the caller
    // to stop start-up.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    return true;
  }
}

// The launcher of a standalone projector has installed the engine this player runs from: its
// files are checked against the install's list before the manifest lets players use it.
int RegisterEngine(const fs::path& dir) {
  std::string error;
  if (projector::RegisterEngine(dir, error)) return 0;
  // The child has no window, so the error goes to standard error and the exit code carries the
  // result.
  std::fprintf(stderr, "%s\n", error.c_str());
  return 1;
}

}  // namespace

void ShowStartupError(QWidget* parent, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", QCoreApplication::applicationName().toLocal8Bit().constData(), text.c_str());
  QMessageBox::critical(parent, QObject::tr("Error"), QString::fromStdString(text));
}

bool RunHiddenAndWait(const QString& program, const QStringList& arguments, const QStringList& environment) {
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  if (!environment.isEmpty()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Each entry is split at its first '=': "A=b=c" sets A to "b=c".
    for (const QString& entry : environment) env.insert(entry.section('=', 0, 0), entry.section('=', 1));
    child.setProcessEnvironment(env);
  }
  QEventLoop loop;
  QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(&child, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
  child.start(program, arguments);
  if (!child.waitForStarted(10000)) {
    QMessageBox::information(nullptr, QCoreApplication::applicationName(), "Error starting program!");
    return true;
  }
  // The local loop keeps events flowing while waiting. It quits on finished or errorOccurred. The
  // state check skips exec when the child has already ended, which would otherwise wait forever.
  if (child.state() != QProcess::NotRunning) loop.exec();
  return true;
}

bool EnsurePlayerControl() {
  const bool forceReplacement = ForcedReplacementAsked();
  const fs::path dir = platform::RuntimeInstallFolder();
  const projector::ResourceReader resources = projector::ResourceReader::OpenSelf();
  // Without a carried runtime the installed one stays as it is, forced or not.
  if (!resources.Find(projector::kRuntimeResource)) return false;
  std::string error;
  // A failed shared lock is only logged; the install still goes ahead.
  if (!InstalledRuntimeLock().LockShared(error)) platform::TraceLine("[player] " + error);
  OrdinaryInstall(resources, dir);
  return forceReplacement && ForcedReplacement(resources, dir);
}

int RunRegistrationChild(const std::vector<std::string>& args) {
  // The environment is checked first, so ordinary arguments are never read as registration
  // commands.
  if (std::getenv(kRegistrationChild) == nullptr) return -1;
  if (args.size() == 4 && args[1] == "/s" && args[2] == "/e") return RegisterEngine(args.back());
  const bool unregister = args.size() == 4 && args[1] == "/s" && args[2] == "/u";
  // Accepted shapes are four arguments "/s /e DIR", four arguments "/s /u DIR" and three arguments
  // "/s DIR". Anything else returns 2.
  if (!unregister && !(args.size() == 3 && args[1] == "/s")) return 2;
  const fs::path dir = args.back();
  std::error_code ec;
  if (unregister) {
    // The error_code overload means a manifest that is already missing still gives exit code 0.
    fs::remove(dir / kManifestName, ec);
    return 0;
  }
  if (!projector::LooksLikeRuntime(dir)) return 1;
  std::string manifest;
  // Any error while walking the folder ends the walk, and the manifest built so far is written.
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file() || it->path().filename() == kManifestName) continue;
    // Each line reads "relative/path\tsize", with forward slashes. The manifest file itself is
    // skipped so that it does not list itself.
    manifest += fs::relative(it->path(), dir).generic_string() + "\t" + std::to_string(it->file_size()) + "\n";
  }
  QFile out(QString::fromStdString((dir / kManifestName).string()));
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
  out.write(manifest.data(), qint64(manifest.size()));
  return 0;
}

QString ChooseRuntimeFolder() {
  // LUMENFORGE_RUNTIME wins over everything installed; one that holds no runtime is said and passed over.
  if (const char* env = std::getenv("LUMENFORGE_RUNTIME"); env && *env) {
    if (projector::LooksLikeRuntime(env)) {
      // A runtime chosen from the environment releases the lock on the installed one.
      InstalledRuntimeLock().Unlock();
      return QDir::cleanPath(QString::fromLocal8Bit(env));
    }
    const std::string ignored = std::string("LUMENFORGE_RUNTIME=") + env +
                                " holds no player runtime (no ruffle.js there): using the installed one";
    platform::TraceLine("[player] " + ignored);
    std::fprintf(stderr, "lumenforge-player: %s\n", ignored.c_str());
  }
  const fs::path installed = platform::RuntimeInstallFolder();
  std::error_code ec;
  std::string error;
  if (projector::LooksLikeRuntime(installed) && fs::exists(installed / kManifestName, ec) &&
      InstalledRuntimeLock().LockShared(error) && projector::LooksLikeRuntime(installed))
    return QString::fromStdString(installed.string());
  // Whenever the installed runtime is not chosen, the lock is released.
  InstalledRuntimeLock().Unlock();
  // The fallback is relative to the executable's folder, as "../runtime/ruffle".
  const QString beside = QCoreApplication::applicationDirPath() + "/../runtime/ruffle";
  if (projector::LooksLikeRuntime(beside.toStdString())) return QDir::cleanPath(beside);
  return {};
}

}  // namespace lf::app
