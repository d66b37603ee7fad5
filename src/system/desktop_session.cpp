/*
 * Carries out power and wallpaper requests on a Linux desktop. Shutdown and restart go to logind
 * on the system bus; log-off first tries the running desktop's session manager on the session bus,
 * then falls back to terminating the logind session. The wallpaper path is dispatched on
 * XDG_CURRENT_DESKTOP to gsettings, a Plasma shell script over D-Bus or xfconf-query, with tool
 * runs bounded by a timeout and failures thrown as runtime_error. RealSession, made by
 * MakeDesktopSession, ties these together and can instead report power actions as a JSON line.
 */
#include "system/desktop_session.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QJsonDocument>
#include <QJsonValue>
#include <QProcess>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/trace_log.h"

namespace lf::system {

namespace {

// A session that does not answer must not hold the player for long.
constexpr int kCallTimeoutMs = 5000;
// Bounds how long RunTool and ToolOutput wait for a started tool to finish.
constexpr int kToolTimeoutMs = 10000;

QDBusMessage Call(const QDBusConnection& bus, const QString& service, const QString& path, const QString& iface,
                  const QString& method, const QVariantList& args = {}) {
  QDBusMessage message = QDBusMessage::createMethodCall(service, path, iface, method);
  message.setArguments(args);
  // Blocks until a reply arrives or kCallTimeoutMs passes; a timeout or an absent service comes
  // back as an error message rather than an exception, which Succeeded then rejects.
  return QDBusConnection(bus).call(message, QDBus::Block, kCallTimeoutMs);
}

bool Succeeded(const QDBusMessage& reply) { return reply.type() == QDBusMessage::ReplyMessage; }

QDBusMessage Logind(const QString& method, const QVariantList& args = {}) {
  return Call(QDBusConnection::systemBus(), "org.freedesktop.login1", "/org/freedesktop/login1",
              "org.freedesktop.login1.Manager", method, args);
}

bool HasService(const QDBusConnection& bus, const QString& name) {
  // A disconnected bus or a missing bus interface counts as no service, without asking.
  return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(name).value();
}

// Log-off through the session manager of the running desktop; false when none answers.
bool DesktopLogoff() {
  const QDBusConnection bus = QDBusConnection::sessionBus();
  // GNOME's result is returned as is, while a failed org.kde.Shutdown call still falls through to
  // ksmserver; a false result makes LogindPower fall back to logind.
  if (HasService(bus, "org.gnome.SessionManager")) {
    constexpr unsigned kNoConfirmation = 1;
    return Succeeded(Call(bus, "org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager",
                          "Logout", {kNoConfirmation}));
  }
  if (HasService(bus, "org.kde.Shutdown") &&
      Succeeded(Call(bus, "org.kde.Shutdown", "/Shutdown", "org.kde.Shutdown", "logout"))) {
    return true;
  }
  if (HasService(bus, "org.kde.ksmserver")) {
    return Succeeded(Call(bus, "org.kde.ksmserver", "/KSMServer", "org.kde.KSMServerInterface", "logout", {0, 0, 0}));
  }
  if (HasService(bus, "org.xfce.SessionManager")) {
    return Succeeded(Call(bus, "org.xfce.SessionManager", "/org/xfce/SessionManager", "org.xfce.Session.Manager",
                          "Logout", {false, true}));
  }
  return false;
}

void LogindLogoff() {
  const QString sessionId = qEnvironmentVariable("XDG_SESSION_ID");
  // With XDG_SESSION_ID set, that session is terminated by ID; otherwise logind is asked which
  // session owns this process and that session object is terminated. The terminate replies are not
  // checked, and a failed lookup simply returns, so failure is silent.
  if (!sessionId.isEmpty()) {
    Logind("TerminateSession", {sessionId});
    return;
  }
  const QDBusMessage reply = Logind("GetSessionByPID", {static_cast<uint>(::getpid())});
  if (!Succeeded(reply) || reply.arguments().isEmpty()) return;
  const QString path = reply.arguments().first().value<QDBusObjectPath>().path();
  Call(QDBusConnection::systemBus(), "org.freedesktop.login1", path, "org.freedesktop.login1.Session", "Terminate");
}

void RunTool(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  // Failing to start, running past kToolTimeoutMs, crashing or exiting non-zero all throw; the
  // message names the wallpaper because only the wallpaper setters use this.
  if (!process.waitForStarted() || !process.waitForFinished(kToolTimeoutMs) ||
      process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    throw std::runtime_error("Cannot set the wallpaper: " + program.toStdString() + " failed");
  }
}

QString ToolOutput(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  // The exit status is not checked here; only a failed start or a timeout gives "".
  if (!process.waitForStarted() || !process.waitForFinished(kToolTimeoutMs)) return "";
  return QString::fromUtf8(process.readAllStandardOutput());
}

void GnomeWallpaper(const std::string& path) {
  // The URI is percent-encoded, so a space in the path reaches gsettings as %20.
  const QString uri = QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded);
  RunTool("gsettings", {"set", "org.gnome.desktop.background", "picture-uri", uri});
  // Older GNOME has no dark variant; the light one is then all there is.
  QProcess::execute("gsettings", {"set", "org.gnome.desktop.background", "picture-uri-dark", uri});
}

void KdeWallpaper(const std::string& path) {
  // The path reaches the script only as a JSON string literal.
  const QString url = QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded);
  const QString literal =
      QString::fromUtf8(QJsonDocument::fromVariant(QVariantList{url}).toJson(QJsonDocument::Compact));
  const QString script = "var url = " + literal +
                         "[0];"
                         "desktops().forEach(function (d) {"
                         " d.wallpaperPlugin = 'org.kde.image';"
                         " d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General'];"
                         " d.writeConfig('Image', url); });";
  const QDBusMessage reply = Call(QDBusConnection::sessionBus(), "org.kde.plasmashell", "/PlasmaShell",
                                  "org.kde.PlasmaShell", "evaluateScript", {script});
  if (!Succeeded(reply)) throw std::runtime_error("Cannot set the wallpaper: " + reply.errorMessage().toStdString());
}

