// `lumenforge play`: packs a movie into a temporary executable and runs it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "lumenforge/cli.h"
#include "platform/own_executable.h"
#include "platform/user_folders.h"

namespace lf::cli {

namespace {

constexpr const char* kSub = "play";
constexpr const char* kHelp = R"(usage: lumenforge play MOVIE [pack options] [-- PLAYER ARGUMENTS]

Packs MOVIE (any file name: game.swf, INTRO.SWF, movie.bin) into a temporary
executable named after it, with the given options of 'lumenforge pack' (see
'lumenforge pack --help'), runs it with the player arguments after "--" and
removes it when it ends. The exit code is the player's.
Unless LUMENFORGE_RUNTIME says otherwise, the player uses the runtime installed
next to this program.

example:
  lumenforge play game.swf --caption "Game" --size FLA -- /s
)";

namespace fs = std::filesystem;

// While the player runs, Ctrl-C and the other quit signals reach it (the terminal sends
// SIGINT to the whole process group; SIGTERM and SIGHUP are passed on), and this process
// stays to remove the temporary executable after it.
volatile sig_atomic_t runningChild = 0;

void PassOn(int signal) {
  if (runningChild > 0) ::kill(runningChild, signal);
}

class QuitSignalsPassedOn {
 public:
  QuitSignalsPassedOn() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction pass = ignore;
    pass.sa_handler = PassOn;
    for (size_t i = 0; i < kSignals.size(); ++i)
      sigaction(kSignals[i], kSignals[i] == SIGINT || kSignals[i] == SIGQUIT ? &ignore : &pass, &saved_[i]);
  }
  ~QuitSignalsPassedOn() {
    for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &saved_[i], nullptr);
  }
  QuitSignalsPassedOn(const QuitSignalsPassedOn&) = delete;
  QuitSignalsPassedOn& operator=(const QuitSignalsPassedOn&) = delete;

  // In the child before exec: the player starts with the default handling.
  static void Reset() {
    for (int signal : kSignals) ::signal(signal, SIG_DFL);
  }

 private:
  static constexpr std::array<int, 4> kSignals = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
  std::array<struct sigaction, 4> saved_{};
};

int RunAndWait(const fs::path& executable, const std::vector<std::string>& playerArgs) {
  std::vector<std::string> argv{executable.string()};
  argv.insert(argv.end(), playerArgs.begin(), playerArgs.end());
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) return Fail(kSub, "cannot start the player");
  if (child == 0) {
    QuitSignalsPassedOn::Reset();
    execv(raw[0], raw.data());
    _exit(127);
  }
  runningChild = child;
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  runningChild = 0;
  return WIFEXITED(status) ? WEXITSTATUS(status) : kFailure;
}

}  // namespace

int RunPlay(const std::vector<std::string>& args) {
  const auto split = std::find(args.begin(), args.end(), "--");
  const std::vector<std::string> playerArgs(split == args.end() ? split : split + 1, args.end());
  ParsedArgs parsed = ParsePackArgs({args.begin(), split});
  if (!parsed.error.empty()) return Fail(kSub, parsed.error + " (see --help)", kUsage);
  if (AnswerHelpOrVersion(parsed, kHelp)) return kOk;
  if (parsed.Has("output") || parsed.Has("desktop-file"))
    return Fail(kSub, "play writes no file: give no -o or --desktop-file (see --help)", kUsage);
  if (parsed.positional.size() != 1) return Fail(kSub, "name one movie to play (see --help)", kUsage);
  const std::string movie = parsed.positional[0];

  QuitSignalsPassedOn passedOn;  // from here on the temporary folder is always removed
  std::string pattern = platform::TempFolder() + "/lumenforge-play.XXXXXX";
  if (!mkdtemp(pattern.data())) return Fail(kSub, "cannot create a temporary folder in " + platform::TempFolder());
  const fs::path folder = pattern;
  // Named after the movie: a projector's name is what keeps its saved games apart.
  const fs::path executable = folder / fs::path(movie).stem();
  parsed.options["output"] = {executable.string()};
  parsed.flags.push_back("quiet");

  int code = Pack(kSub, parsed);
  if (code == kOk) {
    const fs::path runtime = platform::OwnExecutableFolder() / ".." / "runtime" / "ruffle";
    if (!std::getenv("LUMENFORGE_RUNTIME") && fs::exists(runtime / "ruffle.js"))
      setenv("LUMENFORGE_RUNTIME", fs::weakly_canonical(runtime).c_str(), 1);
    code = RunAndWait(executable, playerArgs);
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
  return code;
}

}  // namespace lf::cli
