#pragma once
// The console's headless backend: the command bridge and its families on a HeadlessPlayer, the
// headless window model and dialogs answered from a queue. It never opens a display.
#include <QObject>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/host.h"
#include "families/command_families.h"
#include "lumenforge/console_backend.h"
#include "player/command_queue.h"
#include "player/headless_player.h"
#include "services/headless_window.h"
#include "services/qt_event_loop.h"

namespace lf::cli {

// Answers the commands' boxes from a queue of prepared answers and reports each one. A box is
// modal: while it is open, the commands issued after the one that shows it run first.
class ConsoleDialogs : public services::Dialogs {
 public:
  void Queue(std::string answer) { answers_.push_back(std::move(answer)); }
  void SetTitle(std::string title) { title_ = std::move(title); }
  void SetWhileOpen(std::function<void()> whileOpen) { whileOpen_ = std::move(whileOpen); }
  services::ErrorBoxAnswer ShowErrorBox(const std::string& text) override;
  void ShowMessage(const std::string& text) override;
  services::DialogAnswer ShowDialog(const services::DialogRequest& request) override;

 private:
  // The box takes its answer as it opens: "" (the dialog's default) when none is queued.
  std::string Open();
  std::deque<std::string> answers_;
  std::string title_ = "lumenforge";
  std::function<void()> whileOpen_;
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

struct HeadlessOptions {
  std::vector<std::string> commandLine;  // [0] the program, then the parameters
  bool trapErrors = false;
  std::optional<std::string> settingsFile;
};

class HeadlessConsole : public QObject, public ConsoleBackend {
 public:
  explicit HeadlessConsole(HeadlessOptions options);
  ~HeadlessConsole() override;

  bool Start() override;
  void Answer(const std::string& answer) override { dialogs_.Queue(answer); }
  void Unset(const std::string& name) override { player_.Undefine(name); }
  void Set(const std::string& name, const std::string& value) override { player_.Define(name, value); }
  void Input(const QJsonObject& input) override;
  void Click(const QJsonObject& click) override;
  void Activate() override { window_.Activate(); }
  void Close() override { window_.RequestClose(); }
  void Calls(const std::vector<ConsoleCall>& frame) override;
  void Poll(const ConsoleCall& call) override;
  void Get(const std::string& name) override;
  void Window() override;
  bool Ended() const override { return host_.TerminateRequested() || window_.Closed(); }

 private:
  std::vector<std::string> ReadRecord() const;
  void RunCommand(const std::string& command, const std::string& args);
  void OnWindowChanged(const std::vector<std::string>& fields);
  void OnDesktopChanged(const std::vector<std::string>& fields);

  HeadlessOptions options_;
  services::QtEventLoop loop_;
  services::HeadlessWindow window_;
  services::HeadlessDesktop desktop_{&window_};
  ConsoleDialogs dialogs_;
  ConsoleHost host_;
  player::HeadlessPlayer player_;
  services::HeadlessScreenGrabber screen_;
  services::Services services_{dialogs_, window_, desktop_, loop_, window_, screen_};
  std::unique_ptr<families::BridgeWiring> wiring_;
  player::CommandQueue queue_;
};

}  // namespace lf::cli
