#pragma once
// The bridge with every family, in this process, for the network families' tests: commands run
// on a HeadlessPlayer while the Qt event loop serves sockets; helpers run the outside programs
// (Python, TFTP clients and servers, curl) that talk to them over 127.0.0.1.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QUdpSocket>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "families/headless_bridge.h"

namespace lf::testing {

inline QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "unit_net";
  static char* argv[] = {name, nullptr};
  static auto* app = new QCoreApplication(argc, argv);
  return *app;
}

// Runs the event loop until `done` or `ms` have passed; true when done. The deadline is generous:
// a loaded machine is slow, and a passing test never waits for it.
inline bool PumpUntil(const std::function<bool()>& done, int ms = 60000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

inline void Pump(int ms) {
  PumpUntil([] { return false; }, ms);
}

inline int FreeUdpPort() {
  QUdpSocket socket;
  socket.bind(QHostAddress::LocalHost, 0);
  return socket.localPort();
}

inline int FreeTcpPort() {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost, 0);
  return server.serverPort();
}

class ErrorHost : public families::HeadlessHost {
 public:
  services::ErrorBoxAnswer ShowErrorBox(const std::string& text) override {
    errors.push_back(text);
    return services::ErrorBoxAnswer::kIgnore;
  }
  std::vector<std::string> errors;
};

class NetBridge {
 public:
  NetBridge() { App(); }

  // Runs lumenforge.<word>; the text after "LUX error: " of its error box, or "" when it did not fail.
  std::string Call(const std::string& word, const std::string& args = "") {
    host.errors.clear();
    headless.player.SimulateFSCommand("lumenforge." + word, args);
    if (host.errors.empty()) return "";
    const std::string& box = host.errors.back();
    const size_t at = box.find("LUX error: ");
    const size_t end = box.find('\r', at);
    if (at == std::string::npos) return box;
    std::string text = box.substr(at + 11, end - at - 11);
    const std::string prefix = "LUX has encountered the following error: ";
    return text.rfind(prefix, 0) == 0 ? text.substr(prefix.size()) : text;
  }
  std::optional<std::string> Var(const std::string& name) { return headless.player.Lookup(name); }

  ErrorHost host;
  families::HeadlessBridge headless{host, host};
};

// An outside program, run while this process's event loop goes on.
class Child {
 public:
  Child(const QString& program, const QStringList& args, const QString& folder = {}) {
    process_.setProgram(program);
    process_.setArguments(args);
    if (!folder.isEmpty()) process_.setWorkingDirectory(folder);
    process_.start();
    EXPECT_TRUE(process_.waitForStarted(5000)) << program.toStdString();
  }
  ~Child() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(2000);
    }
  }
  // Waits (without the event loop) for the next line the program writes.
  std::string ReadLine(int ms = 120000) {
    while (!process_.canReadLine())
      if (!process_.waitForReadyRead(ms)) return {};
    return process_.readLine().trimmed().toStdString();
  }
  // Runs the event loop until the program ends; its exit code, or -1 when it did not end.
  int Finish(int ms = 120000) {
    if (!PumpUntil([this] { return process_.state() == QProcess::NotRunning; }, ms)) return -1;
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
  }
  std::string Output() { return (process_.readAllStandardOutput() + process_.readAllStandardError()).toStdString(); }

 private:
  QProcess process_;
};

}  // namespace lf::testing
