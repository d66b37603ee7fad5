#pragma once
// The projector's console link. It is inert unless LUMENFORGE_CONSOLE names a socket path, which
// is how `lumenforge bridge --player` starts a projector: the projector then listens there and
// serves one console at a time. Each console gets a fresh main window on the movie the projector
// carries (the console's own movie). The link puts watchers between the commands and the
// window's player and services (console/observed_*.h), so that the console reads the event lines
// the headless console writes; it answers the window's real boxes with the console's queued
// answers, as a user would, and has the movie itself issue the console's calls.
//
// The link's messages are JSON lines. The console sends arrays: ["hello"], ["start", trapErrors],
// ["answer", text], ["unset", name], ["set", name, value], ["input", {..}], ["click", {..}],
// ["activate"], ["close"], ["calls", [[command, args], ...]], ["poll", command, args],
// ["get", name], ["window"], ["quit"]. The link answers with event lines as the console writes
// them, {"link": "idle"} when a message has been done, {"link": "hello", "key": .., "pid": ..}
// and {"link": "ended"} when the program ends (the window closed, an error box answered Abort).
#include <QByteArray>
#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <deque>
#include <memory>
#include <string>

#include "app/qt_main_window.h"

class QLocalServer;
class QLocalSocket;

namespace lf::console {
class EventLine;
}

namespace lf::app {

class SingleInstanceGuard;
class ConsoleSession;

// The socket path the console asked for; empty when the projector plays as it always does.
QString ConsoleLinkPath();

class ConsoleLink : public QObject, public WindowConsole {
 public:
  ConsoleLink(const QString& runtimeDir, SingleInstanceGuard& guard);
  ~ConsoleLink() override;

  // Listens on the path and serves consoles until the program ends. Returns the exit code.
  int Run(const QString& path);

  services::PlayerControl& CommandPlayer(player::RufflePlayer& player) override;
  services::Services& CommandServices(services::Services& services) override;
  void FamiliesBuilt(families::CommandFamilies& families) override;
  void CommandStarts() override { ++callsStarted_; }
  void CommandRan(const std::string& command) override;
  void WindowClosed(const MainWindow& window) override;

 private:
  void OnConnection();
  void OnReadable();
  void Handle(const QJsonArray& message);
  void Start(bool trapErrors);
  void WaitForHelper(int triesLeft);
  void Calls(const QJsonArray& calls);
  void Window();
  void Input(const QJsonObject& input);
  void Click(const QJsonObject& click);
  void Activate(int triesLeft);
  void Send(const QByteArray& line);
  void Send(const console::EventLine& line);
  void Idle();
  void SayIdle();
  void Ended();

  QString runtimeDir_;
  SingleInstanceGuard& guard_;
  QString startFolder_;
  QLocalServer* server_ = nullptr;
  QPointer<QLocalSocket> client_;
  QByteArray input_;
  bool handling_ = false;
  bool windowClosed_ = false;
  int callsIssued_ = 0;   // by the movie for the current frame
  int callsStarted_ = 0;  // of those, delivered to the bridge
  int callsRunning_ = 0;  // of those, not yet done
  std::unique_ptr<ConsoleSession> session_;
};

}  // namespace lf::app
