/*
 * Serves the processes command family. exec hands a file or address to xdg-open. exec_adv stores
 * window, program, command line, folder and priority settings, then Start spawns the program and
 * records it as the last child; close, kill and lastid act on that child, and killbyid ends any
 * process by id. Every spawned child is kept in children_. When it has a pidfd, a QSocketNotifier
 * fires once it exits, so that Reap can collect it and drop it. Close and Quit throw until a Start
 * has succeeded.
 */
#include "system/processes.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "bridge/arguments.h"
#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "platform/own_executable.h"
#include "platform/paths.h"

namespace lf::system {

namespace {

using bridge::CommandContext;

// Words are separated only by space and tab, while Trim strips any white space.
bool IsSpace(char c) { return c == ' ' || c == '\t'; }

std::string Trim(std::string_view text) {
  size_t start = 0, end = text.size();
  while (start < end && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
  while (end > start && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return std::string(text.substr(start, end - start));
}

// The first word: up to the closing quote when it starts with one, else up to white space.
size_t ReadProgramWord(std::string_view line, size_t i, std::string& word) {
  if (i < line.size() && line[i] == '"') {
    const size_t close = line.find('"', i + 1);
    // Without a closing quote the rest of the line is the program. Backslashes inside are kept as
    // written: "C:\Program Files\a.exe" -x gives C:\Program Files\a.exe.
    word = std::string(line.substr(i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1));
    return close == std::string_view::npos ? line.size() : close + 1;
  }
  while (i < line.size() && !IsSpace(line[i])) word += line[i++];
  return i;
}

// A later word, with quotes grouping and backslashes escaping quotes.
size_t ReadWord(std::string_view line, size_t i, std::string& word) {
  bool quoted = false;
  // A closed group joins whatever follows it, so a"b c"d gives the single word ab cd.
  while (i < line.size() && (quoted || !IsSpace(line[i]))) {
    size_t slashes = 0;
    while (i < line.size() && line[i] == '\\') ++slashes, ++i;
    if (i < line.size() && line[i] == '"') {
      // 2n backslashes before a quote give n backslashes and toggle grouping; 2n+1 give n
      // backslashes and a literal quote. Example: a\\\"b gives a\"b.
      word.append(slashes / 2, '\\');
      if (slashes % 2 == 1) {
        word += '"';
      } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
        word += '"';
        ++i;
      } else {
        quoted = !quoted;
      }
      ++i;
    } else {
      word.append(slashes, '\\');
      if (slashes == 0 && i < line.size()) word += line[i++];
    }
  }
  return i;
}

bool LooksLikeAddress(std::string_view target) {
  // A scheme of two or more letters ("c:" is a drive).
  size_t i = 0;
  while (i < target.size() && (std::isalnum(static_cast<unsigned char>(target[i])) || target[i] == '+' ||
                               target[i] == '-' || target[i] == '.')) {
    ++i;
  }
  return i >= 2 && i < target.size() && target[i] == ':' && std::isalpha(static_cast<unsigned char>(target[0]));
}

std::string Absolute(const std::string& path) {
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute.lexically_normal().string();
}

bool IsExecutableFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

// A bare name is looked for next to the projector, then along PATH; a path is translated.
std::string ResolveProgram(const std::string& program) {
  // Any slash, backslash or colon makes it a path. A bare name found neither beside the projector
  // nor on PATH is returned as it is; /usr/bin:/bin stands in when PATH is unset.
  if (program.find_first_of("/\\:") != std::string::npos) return platform::NativePath(program);
  const std::string beside = (platform::OwnExecutableFolder() / program).string();
  if (IsExecutableFile(beside)) return beside;
  const char* path = std::getenv("PATH");
  const std::string found = platform::FindInPath(program, path ? path : "/usr/bin:/bin");
  return found.empty() ? program : found;
}

void SetPriorityCode(const std::string& code, platform::SpawnPriority& priority) {
  using P = platform::SpawnPriority;
  // Codes other than "1" to "4" leave the previous value, so an exec_adv without a valid code
  // keeps the last one's priority; SetShowCode behaves the same for the show state.
  if (code == "1") priority = P::kIdle;
  if (code == "2") priority = P::kNormal;
  if (code == "3") priority = P::kHigh;
  if (code == "4") priority = P::kRealtime;
}

void SetShowCode(const std::string& code, ShowState& show) {
  if (code == "1") show = ShowState::kHide;
  if (code == "2") show = ShowState::kMinimize;
  if (code == "3") show = ShowState::kMaximize;
  if (code == "4") show = ShowState::kNormal;
}

}  // namespace

std::vector<std::string> SplitWindowsCommandLine(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size() && IsSpace(line[i])) ++i;
  // A blank line gives no words; otherwise there is always a first word, which may be empty, as
  // for "".
  if (i == line.size()) return words;
  std::string word;
  i = ReadProgramWord(line, i, word);
  words.push_back(word);
  while (true) {
    while (i < line.size() && IsSpace(line[i])) ++i;
    if (i >= line.size()) break;
    word.clear();
    i = ReadWord(line, i, word);
    words.push_back(word);
  }
  return words;
}

ProcessesFamily::ProcessesFamily() = default;

ProcessesFamily::~ProcessesFamily() {
  // The children go on running; only our hold on them ends.
  for (auto& [pid, tracked] : children_) {
    delete tracked.notifier;
    ::close(tracked.child.pidfd);
  }
}

void ProcessesFamily::Track(const platform::Child& child) {
  Tracked& tracked = children_[child.pid];
  tracked.child = child;
  if (child.pidfd < 0) return;
  // A pidfd becomes readable when its process exits, which calls Reap for this pid.
  tracked.notifier = new QSocketNotifier(child.pidfd, QSocketNotifier::Read);
  const pid_t pid = child.pid;
  QObject::connect(tracked.notifier, &QSocketNotifier::activated, [this, pid] { Reap(pid); });
}

void ProcessesFamily::Reap(pid_t pid) {
  auto it = children_.find(pid);
  if (it == children_.end() || !platform::ReapIfEnded(it->second.child)) return;
  // Reap can run inside this notifier's own activated signal, so the notifier is disabled now and
  // deleted later by the event loop.
  if (it->second.notifier) {
    it->second.notifier->setEnabled(false);
    it->second.notifier->deleteLater();
  }
  ::close(it->second.child.pidfd);
  children_.erase(it);
}

int ProcessesFamily::LastChildPidfd() {
  auto it = children_.find(lastPid_);
  // lastPid_ is 0 before any start and after a failed one, and a reaped child is no longer in the
  // map; both give -1.
  if (it == children_.end()) return -1;
  if (platform::PidfdEnded(it->second.child.pidfd)) {
    Reap(lastPid_);
    return -1;
  }
  return it->second.child.pidfd;
}

void ProcessesFamily::Exec(CommandContext& ctx) {
  const std::string target = ctx.Value(1);
  const char* path = std::getenv("PATH");
  const std::string opener = platform::FindInPath("xdg-open", path ? path : "/usr/bin:/bin");
  // Nothing happens without xdg-open on the path or without a target; exec never changes the last
  // child.
  if (opener.empty() || target.empty()) return;
  // An absolute path can never be taken for an option.
  const std::string argument = LooksLikeAddress(target) ? target : Absolute(platform::NativePath(target));
  try {
    Track(platform::Spawn({opener, {"xdg-open", argument}, "", platform::SpawnPriority::kNormal}));
  } catch (const platform::SpawnError&) {
    // The outcome of an open is not reported.
  }
}

void ProcessesFamily::ExecAdvanced(CommandContext& ctx) {
  std::string values[11];
  // Parameters 1 to 10, with values[0] unused. Parameter 2 is top before 3 left, and 4 is height
  // before 5 width.
  for (int n = 1; n <= 10; ++n) values[n] = ctx.Value(n);
  window_.title = values[1];
  window_.top = bridge::StrictToInt(values[2]);
  window_.left = bridge::StrictToInt(values[3]);
  window_.height = bridge::StrictToInt(values[4]);
  window_.width = bridge::StrictToInt(values[5]);
  applicationName_ = values[6];
  commandLine_ = values[7];
  workingFolder_ = values[8];
  SetPriorityCode(values[9], priority_);
  // The settings are stored before Start, so they remain even when the start throws.
  SetShowCode(values[10], window_.show);
  Start();
}

void ProcessesFamily::Start() {
  // Cleared first, so a spawn that throws leaves close and kill reporting "not running" and lastid
  // giving 0.
  started_ = false;
  lastPid_ = 0;
  platform::SpawnRequest request;
  request.argv = SplitWindowsCommandLine(commandLine_);
  const std::string application = Trim(applicationName_);
  // A non-blank application name chooses the program while argv still comes from the command line,
  // so argv[0] may differ from the program that runs.
  const std::string program = application.empty() ? (request.argv.empty() ? "" : request.argv[0]) : application;
  if (program.empty()) throw std::runtime_error("Cannot run a program: the command line is empty");
  request.program = ResolveProgram(program);
  // argv is empty only when the command line is blank and an application name was given; that name
  // becomes argv[0].
  if (request.argv.empty()) request.argv = {program};
  const std::string folder = Trim(workingFolder_);
  if (!folder.empty()) request.workingFolder = platform::NativePath(folder);
  request.priority = priority_;
  const platform::Child child = platform::Spawn(request);
  Track(child);
  lastPid_ = child.pid;
  started_ = true;
  windows_->Place(child.pid, window_);
}

void ProcessesFamily::Close() {
  if (!started_) throw std::runtime_error("Process is not running");
  // A failed signal is reported with the text for ESRCH.
  if (!platform::SignalPidfd(LastChildPidfd(), SIGKILL)) throw std::runtime_error(std::strerror(ESRCH));
}

void ProcessesFamily::Quit() {
  if (!started_) throw std::runtime_error("Process is not running");
  const int pidfd = LastChildPidfd();
  // An ended child has just been reaped and nothing more happens. Otherwise its windows are asked
  // to close before SIGTERM, and the signal's result is ignored.
  if (pidfd < 0) return;
  windows_->Close(lastPid_);
  platform::SignalPidfd(pidfd, SIGTERM);
}

void ProcessesFamily::KillById(CommandContext& ctx) {
  const int pid = ctx.StrictInt(1);
  const int timeoutMs = ctx.StrictInt(2);
  // Ids of zero and below would reach our process group or every process.
  if (pid <= 0 || pid == ::getpid()) return;
  auto own = children_.find(pid);
  // A copy of the descriptor: reaping our own child while we wait closes the original.
  const int pidfd =
      own != children_.end() ? ::fcntl(own->second.child.pidfd, F_DUPFD_CLOEXEC, 0) : platform::OpenPidfd(pid);
  if (pidfd < 0) return;
  windows_->Close(pid);
  // The windows are asked to close whether or not the process is our child; a failed SIGTERM skips
  // both the wait and the SIGKILL.
  if (platform::SignalPidfd(pidfd, SIGTERM)) {
    services::EventLoop& loop = ctx.Loop();  // forgets what was read ahead: other commands may run
    // A negative timeout counts as 0: SIGKILL then follows SIGTERM at once unless the process has
    // already ended.
    const long long deadline = loop.Now() + std::max(timeoutMs, 0);
    while (!platform::PidfdEnded(pidfd) && loop.Now() < deadline) {
      // Events other than user input keep being handled while waiting. PidfdEnded is given at most
      // 10 ms each time, or less when the deadline is nearer.
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      platform::PidfdEnded(pidfd, static_cast<int>(std::min<long long>(10, deadline - loop.Now())));
    }
    if (!platform::PidfdEnded(pidfd)) platform::SignalPidfd(pidfd, SIGKILL);
  }
  ::close(pidfd);
}

void ProcessesFamily::RegisterCommands(bridge::CommandTable& table) {
  const auto family = bridge::kProcessesFamily;
  table.Register(family, "exec", [this](CommandContext& ctx) { Exec(ctx); });
  table.Register(family, "exec_adv", [this](CommandContext& ctx) { ExecAdvanced(ctx); });
  table.Register(family, "exec_adv_close", [this](CommandContext&) { Close(); });
  table.Register(family, "exec_adv_kill", [this](CommandContext&) { Quit(); });
  table.Register(family, "exec_adv_killbyid", [this](CommandContext& ctx) { KillById(ctx); });
  table.Register(family, "exec_adv_lastid",
                 [this](CommandContext& ctx) { ctx.SetResult(1, std::to_string(lastPid_)); });
}

}  // namespace lf::system
