/*
 * Starts child programs with fork and execve and follows them through pidfds. Spawn builds argv
 * and the environment before forking, so the child only uses pointers prepared in advance.
 * RunChild resets the child's session, signals, priority, folder and descriptors. It reports a
 * failed chdir or exec as a ChildFailure record over a close-on-exec pipe. The parent's read of
 * that pipe gets end-of-file when exec succeeds, or a whole record when it fails, so Spawn knows
 * the outcome before it returns. kStartVariables is filled once at static initialisation and only
 * read afterwards.
 */
#include "platform/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <optional>

#include "platform/environment.h"

extern char** environ;

namespace lf::platform {

namespace {

// rfind at position 0 is a prefix test: any name beginning with QT matches, and LD_LIBRARY_PATH
// matches only exactly.
bool IsPlayerOwnVariable(std::string_view name) { return name.rfind("QT", 0) == 0 || name == "LD_LIBRARY_PATH"; }

// The player's own variables as they were before main() ran, so that what the player sets for
// itself later can be kept from its children.
std::map<std::string, std::string> CaptureStartVariables() {
  std::map<std::string, std::string> start;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    const size_t eq = text.find('=');
    if (eq != std::string_view::npos && IsPlayerOwnVariable(text.substr(0, eq))) {
      start.emplace(std::string(text.substr(0, eq)), std::string(text.substr(eq + 1)));
    }
  }
  return start;
}
const std::map<std::string, std::string> kStartVariables = CaptureStartVariables();

enum class Stage : int { kChdir = 1, kExec = 2 };
// The child writes this record whole and the parent reads it as one record; a read of fewer bytes
// is not treated as a failure.
struct ChildFailure {
  Stage stage;
  int error;
};

// Only async-signal-safe calls from here to exec: the parent may have other threads.
void WriteFailure(int fd, Stage stage) {
  // errno is copied first, so the record carries the error of the chdir or execve that just
  // failed.
  const ChildFailure failure{stage, errno};
  [[maybe_unused]] ssize_t ignored = ::write(fd, &failure, sizeof failure);
  ::_exit(127);
}

void ApplyNice(int target) {
  errno = 0;
  const int current = ::getpriority(PRIO_PROCESS, 0);
  // getpriority can legitimately return -1, so errno, cleared above, is what tells an error apart
  // from that value.
  if (errno != 0 || target == current) return;
  // Raising the nice value is always allowed, so after a failed call with a target above the
  // current value nothing more is tried.
  if (::setpriority(PRIO_PROCESS, 0, target) == 0 || target > current) return;
  // Lower only as far as RLIMIT_NICE allows (its ceiling c permits nice values down to 20 - c).
  rlimit limit{};
  if (::getrlimit(RLIMIT_NICE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  // Example: an RLIMIT_NICE of 30 gives a floor of -10, so a request for -20 from a current value
  // of 0 settles at -10.
  const int floor = 20 - static_cast<int>(limit.rlim_cur);
  if (floor > target && floor < current) ::setpriority(PRIO_PROCESS, 0, floor);
}

void CloseFrom(int first) {
  // close_range with an upper bound of ~0U closes every descriptor from `first` on. When that call
  // fails, each descriptor up to the open-file limit, or up to 65536, is closed one at a time.
  if (::syscall(SYS_close_range, first, ~0U, 0) == 0) return;
  const long max = ::sysconf(_SC_OPEN_MAX);
  for (long fd = first; fd < (max > 0 ? max : 65536); ++fd) ::close(static_cast<int>(fd));
}

[[noreturn]] void RunChild(const SpawnRequest& request, char* const* argv, char* const* envp, int errorPipe, int nice) {
  ::setsid();
  sigset_t all;
  sigemptyset(&all);
  ::sigprocmask(SIG_SETMASK, &all, nullptr);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
  ApplyNice(nice);
  // Duplicating to the lowest free descriptor at or above 3 keeps the report end clear of 0..2,
  // which dup2 overwrites with /dev/null next.
  const int report = ::fcntl(errorPipe, F_DUPFD_CLOEXEC, 3);
  if (!request.workingFolder.empty() && ::chdir(request.workingFolder.c_str()) != 0)
    WriteFailure(report, Stage::kChdir);
  const int devnull = ::open("/dev/null", O_RDWR);
  for (int fd = 0; fd <= 2; ++fd) ::dup2(devnull, fd);
  // The report end is moved to exactly 3 so that CloseFrom(4) keeps it. O_CLOEXEC closes it when
  // exec succeeds, which gives the parent end-of-file.
  if (report != 3) ::dup3(report, 3, O_CLOEXEC);
  CloseFrom(4);
  ::execve(request.program.c_str(), argv, envp);
  // Reached only when execve has failed.
  WriteFailure(3, Stage::kExec);
  ::_exit(127);
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> env;
  // Each start value still left in this copy after the loop had no entry in the current
  // environment, and is appended at the end.
  std::map<std::string, std::string> missing = kStartVariables;
  // The player's copy of the environment, with what movies set through lumenforge.setenvvar.
  for (const std::string& text : EnvironmentForChildren()) {
    const std::string name = text.substr(0, text.find('='));
    if (!IsPlayerOwnVariable(name)) {
      env.push_back(text);
      continue;
    }
    auto start = missing.find(name);
    // A player-own variable with no start value was set after startup and is dropped. Repeats
    // after the first are dropped too, because the first one erases the entry.
    if (start == missing.end()) continue;
    env.push_back(name + "=" + start->second);
    missing.erase(start);
  }
  for (const auto& [name, value] : missing) env.push_back(name + "=" + value);
  return env;
}

int NiceFor(SpawnPriority priority) {
  switch (priority) {
    case SpawnPriority::kIdle: return 19;
    case SpawnPriority::kNormal: return 0;
    case SpawnPriority::kHigh: return -10;
    case SpawnPriority::kRealtime: return -20;
  }
  return 0;
}

Child Spawn(const SpawnRequest& request) {
  // The argv and envp pointers point into args and env, which stay alive as locals across the
  // fork.
  std::vector<std::string> args = request.argv.empty() ? std::vector<std::string>{request.program} : request.argv;
  std::vector<std::string> env = ChildEnvironment();
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(env);
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw SpawnError(std::strerror(errno));
  const pid_t pid = ::fork();
  // The child never returns from RunChild: it either execs or exits with 127.
  if (pid == 0) RunChild(request, argv.data(), envp.data(), pipeFds[1], NiceFor(request.priority));
  // errno is saved before close can change it. Closing the write end is needed, or the read below
  // would never see end-of-file.
  const int forkError = errno;
  ::close(pipeFds[1]);
  if (pid < 0) {
    ::close(pipeFds[0]);
    throw SpawnError(std::strerror(forkError));
  }
  // The child has not been reaped yet, so its id cannot have been reused and the pidfd names this
  // child.
  Child child{pid, OpenPidfd(pid)};
  ChildFailure failure{};
  ssize_t got;
  do {
    got = ::read(pipeFds[0], &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  ::close(pipeFds[0]);
  // A full record means the child failed and is exiting with 127. It is reaped here so no zombie
  // is left, and its pidfd is closed.
  if (got == static_cast<ssize_t>(sizeof failure)) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (child.pidfd >= 0) ::close(child.pidfd);
    const std::string where = failure.stage == Stage::kChdir ? " in " + request.workingFolder : std::string();
    throw SpawnError("Cannot run " + request.program + where + ": " + std::strerror(failure.error));
  }
  return child;
}

int OpenPidfd(pid_t pid) {
  if (pid <= 0) return -1;
  const long fd = ::syscall(SYS_pidfd_open, pid, 0);
  if (fd < 0) return -1;
  ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
  return static_cast<int>(fd);
}

bool SignalPidfd(int pidfd, int signal) {
  // With no siginfo and no flags, the signal is sent the way kill would send it.
  return pidfd >= 0 && ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0;
}

bool ReapIfEnded(const Child& child) {
  int status = 0;
  // Returns false both while the child is still running and when waitpid fails, for example when
  // the child was reaped already.
  return ::waitpid(child.pid, &status, WNOHANG) == child.pid;
}

bool PidfdEnded(int pidfd, int waitMs) {
  if (pidfd < 0) return true;
  pollfd poller{pidfd, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&poller, 1, waitMs);
  } while (ready < 0 && errno == EINTR);
  // Zero means the timeout passed with the process still running; a poll error other than EINTR
  // also counts as still running.
  return ready > 0;
}

std::string FindInPath(const std::string& name, const std::string& pathList) {
  size_t start = 0;
  // The <= bound lets the entry after the last colon be tried, so a trailing colon yields one
  // more, empty, entry.
  while (start <= pathList.size()) {
    size_t end = pathList.find(':', start);
    if (end == std::string::npos) end = pathList.size();
    // An empty entry, as in "/bin::/usr/bin" or with a leading or trailing colon, stands for the
    // current folder.
    std::string candidate = end == start ? std::string(1, '.') : pathList.substr(start, end - start);
    candidate.append("/").append(name);
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = end + 1;
  }
  return "";
}

}  // namespace lf::platform
