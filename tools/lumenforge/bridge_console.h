#pragma once
// The headless bridge console: the command bridge and its families on a HeadlessPlayer, the
// headless window model and the Qt event loop, driven by JSON lines on stdin.
#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/host.h"
#include "families/command_families.h"
#include "player/headless_player.h"
#include "services/headless_window.h"
#include "services/qt_event_loop.h"

class QJsonObject;
class QJsonValue;
class QSocketNotifier;

namespace lf::cli {

// Answers the commands' boxes from a queue of prepared answers and reports each one.
class ConsoleDialogs : public services::Dialogs {
 public:
  void Queue(std::string answer) { answers_.push_back(std::move(answer)); }
  void SetTitle(std::string title) { title_ = std::move(title); }
  services::ErrorBoxAnswer ShowErrorBox(const std::string& text) override;
  void ShowMessage(const std::string& text) override;
  services::DialogAnswer ShowDialog(const services::DialogRequest& request) override;

 private:
  std::string NextAnswer();  // "" (the dialog's default) when none is queued
  std::deque<std::string> answers_;
  std::string title_ = "lumenforge";
};

class ConsoleHost : public bridge::BridgeHost {
 public:
  explicit ConsoleHost(std::vector<std::string> commandLine) : commandLine_(std::move(commandLine)) {}
  bool TerminateRequested() const { return terminate_; }
  void RequestTerminate() override { terminate_ = true; }
  std::vector<std::string> CommandLine() const override { return commandLine_; }
  void ReportDisplayRequired(const std::string& text) override;

 private:
  std::vector<std::string> commandLine_;
  bool terminate_ = false;
};

struct ConsoleOptions {
  std::vector<std::string> commandLine;  // [0] the program, then the parameters
  bool trapErrors = false;
  std::optional<std::string> settingsFile;
};

class Console : public QObject {
 public:
  explicit Console(ConsoleOptions options);
  ~Console() override;

  // Applies the settings record and shows the window, then reads stdin until it ends, the
  // window closes or the error box is answered Abort. Returns the exit code.
  int Run();

 private:
  std::vector<std::string> ReadRecord() const;
  void ShowWindow();
  void OnStdinReadable();
  void Pump();
  void HandleLine(const QByteArray& line);
  void Dispatch(const QJsonObject& request);
  // Whether the bridge runs a command for this name ("lumenforge." and a registered word).
  bool KnownCall(const std::string& command) const;
  void StartWait(const QJsonObject& wait);
  void EndWait(bool timedOut);
  void OnVariableWritten(const std::string& name, const std::string& value);
  void OnWindowChanged(const std::vector<std::string>& fields);
  void OnDesktopChanged(const std::vector<std::string>& fields);
  void Input(const QJsonObject& input);
  void Click(const QJsonObject& click);
  void Define(const QString& name, const QJsonValue& value);
  void CheckEnd();

  ConsoleOptions options_;
  services::QtEventLoop loop_;
  services::HeadlessWindow window_;
  services::HeadlessDesktop desktop_{&window_};
  ConsoleDialogs dialogs_;
  ConsoleHost host_;
  player::HeadlessPlayer player_;
  services::HeadlessScreenGrabber screen_;
  services::Services services_{dialogs_, window_, desktop_, loop_, window_, screen_};
  std::unique_ptr<families::BridgeWiring> wiring_;

  QSocketNotifier* stdin_ = nullptr;
  QByteArray input_;
  bool inputEnded_ = false;
  bool busy_ = false;
  bool ended_ = false;

  struct Wait {
    QString name;
    std::optional<QString> value;   // ends only on this value
    std::optional<QString> except;  // ends only on another value
    std::optional<QString> part;    // ends only on a value that holds this text
    QTimer timer;
    // A command run again and again while waiting, for state that no event reports.
    std::string pollCall, pollArgs;
    QTimer poll;
    bool polling = false;
    std::optional<bool> over;  // set when the wait has ended, to whether it timed out
  };
  void Poll();
  // Ends the wait once it is over and no polled command is running.
  void EndWaitWhenOver();
  std::unique_ptr<Wait> wait_;
};

}  // namespace lf::cli