void XfceWallpaper(const std::string& path) {
  // The property list comes one per line, and every name ending in /last-image is set to the same
  // path. If xfconf-query fails its output is empty, nothing matches, and the throw below reports
  // no backdrop.
  const QStringList properties = ToolOutput("xfconf-query", {"-c", "xfce4-desktop", "-l"}).split('\n');
  bool set = false;
  for (const QString& property : properties) {
    if (!property.endsWith("/last-image")) continue;
    RunTool("xfconf-query", {"-c", "xfce4-desktop", "-p", property, "-s", QString::fromStdString(path)});
    set = true;
  }
  if (!set) throw std::runtime_error("Cannot set the wallpaper: XFCE's desktop has no backdrop to set");
}

class RealSession : public DesktopSession {
 public:
  void Power(PowerAction action) override {
    // The report branch never touches D-Bus; stdout is flushed so a process reading it sees the
    // line at once.
    if (qEnvironmentVariable("LUMENFORGE_POWER") == "report") {
      const std::string line = "{\"event\":\"power\",\"action\":\"" + std::string(PowerActionWord(action)) + "\"}";
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);
      platform::TraceLine("[player] " + line);
      return;
    }
    LogindPower(action);
  }

  void SetWallpaper(const std::string& path) override {
    // An unset variable gives an empty string, which CurrentDesktop maps to "" and so to the throw
    // below.
    const std::string desktop = CurrentDesktop(qEnvironmentVariable("XDG_CURRENT_DESKTOP").toStdString());
    if (desktop == "gnome") return GnomeWallpaper(path);
    if (desktop == "kde") return KdeWallpaper(path);
    if (desktop == "xfce") return XfceWallpaper(path);
    throw std::runtime_error("Cannot set the wallpaper: the desktop is none of GNOME, KDE and XFCE");
  }
};

}  // namespace

std::string_view PowerActionWord(PowerAction action) {
  switch (action) {
    case PowerAction::kShutdown: return "shutdown";
    case PowerAction::kRestart: return "restart";
    case PowerAction::kLogoff: return "logoff";
  }
  // Reached only for a value outside the three enumerators.
  return "";
}

void LogindPower(PowerAction action) {
  constexpr bool kInteractive = true;  // the system may ask the user to authorise it
  switch (action) {
    // The replies to PowerOff and Reboot are not checked, so the outcome stays unreported, as the
    // interface states.
    case PowerAction::kShutdown: Logind("PowerOff", {kInteractive}); break;
    case PowerAction::kRestart: Logind("Reboot", {kInteractive}); break;
    case PowerAction::kLogoff:
      if (!DesktopLogoff()) LogindLogoff();
      break;
  }
}

std::string CurrentDesktop(std::string_view xdgCurrentDesktop) {
  // A colon-separated list, most specific first ("ubuntu:GNOME").
  size_t start = 0;
  // The "<=" lets the name after the last colon be tested: "ubuntu:GNOME" tests "ubuntu", moves
  // start to 7 and returns "gnome" for "GNOME". An empty string tests one empty name and returns
  // "".
  while (start <= xdgCurrentDesktop.size()) {
    size_t end = xdgCurrentDesktop.find(':', start);
    if (end == std::string_view::npos) end = xdgCurrentDesktop.size();
    const std::string_view name = xdgCurrentDesktop.substr(start, end - start);
    if (name == "GNOME" || name == "Unity" || name == "Budgie") return "gnome";
    if (name == "KDE") return "kde";
    if (name == "XFCE") return "xfce";
    start = end + 1;
  }
  return "";
}

std::unique_ptr<DesktopSession> MakeDesktopSession() { return std::make_unique<RealSession>(); }

}  // namespace lf::system
