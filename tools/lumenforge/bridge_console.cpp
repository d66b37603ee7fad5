/*
 * Runs the bridge console's request loop. Stdin is read without blocking through a
 * QSocketNotifier, and Pump takes complete lines one at a time; each is parsed and fully checked
 * by CheckRequest before Dispatch hands its parts to the backend. A wait started by a line holds
 * back all later lines until a matching variable write, its timer, or a polled command's write
 * ends it; then a "waited" event is emitted and Pump resumes. The backend reports writes and its
 * own end through two callbacks set in the constructor, and written_ keeps each variable's latest
 * value so a "holds" wait can end at once.
 */
#include "lumenforge/bridge_console.h"

#include <fcntl.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>

#include "lumenforge/console_events.h"

namespace lf::cli {

namespace {

// An empty array passes.
bool IsStringArray(const QJsonValue& v) {
  if (!v.isArray()) return false;
  for (const QJsonValue& item : v.toArray()) {
    if (!item.isString()) return false;
  }
  return true;
}

// Checks a request before any of it runs; returns the problem, or "" when it is fine.
std::string CheckRequest(const QJsonObject& request) {
  // Every key is checked before the cross-key rules; the first problem found is the one reported,
  // and no part of the line runs.
  for (auto it = request.begin(); it != request.end(); ++it) {
    const std::string key = it.key().toStdString();
    const QJsonValue& value = it.value();
    if (key == "answer" || key == "unset") {
      if (!IsStringArray(value)) return "\"" + key + "\" takes an array of strings";
    } else if (key == "set") {
      if (!value.isObject()) return "\"set\" takes an object of names and values";
      const QJsonObject vars = value.toObject();
      for (auto v = vars.begin(); v != vars.end(); ++v) {
        // Arrays and objects are rejected; null passes and unsets the variable in Define.
        if (v.value().isArray() || v.value().isObject())
          return "the value of \"" + v.key().toStdString() + "\" must be a string, a number, a boolean or null";
      }
    } else if (key == "calls") {
      if (!value.isArray() || value.toArray().isEmpty()) return "\"calls\" takes a list of {\"call\": C, \"args\": A}";
      for (const QJsonValue& call : value.toArray()) {
        const QJsonObject c = call.toObject();
        // The size check forbids other keys: {"call":"f"} and {"call":"f","args":"x"} pass, while
        // {"call":"f","x":1} fails.
        if (!call.isObject() || !c.value("call").isString() || (c.contains("args") && !c.value("args").isString()) ||
            c.size() != (c.contains("args") ? 2 : 1))
          return "\"calls\" takes a list of {\"call\": C, \"args\": A}";
      }
    } else if (key == "call" || key == "args" || key == "get") {
      if (!value.isString()) return "\"" + key + "\" takes a string";
    } else if (key == "wait") {
      const QJsonObject wait = value.toObject();
      // ms must be a non-negative number; 0 is allowed.
      if (!value.isObject() || !wait.value("ms").isDouble() || wait.value("ms").toDouble() < 0)
        return "\"wait\" takes {\"ms\": N} with an optional \"name\" and \"value\"";
      if (wait.contains("name") && !wait.value("name").isString()) return "the name of a wait is a string";
      for (const char* match : {"value", "except", "contains", "holds"}) {
        // Each match condition needs a name to compare against.
        if (wait.contains(match) && (!wait.value(match).isString() || !wait.contains("name")))
          return std::string("the ") + match + " of a wait is a string and needs a name";
      }
      if (wait.contains("poll")) {
        const QJsonObject poll = wait.value("poll").toObject();
        if (!wait.value("poll").isObject() || !poll.value("call").isString() ||
            (poll.contains("args") && !poll.value("args").isString()) || !wait.contains("name"))
          return "the poll of a wait is {\"call\": C, \"args\": A} and needs a name";
      }
    } else if (key == "window" || key == "activate" || key == "close") {
      // Only the literal true passes; false or 1 is rejected.
      if (value != QJsonValue(true)) return "\"" + key + "\" takes true";
    } else if (key == "input" || key == "click") {
      if (!value.isObject()) return "\"" + key + "\" takes an object";
    } else {
      return "unknown request \"" + key + "\"";
    }
  }
  if (request.contains("args") && !request.contains("call")) return "\"args\" belongs to a \"call\"";
  if (request.contains("call") && request.contains("calls")) return "a line holds \"call\" or \"calls\", not both";
  // An empty object {} is rejected here.
  if (request.isEmpty() || (request.size() == 1 && request.contains("args"))) return "empty request";
  return "";
}

}  // namespace

Console::Console(ConsoleBackend& backend) : backend_(backend) {
  // Each write is recorded in written_ first, so a later "holds" wait sees it even when no wait is
  // active now.
  backend_.variableWritten = [this](const std::string& name, const std::string& value) {
    written_[name] = value;
    OnVariableWritten(name, value);
  };
  backend_.endedOnItsOwn = [this] {
    // While Pump runs a line, its own CheckEnd notices the end; otherwise the check is deferred to
    // the event loop, outside the backend's call stack.
    if (!busy_) QTimer::singleShot(0, this, &Console::CheckEnd);
  };
}

Console::~Console() {
  // Cleared so the backend cannot call into a destroyed console.
  backend_.variableWritten = nullptr;
  backend_.endedOnItsOwn = nullptr;
}

int Console::Run() {
  // A backend that fails to start gives exit code 1; one that has already ended gives 0 without
  // stdin being read.
  if (!backend_.Start()) return 1;
  CheckEnd();
  if (ended_) return 0;
  ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
  stdin_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
  connect(stdin_, &QSocketNotifier::activated, this, &Console::OnStdinReadable);
  return QCoreApplication::exec();
}

void Console::OnStdinReadable() {
  char buffer[65536];
  while (true) {
    // Reads until no data is left; a read of 0 is end of input, and the notifier is disabled so it
    // does not fire again.
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
      input_.append(buffer, n);
      continue;
    }
    if (n == 0) {
      inputEnded_ = true;
      stdin_->setEnabled(false);
    }
    break;  // EAGAIN: the rest comes with the next notification
  }
  Pump();
}

