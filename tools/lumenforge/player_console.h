#pragma once
// The console's player mode: a real projector on the current display, packed with the console's
// movie and the options `pack` takes, driven through its console link (app/qt_console_link.h).
// The projector writes the event lines; this backend sends it each part of a request, passes its
// lines on and waits until it has done the part.
//
// With LUMENFORGE_PLAYER_CONSOLE naming a socket path, a projector is kept there for the consoles
// that follow: a console with the same options, parameters, working folder and environment
// uses the one that is running (in a fresh window), any other ends it and starts its own there.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "lumenforge/cli.h"
#include "lumenforge/console_backend.h"
#include "platform/spawn.h"

class QLocalSocket;

namespace lf::cli {

struct PlayerOptions {
  std::vector<std::string> packOptions;  // as given on the command line
  std::vector<std::string> parameters;   // the projector's command-line parameters
  bool trapErrors = false;
};

class PlayerConsole : public QObject, public ConsoleBackend {
 public:
  explicit PlayerConsole(PlayerOptions options);
  ~PlayerConsole() override;

  bool Start() override;
  void Answer(const std::string& answer) override;
  void Unset(const std::string& name) override;
  void Set(const std::string& name, const std::string& value) override;
  void Input(const QJsonObject& input) override;
  void Click(const QJsonObject& click) override;
  void Activate() override;
  void Close() override;
  void Calls(const std::vector<ConsoleCall>& frame) override;
  void Poll(const ConsoleCall& call) override;
  void Get(const std::string& name) override;
  void Window() override;
  bool Ended() const override { return ended_; }

 private:
  // The options, parameters, working folder and environment, as one text.
  std::string Key() const;
  enum class KeptProjector { kUsed, kNone, kBusy };
  KeptProjector UseKeptProjector(const QString& path);
  bool StartProjector(const QString& path, bool kept);
  bool Connect(const QString& path, int timeoutMs);
  // Sends a message and passes the projector's lines on until it has done it.
  void Do(const QJsonArray& message);
  void Send(const QJsonArray& message);
  void OnReadable();
  void HandleLine(const QByteArray& line);
  void Lost();

  PlayerOptions options_;
  std::string key_;
  QLocalSocket* socket_ = nullptr;
  QByteArray input_;
  bool started_ = false;  // the projector plays for this console
  bool idle_ = false;
  bool ended_ = false;
  std::optional<QJsonObject> hello_;
  std::optional<platform::Child> projector_;  // started for this console alone
  std::string folder_;                        // where its executable was packed
};

}  // namespace lf::cli
