#pragma once
// What the power and wallpaper commands ask of the user's session. The player acts on the
// machine (logind and the desktop's session manager over D-Bus, the desktop's wallpaper
// setting); the console only reports; everything else (tests, benchmarks, fuzzing) does nothing.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace lf::system {

enum class PowerAction { kShutdown, kRestart, kLogoff };

// "shutdown", "restart" or "logoff".
std::string_view PowerActionWord(PowerAction action);

class DesktopSession {
 public:
  virtual ~DesktopSession() = default;
  // Asks for the action without forcing it (running programs may refuse); the outcome is not
  // reported.
  virtual void Power(PowerAction action) = 0;
  // `path` is native and absolute. Throws std::runtime_error with a clear message where the
  // wallpaper cannot be set.
  virtual void SetWallpaper(const std::string& path) = 0;
};

// Does nothing.
class HeadlessSession : public DesktopSession {
 public:
  void Power(PowerAction) override {}
  void SetWallpaper(const std::string&) override {}
};

// Hands each request to `report` as an event: ("power", "shutdown"), ("wallpaper", path).
class ReportingSession : public DesktopSession {
 public:
  using Report = std::function<void(const std::string& event, const std::string& value)>;
  explicit ReportingSession(Report report) : report_(std::move(report)) {}
  void Power(PowerAction action) override { report_("power", std::string(PowerActionWord(action))); }
  void SetWallpaper(const std::string& path) override { report_("wallpaper", path); }

 private:
  Report report_;
};

// The real session: power through logind (log-off through the running desktop's session
// manager first), the wallpaper through GNOME's settings, KDE's shell or XFCE's settings.
// With LUMENFORGE_POWER=report the power actions are written to stdout and the trace log as
// {"event":"power","action":...} instead.
std::unique_ptr<DesktopSession> MakeDesktopSession();

// The D-Bus calls of the real session, for tests against a mock bus.
void LogindPower(PowerAction action);
// Which desktop XDG_CURRENT_DESKTOP names: "gnome", "kde", "xfce" or "".
std::string CurrentDesktop(std::string_view xdgCurrentDesktop);

}  // namespace lf::system
