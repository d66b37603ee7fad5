// The entry of a standalone projector: a small program that needs nothing but the kernel (it is
// linked statically), so that it starts on any Linux machine. It checks that the system's C
// library can load the engine the projector carries, installs the engine once per user, has the
// engine's player check it, and then becomes that player (exec), which plays this file's movie.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "launcher/host_qt_environment.h"
#include "launcher/startup_error.h"
#include "platform/libc_version.h"
#include "platform/own_executable.h"
#include "platform/trace_log.h"
#include "projector/engine_bundle.h"
#include "projector/engine_install.h"
#include "projector/resources.h"

namespace {

namespace fs = std::filesystem;
using namespace lf;

struct ChildResult {
  int exitCode = -1;  // -1: did not start, or ended by a signal
  std::string stderrText;
};

// Runs the engine's player as the registration child: it checks the engine's files and writes
// the manifest. Its stderr is kept: a loader error there means this system lacks a library.
ChildResult RunRegistrationChild(const fs::path& dir) {
  ChildResult result;
  int err[2];
  if (::pipe2(err, O_CLOEXEC) != 0) return result;
  const std::string player = (dir / projector::kEnginePlayer).string();
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(err[1], STDERR_FILENO);
    ::setenv("LUMENFORGE_REGISTRATION_CHILD", "1", 1);
    ::execl(player.c_str(), player.c_str(), "/s", "/e", dir.c_str(), static_cast<char*>(nullptr));
    std::fprintf(stderr, "cannot start %s: %s\n", player.c_str(), std::strerror(errno));
    ::_exit(126);
  }
  ::close(err[1]);
  char buffer[4096];
  for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    if (result.stderrText.size() < 65536) result.stderrText.append(buffer, static_cast<size_t>(n));
  }
  ::close(err[0]);
  int status = 0;
  if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

std::string FirstLine(const std::string& text) {
  const std::string line = text.substr(0, text.find('\n'));
  return line.empty() ? "it ended without saying why" : line;
}

class Launcher {
 public:
  Launcher(std::string self, std::string name) : self_(std::move(self)), name_(std::move(name)) {}

  int Run(char** argv);

 private:
  int Fail(const std::string& text) {
    launcher::ShowStartupError(name_, text);
    return 1;
  }
  bool ReadEngine(std::string& problem);
  bool Install(std::string& problem);
  bool Register(std::string& problem);

  std::string self_;
  std::string name_;
  projector::ResourceReader reader_ = projector::ResourceReader::Open(self_);
  const projector::ResourceEntry* entry_ = nullptr;
  projector::EngineHeader header_;
  fs::path dir_;
  int lock_ = -1;
};

bool Launcher::ReadEngine(std::string& problem) {
  if (!reader_.Problem().empty()) {
    problem = "This program is damaged: " + reader_.Problem();
    return false;
  }
  entry_ = reader_.Find(projector::kEngineResource);
  if (!entry_) {
    problem = "This program carries no engine: pack it again with lumenforge pack --standalone.";
    return false;
  }
  std::string head, error;
  const size_t length = static_cast<size_t>(std::min<uint64_t>(entry_->size, projector::kMaxEngineHeaderSize));
  if (!reader_.ReadEntryPart(*entry_, 0, length, head) || !projector::ReadEngineHeader(head, header_, error)) {
    problem = "This program is damaged: " + (error.empty() ? "its engine cannot be read" : error);
    return false;
  }
  return true;
}

bool Launcher::Install(std::string& problem) {
  const auto started = std::chrono::steady_clock::now();
  std::string error;
  if (!projector::InstallEngine(reader_, *entry_, header_, dir_, error)) {
    problem = "Cannot install the player's engine: " + error;
    return false;
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  platform::TraceLine("[launcher] engine " + header_.id + " installed in " + std::to_string(took.count()) + " ms");
  return true;
}

// Has the registration child check the engine; an engine that fails the check (a file damaged
// since it was written) is installed again once, when no other player uses it.
bool Launcher::Register(std::string& problem) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const ChildResult child = RunRegistrationChild(dir_);
    if (child.exitCode == 0 && projector::IsRegisteredEngine(dir_)) return true;
    if (child.exitCode != 1 || attempt == 1) {
      problem = "This program cannot start on this system: " + FirstLine(child.stderrText);
      return false;
    }
    platform::TraceLine("[launcher] engine " + header_.id + " failed its check: " + FirstLine(child.stderrText));
    if (!projector::TryEngineLockExclusive(lock_)) {
      problem = "The player's engine in " + dir_.string() +
                " is damaged and in use by another program: close it and start this one again.";
      return false;
    }
    std::string error;
    const bool reinstalled = projector::ReinstallEngine(reader_, *entry_, header_, dir_, error);
    projector::ShareEngineLock(lock_);
    if (!reinstalled) {
      problem = "Cannot install the player's engine: " + error;
      return false;
    }
  }
  return false;
}

int Launcher::Run(char** argv) {
  std::string problem;
  if (!ReadEngine(problem)) return Fail(problem);
  const std::optional<std::string> libc = platform::SystemLibcVersion();
  if (!libc || platform::VersionOlder(*libc, header_.libc)) {
    return Fail("This program needs the GNU C library " + header_.libc + " or newer; this system has " +
                (libc ? *libc : std::string("none")) + ".");
  }
  const fs::path root = projector::EngineRootFolder();
  if (root.empty()) return Fail("Neither XDG_DATA_HOME nor HOME is set: there is no folder for the player's engine.");
  dir_ = root / header_.id;
  std::string error;
  lock_ = projector::HoldEngineLockShared(root / (header_.id + ".lock"), error);
  if (lock_ < 0) return Fail("Cannot use the player's engine: " + error);
  const bool registered = projector::IsRegisteredEngine(dir_);
  if (!registered && !projector::LooksLikeEngine(dir_) && !Install(problem)) return Fail(problem);
  // Once the engine's platforms are there to be known, and before the registration child, which
  // is the engine's player too.
  launcher::ClearHostQtEnvironment(dir_);
  if (!registered && !Register(problem)) return Fail(problem);

  // The player reads its movie and settings from this file, and names itself after it.
  ::setenv("LUMENFORGE_PROJECTOR", self_.c_str(), 1);
  const std::string player = (dir_ / projector::kEnginePlayer).string();
  ::execv(player.c_str(), argv);
  return Fail("Cannot start " + player + ": " + std::strerror(errno));
}

}  // namespace

int main(int, char** argv) {
  std::error_code ec;
  const std::string self = fs::read_symlink(platform::kOwnExecutable, ec).string();
  // The name the player gives itself: the file name without its last extension.
  const std::string name = fs::path(self.empty() ? argv[0] : self).stem().string();
  return Launcher(self, name).Run(argv);
}
