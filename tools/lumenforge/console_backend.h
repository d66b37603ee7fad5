#pragma once
// What the console drives: the headless model, or in player mode a real projector. The console
// (bridge_console.h) reads the requests, checks them, runs their parts in their order through
// this interface and keeps the waits; a backend does each part and writes the events it causes.
#include <QJsonObject>
#include <functional>
#include <string>
#include <vector>

namespace lf::cli {

struct ConsoleCall {
  std::string call;
  std::string args;
};

class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;

  // Opens the window as the player's start does. False when the backend cannot run; it has
  // said why on stderr.
  virtual bool Start() = 0;
  virtual void Answer(const std::string& answer) = 0;
  virtual void Unset(const std::string& name) = 0;
  virtual void Set(const std::string& name, const std::string& value) = 0;
  virtual void Input(const QJsonObject& input) = 0;
  virtual void Click(const QJsonObject& click) = 0;
  virtual void Activate() = 0;
  virtual void Close() = 0;
  // The movie issues these commands in one frame, in this order; returns when all have run. A
  // command that waits lets the ones after it run first, nested in its wait.
  virtual void Calls(const std::vector<ConsoleCall>& frame) = 0;
  // Runs a command for a wait's poll: no done event.
  virtual void Poll(const ConsoleCall& call) = 0;
  virtual void Get(const std::string& name) = 0;
  virtual void Window() = 0;
  // The window has closed or the error box was answered Abort.
  virtual bool Ended() const = 0;

  // Set by the console: a command wrote a variable; the backend ended while no request ran.
  std::function<void(const std::string& name, const std::string& value)> variableWritten;
  std::function<void()> endedOnItsOwn;
};

}  // namespace lf::cli