// Runs the complete lines read so far, one at a time; a wait holds the rest back.
void Console::Pump() {
  // busy_ blocks re-entry when a backend call turns the event loop and a notifier or timer calls
  // Pump again; bytes read meanwhile stay in input_ for this loop.
  if (busy_ || ended_) return;
  busy_ = true;
  while (!ended_ && !wait_) {
    qsizetype newline = input_.indexOf('\n');
    // A last line without a newline runs only once stdin has ended; {"get":"a"} with no trailing
    // newline waits for end of input.
    if (newline < 0 && !(inputEnded_ && !input_.isEmpty())) break;
    if (newline < 0) newline = input_.size();
    const QByteArray line = input_.left(newline);
    input_.remove(0, newline + 1);
    BeginBatch();
    HandleLine(line);
    // Checked after every line, so a line that closes the window stops the loop before the next
    // line runs.
    CheckEnd();
    FlushEvents();
  }
  busy_ = false;
  // End of input with nothing left and no wait quits with code 0; this path emits no exit event.
  if (!ended_ && !wait_ && inputEnded_ && input_.isEmpty()) {
    ended_ = true;
    QCoreApplication::exit(0);
  }
}

void Console::HandleLine(const QByteArray& line) {
  // Blank or whitespace-only lines are skipped without an error event.
  if (line.trimmed().isEmpty()) return;
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(line, &error);
  if (error.error != QJsonParseError::NoError) {
    Emit(console::ErrorLine("malformed request: " + error.errorString().toStdString() + " at offset " +
                            std::to_string(error.offset)));
    return;
  }
  if (!document.isObject()) {
    Emit(console::ErrorLine("bad request: a request is a JSON object"));
    return;
  }
  const QJsonObject request = document.object();
  if (const std::string problem = CheckRequest(request); !problem.empty()) {
    Emit(console::ErrorLine("bad request: " + problem));
    return;
  }
  Dispatch(request);
}

// The parts of one line, in the order of the request table.
void Console::Dispatch(const QJsonObject& request) {
  // Answers and variable changes run before input and calls, so the calls see them; the wait
  // starts last, after every call of the line.
  for (const QJsonValue& a : request.value("answer").toArray()) backend_.Answer(a.toString().toStdString());
  for (const QJsonValue& n : request.value("unset").toArray()) {
    written_.erase(n.toString().toStdString());
    backend_.Unset(n.toString().toStdString());
  }
  const QJsonObject vars = request.value("set").toObject();
  for (auto it = vars.begin(); it != vars.end(); ++it) Define(it.key(), it.value());
  if (request.contains("input")) backend_.Input(request.value("input").toObject());
  if (request.contains("click")) backend_.Click(request.value("click").toObject());
  if (request.contains("activate")) backend_.Activate();
  if (request.contains("close")) backend_.Close();
  // Since call and calls cannot share a line, the frame is either the single call or the list,
  // handed over in one Calls.
  std::vector<ConsoleCall> frame;
  if (request.contains("call"))
    frame.push_back({request.value("call").toString().toStdString(), request.value("args").toString().toStdString()});
  for (const QJsonValue& c : request.value("calls").toArray()) {
    const QJsonObject call = c.toObject();
    frame.push_back({call.value("call").toString().toStdString(), call.value("args").toString().toStdString()});
  }
  if (!frame.empty()) backend_.Calls(frame);
  if (request.contains("get")) backend_.Get(request.value("get").toString().toStdString());
  if (request.contains("window")) backend_.Window();
  if (request.contains("wait")) StartWait(request.value("wait").toObject());
}

