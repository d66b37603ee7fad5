/*
 * Runs the console against a separate projector process, over a local socket: compact JSON arrays
 * go out one per line, and JSON objects come back. Start either reuses a projector kept at the
 * path in LUMENFORGE_PLAYER_CONSOLE, when that projector reports the same key built from the pack
 * options, parameters, folder and environment, or packs the console movie into a projector of its
 * own in a temporary folder. Every command then goes through Do, which sends one message and
 * blocks until the projector says it is idle or has ended. Meanwhile OnReadable splits replies
 * into lines, and HandleLine either updates the link state or passes the line on as an event.
 */
#include "lumenforge/player_console.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

#include "lumenforge/console_events.h"
#include "lumenforge/console_movie.h"
#include "platform/environment.h"
#include "platform/own_executable.h"
#include "platform/user_folders.h"
#include "platform/whole_file.h"

extern char** environ;

namespace lf::cli {

namespace {

namespace fs = std::filesystem;

constexpr int kStartMs = 60000;  // a loaded machine can take long to bring a projector up
// Size of the console movie built for each projector.
constexpr int kConsoleWidth = 640, kConsoleHeight = 420;

// Variables a shell sets on its own, which say nothing about the console's surroundings.
bool VolatileVariable(const std::string& name) {
  // LUMENFORGE_PLAYER_CONSOLE is left out too, so the key does not depend on where a projector is
  // kept.
  return name == "_" || name == "PWD" || name == "OLDPWD" || name == "SHLVL" || name == "LUMENFORGE_PLAYER_CONSOLE";
}

// Signal 0 only probes; a process this user may not signal reports EPERM and counts as still
// present.
bool ProcessGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

template <typename Condition>
bool WaitUntil(Condition done, int timeoutMs) {
  // Polls every 20 ms and returns false once the deadline has passed with the condition still
  // unmet.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QThread::msleep(20);
  }
  return true;
}

}  // namespace

PlayerConsole::PlayerConsole(PlayerOptions options) : options_(std::move(options)) {
  // The socket is parented to this object, so Qt deletes it with the console. The blocking waits
  // below depend on waitForReadyRead delivering readyRead to OnReadable.
  socket_ = new QLocalSocket(this);
  connect(socket_, &QLocalSocket::readyRead, this, &PlayerConsole::OnReadable);
}

PlayerConsole::~PlayerConsole() {
  if (socket_->state() == QLocalSocket::ConnectedState) {
    // Only a projector this console started itself, recorded in projector_, is told to quit; a
    // kept one is just disconnected and goes on running.
    if (projector_) Send({"quit"});
    socket_->flush();
    socket_->disconnectFromServer();
  }
  if (projector_) {
    // The projector gets up to 30 s to exit cleanly, then SIGKILL; waitpid reaps it either way.
    if (!platform::PidfdEnded(projector_->pidfd, 30000)) platform::SignalPidfd(projector_->pidfd, SIGKILL);
    ::waitpid(projector_->pid, nullptr, 0);
    ::close(projector_->pidfd);
  }
  std::error_code ec;
  // folder_ is empty when a kept projector was used, so that projector's folder is left alone.
  if (!folder_.empty()) fs::remove_all(folder_, ec);
}

std::string PlayerConsole::Key() const {
  std::ostringstream text;
  // A file an option names (a settings record, a resource) counts with what it holds.
  for (const std::string& o : options_.packOptions) {
    text << o << '\n';
    // "--settings=a.rec" gives a.rec; with no '=', npos + 1 wraps to 0 and the whole option is
    // tried as a path.
    const std::string path = o.substr(o.find('=') + 1);
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) text << platform::ReadWholeFile(path).value_or("") << '\n';
  }
  // Separates the options from the parameters, so the same strings moved from one side to the
  // other give a different key.
  text << "--\n";
  for (const std::string& p : options_.parameters) text << p << '\n';
  std::error_code ec;
  text << fs::current_path(ec).string() << '\n';
  std::vector<std::string> env;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string line(*entry);
    if (!VolatileVariable(line.substr(0, line.find('=')))) env.push_back(line);
  }
  // Sorted so that the order of the environment does not change the key.
  std::sort(env.begin(), env.end());
  for (const std::string& e : env) text << e << '\n';
  std::ostringstream key;
  key << std::hex << std::hash<std::string>{}(text.str());
  return key.str();
}

