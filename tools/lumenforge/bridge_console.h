#pragma once
// The bridge console's protocol: JSON request lines on stdin, checked, their parts run in a fixed
// order on a backend (the headless model or a real projector), waits kept here, event lines on
// stdout. One line is one frame of the movie: the calls it holds are issued together.
#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "lumenforge/console_backend.h"

class QJsonObject;
class QJsonValue;
class QSocketNotifier;

namespace lf::cli {

class Console : public QObject {
 public:
  explicit Console(ConsoleBackend& backend);
  ~Console() override;

  // Starts the backend, then reads stdin until it ends, the window closes or the error box is
  // answered Abort. Returns the exit code.
  int Run();

 private:
  void OnStdinReadable();
  void Pump();
  void HandleLine(const QByteArray& line);
  void Dispatch(const QJsonObject& request);
  void Define(const QString& name, const QJsonValue& value);
  void StartWait(const QJsonObject& wait);
  void EndWait(bool timedOut);
  void OnVariableWritten(const std::string& name, const std::string& value);
  void CheckEnd();

  ConsoleBackend& backend_;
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
    ConsoleCall poll;
    QTimer pollTimer;
    bool polling = false;
    std::optional<bool> over;  // set when the wait has ended, to whether it timed out
  };
  void Poll();
  // Ends the wait once it is over and no polled command is running.
  void EndWaitWhenOver();
  std::unique_ptr<Wait> wait_;
  std::map<std::string, std::string> written_;  // the last value each variable was set or written to
};

}  // namespace lf::cli