void Console::Define(const QString& name, const QJsonValue& value) {
  const std::string key = name.toStdString();
  if (value.isNull() || value.isUndefined()) {
    written_.erase(key);
    // null unsets the variable, like an "unset" entry.
    return backend_.Unset(key);
  }
  // Booleans become "true" or "false"; numbers and strings go through QVariant, so 2.5 becomes
  // "2.5".
  written_[key] = value.isBool() ? (value.toBool() ? "true" : "false") : value.toVariant().toString().toStdString();
  backend_.Set(key, written_[key]);
}

void Console::StartWait(const QJsonObject& request) {
  // Only one wait exists at a time, since Pump runs no further line while wait_ is set.
  wait_ = std::make_unique<Wait>();
  wait_->name = request.value("name").toString();
  if (request.contains("value")) wait_->value = request.value("value").toString();
  if (request.contains("except")) wait_->except = request.value("except").toString();
  if (request.contains("contains")) wait_->part = request.value("contains").toString();
  if (request.contains("holds")) {
    // holds sets the expected value, overriding "value" when both are given, and also checks the
    // value already in written_.
    wait_->value = request.value("holds").toString();
    // Set or written by a command already: the wait is over before it starts.
    const auto now = written_.find(wait_->name.toStdString());
    if (now != written_.end() && QString::fromStdString(now->second) == *wait_->value) {
      // false means ended by a match, not by timeout; the end is queued so that it runs after the
      // current line finishes.
      wait_->over = false;
      QTimer::singleShot(0, this, &Console::EndWaitWhenOver);
    }
  }
  wait_->timer.setSingleShot(true);
  connect(&wait_->timer, &QTimer::timeout, this, [this] {
    // A match that came first keeps timedout false.
    if (!wait_->over) wait_->over = true;
    EndWaitWhenOver();
  });
  // ms is truncated to int; 0 makes the timeout fire on the next pass of the event loop.
  wait_->timer.start(static_cast<int>(request.value("ms").toDouble()));
  if (request.contains("poll")) {
    const QJsonObject poll = request.value("poll").toObject();
    wait_->poll = {poll.value("call").toString().toStdString(), poll.value("args").toString().toStdString()};
    connect(&wait_->pollTimer, &QTimer::timeout, this, &Console::Poll);
    // The polled command runs every 50 ms, and once right away.
    wait_->pollTimer.start(50);
    QTimer::singleShot(0, this, &Console::Poll);
  }
}

void Console::Poll() {
  // A polled command may turn the event loop itself; the timer does not start it twice.
  if (!wait_ || wait_->poll.call.empty() || wait_->polling) return;
  wait_->polling = true;
  backend_.Poll(wait_->poll);
  // The command may have ended the console, in which case CheckEnd has already dropped wait_.
  if (!wait_) return;  // the command ended the console
  wait_->polling = false;
  EndWaitWhenOver();
}

void Console::EndWaitWhenOver() {
  // If the wait becomes over while a poll runs, Poll calls this again once the command returns.
  if (wait_ && wait_->over && !wait_->polling) EndWait(*wait_->over);
}

void Console::OnVariableWritten(const std::string& name, const std::string& value) {
  // A wait without a name ends only by its timer.
  if (!wait_ || wait_->name.isEmpty() || wait_->name.toStdString() != name) return;
  // With except "0", for example, writing 0 is ignored and writing 5 ends the wait.
  if (wait_->value && wait_->value->toStdString() != value) return;
  if (wait_->except && wait_->except->toStdString() == value) return;
  if (wait_->part && value.find(wait_->part->toStdString()) == std::string::npos) return;
  // Ends after the command that wrote it has finished.
  if (!wait_->over) wait_->over = false;
  // Deferred so the wait ends after the writing command returns.
  QTimer::singleShot(0, this, &Console::EndWaitWhenOver);
}

void Console::EndWait(bool timedOut) {
  // The line is built before wait_ is reset, because it reads the name; a nameless wait reports
  // null.
  EventLine line("waited");
  line.Add("name", wait_->name.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(wait_->name));
  line.Add("timedout", timedOut);
  wait_.reset();
  Emit(line);
  CheckEnd();
  // Pump is queued rather than called, so held lines resume from the event loop after the current
  // call stack unwinds.
  QTimer::singleShot(0, this, &Console::Pump);
}

// The console ends when the window has closed or the error box was answered Abort.
void Console::CheckEnd() {
  // Runs at most once; a pending wait is dropped without a "waited" event, and exit is the last
  // event emitted.
  if (ended_ || !backend_.Ended()) return;
  ended_ = true;
  wait_.reset();
  Emit(EventLine("exit"));
  QCoreApplication::exit(0);
}

}  // namespace lf::cli