bool PlayerConsole::Start() {
  key_ = Key();
  const QString kept = qEnvironmentVariable("LUMENFORGE_PLAYER_CONSOLE");
  bool ready = false;
  // Consoles started together take their turns at the kept projector.
  const int lock =
      kept.isEmpty() ? -1 : ::open((kept.toStdString() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock >= 0) ::flock(lock, LOCK_EX);
  // With no kept path there is nothing to share, so the flow takes the same branch as for a busy
  // projector.
  const KeptProjector found = kept.isEmpty() ? KeptProjector::kBusy : UseKeptProjector(kept);
  if (found == KeptProjector::kUsed) {
    ready = true;
  } else if (found == KeptProjector::kNone) {
    // A failed start of a kept projector is final: found is kNone, not kBusy, so there is no
    // fallback to a projector of its own.
    ready = StartProjector(kept, true);
  }
  if (lock >= 0) ::close(lock);
  if (found == KeptProjector::kBusy) {
    // No projector is kept, or another console is using it: one for this console alone.
    std::string pattern = platform::TempFolder() + "/lumenforge-console.XXXXXX";
    if (!::mkdtemp(pattern.data())) {
      Fail("bridge", "cannot create a folder in " + platform::TempFolder());
      return false;
    }
    folder_ = pattern;
    ready = StartProjector(QString::fromStdString(folder_ + "/link"), false);
  }
  if (!ready) return false;
  // Drops anything left over from the hello exchange before events start to count.
  input_.clear();
  // Set before the first Do, so HandleLine passes events on from here onward.
  started_ = true;
  Do({"start", options_.trapErrors});
  return true;
}

// A projector kept at `path` that was started for the same surroundings serves this console too.
PlayerConsole::KeptProjector PlayerConsole::UseKeptProjector(const QString& path) {
  if (!Connect(path, 1000)) return KeptProjector::kNone;
  Send({"hello"});
  // The loop body is empty because each wait delivers readyRead, whose handler sets hello_. The
  // loop ends after 10 s of silence or when the connection closes.
  while (!hello_ && socket_->state() == QLocalSocket::ConnectedState && socket_->waitForReadyRead(10000)) {
  }
  if (!hello_) {
    socket_->abort();
    return KeptProjector::kBusy;  // it serves another console, which closed this connection
  }
  if (hello_->value("key").toString().toStdString() == key_) return KeptProjector::kUsed;
  // Another console's projector: it ends, and this console starts its own in its place.
  Send({"quit"});
  socket_->waitForDisconnected(10000);
  socket_->abort();
  const auto pid = static_cast<pid_t>(hello_->value("pid").toInteger());
  // A projector started for other surroundings is asked to quit and given 30 s to vanish before
  // SIGKILL, and only then does this console start its own.
  if (pid > 0 && !WaitUntil([pid] { return ProcessGone(pid); }, 30000)) ::kill(pid, SIGKILL);
  // Cleared so that a later hello is waited for afresh.
  hello_.reset();
  return KeptProjector::kNone;
}

bool PlayerConsole::StartProjector(const QString& path, bool kept) {
  const std::string folder = kept ? path.toStdString() + ".d" : folder_;
  std::error_code ec;
  // A kept folder is emptied first, which drops whatever an earlier projector at that path left
  // behind.
  if (kept) fs::remove_all(folder, ec);
  fs::create_directories(folder, ec);
  const std::string movie = folder + "/console.swf";
  const std::vector<uint8_t> bytes = BuildConsoleMovie(kConsoleWidth, kConsoleHeight);
  platform::WriteWholeFile(movie, std::string(bytes.begin(), bytes.end()));
  // Projectors of one name share a single-instance guard and the movie's stored data: a kept
  // one is named after the surroundings it was started for, any other after its own folder.
  const std::string executable =
      folder + "/lumenforge-console-" + (kept ? key_ : fs::path(folder).filename().string().substr(19));
  ParsedArgs pack = ParsePackArgs(options_.packOptions);
  pack.positional = {movie};
  pack.options["output"] = {executable};
  pack.flags.push_back("quiet");
  // The default caption applies only when neither a settings record nor a caption was given.
  if (!pack.Has("settings") && !pack.Has("caption")) pack.options["caption"] = {"lumenforge"};
  // What pack says goes to stderr only when it fails: the headless console takes the same record
  // without a word, and a console's output is its events.
  std::ostringstream said;
  std::streambuf* const stderrBuffer = std::cerr.rdbuf(said.rdbuf());
  const int packed = Pack("bridge", pack);
  // stderr is restored before anything else is written, and the captured text is replayed only
  // when Pack failed.
  std::cerr.rdbuf(stderrBuffer);
  if (packed != kOk) {
    std::cerr << said.str();
    return false;
  }
  const fs::path runtime = platform::OwnExecutableFolder() / ".." / "runtime" / "ruffle";
  // Falls back to a runtime beside the tool only when the variable is unset and that runtime's
  // script exists.
  if (!std::getenv("LUMENFORGE_RUNTIME") && fs::exists(runtime / "ruffle.js"))
    platform::SetEnvironmentValue("LUMENFORGE_RUNTIME", fs::weakly_canonical(runtime).string());
  platform::SetEnvironmentValue("LUMENFORGE_CONSOLE", path.toStdString());
  platform::SetEnvironmentValue("LUMENFORGE_CONSOLE_KEY", key_);
  std::vector<std::string> argv = {executable};
  argv.insert(argv.end(), options_.parameters.begin(), options_.parameters.end());
  platform::Child child;
  try {
    child = platform::Spawn({executable, argv, "", platform::SpawnPriority::kNormal});
  } catch (const std::exception& e) {
    Fail("bridge", std::string("cannot start the projector: ") + e.what());
    return false;
  }
  if (kept) {
    // A kept projector is recorded by its pid in a file rather than in projector_, so the
    // destructor never quits or kills it.
    platform::WriteWholeFile(path.toStdString() + ".pid", std::to_string(child.pid) + "\n");
  } else {
    projector_ = child;
  }
  bool ended = false;
  // Retries the connection on every poll for up to kStartMs, stopping early if the child ends; the
  // outcome is read from the socket state below.
  WaitUntil(
      [&] {
        if (Connect(path, 100)) return true;
        ended = platform::PidfdEnded(child.pidfd);
        return ended;
      },
      kStartMs);
  if (kept) ::close(child.pidfd);  // the kept one is not this console's to wait for
  if (socket_->state() == QLocalSocket::ConnectedState) return true;
  Fail("bridge", std::string(ended ? "the projector ended" : "the projector did not answer") +
                     " before it came up: is DISPLAY (" + qEnvironmentVariable("DISPLAY").toStdString() +
                     ") a display that can be opened?");
  return false;
}

bool PlayerConsole::Connect(const QString& path, int timeoutMs) {
  // Drops any earlier connection, including a failed one, before trying again.
  socket_->abort();
  socket_->connectToServer(path);
  return socket_->waitForConnected(timeoutMs);
}

void PlayerConsole::Send(const QJsonArray& message) {
  // One compact JSON array per line, flushed so the projector sees it at once.
  socket_->write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
  socket_->flush();
}

void PlayerConsole::Do(const QJsonArray& message) {
  // Once the projector has ended, every command does nothing.
  if (ended_) return;
  idle_ = false;
  Send(message);
  while (!idle_ && !ended_) {
    // -1 waits without a limit; a false return means the connection ended or failed.
    if (!socket_->waitForReadyRead(-1)) {
      OnReadable();  // what came with the end
      if (!idle_) Lost();
    }
  }
}

void PlayerConsole::OnReadable() {
  input_ += socket_->readAll();
  // A partial last line stays in input_ until the rest of it arrives.
  for (qsizetype newline; (newline = input_.indexOf('\n')) >= 0;) {
    const QByteArray line = input_.left(newline);
    input_.remove(0, newline + 1);
    HandleLine(line);
  }
}

void PlayerConsole::HandleLine(const QByteArray& line) {
  // A line that is not a JSON object gives an empty object, so it has no link and is passed on as
  // an event once started.
  const QJsonObject object = QJsonDocument::fromJson(line).object();
  const QString link = object.value("link").toString();
  if (link == "idle") {
    idle_ = true;
  } else if (link == "hello") {
    hello_ = object;
  } else if (!started_) {
    return;  // what a kept projector says as this console asks it to end
  } else if (link == "ended") {
    ended_ = true;
    if (endedOnItsOwn) endedOnItsOwn();
  } else {
    EmitSpelled(line);
    // variableWritten hears only of events named setvariable.
    if (object.value("event").toString() == "setvariable" && variableWritten)
      variableWritten(object.value("name").toString().toStdString(), object.value("value").toString().toStdString());
  }
}

void PlayerConsole::Lost() {
  // Both Lost and an ended link message can arrive; ended_ makes the error report and the callback
  // happen only once.
  if (ended_) return;
  Emit(console::ErrorLine("player mode: the projector ended unexpectedly"));
  ended_ = true;
  if (endedOnItsOwn) endedOnItsOwn();
}

// Each command below is a single message sent through Do, so it returns only when the projector is
// idle again or has ended.
void PlayerConsole::Answer(const std::string& answer) { Do({"answer", QString::fromStdString(answer)}); }

void PlayerConsole::Unset(const std::string& name) { Do({"unset", QString::fromStdString(name)}); }

void PlayerConsole::Set(const std::string& name, const std::string& value) {
  Do({"set", QString::fromStdString(name), MovieText(value)});
}

void PlayerConsole::Input(const QJsonObject& input) { Do({"input", input}); }

void PlayerConsole::Click(const QJsonObject& click) { Do({"click", click}); }

void PlayerConsole::Activate() { Do({"activate"}); }

void PlayerConsole::Close() { Do({"close"}); }

void PlayerConsole::Calls(const std::vector<ConsoleCall>& frame) {
  QJsonArray calls;
  // Each call is sent as a two-element array holding its name and its arguments.
  for (const ConsoleCall& c : frame) calls.append(QJsonArray{MovieText(c.call), MovieText(c.args)});
  Do({"calls", calls});
}

void PlayerConsole::Poll(const ConsoleCall& call) { Do({"poll", MovieText(call.call), MovieText(call.args)}); }

void PlayerConsole::Get(const std::string& name) { Do({"get", QString::fromStdString(name)}); }

void PlayerConsole::Window() { Do({"window"}); }

}  // namespace lf::cli
