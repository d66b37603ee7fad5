// `lumenforge play`: packs a movie into a temporary executable and runs it.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "lumenforge/cli.h"

namespace lf::cli {

namespace {

constexpr const char* kSub = "play";
constexpr const char* kHelp = R"(usage: lumenforge play MOVIE.swf [pack options] [-- PLAYER ARGUMENTS]

Packs MOVIE.swf into a temporary executable with the given options of
'lumenforge pack' (see 'lumenforge pack --help'), runs it with the player
arguments after "--" and removes it when it ends. The exit code is the player's.
Unless LUMENFORGE_RUNTIME says otherwise, the player uses the runtime installed
next to this program.

example:
  lumenforge play game.swf --caption "Game" --size FLA -- /s
)";

namespace fs = std::filesystem;

fs::path ToolFolder() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).parent_path();
}

int RunAndWait(const fs::path& executable, const std::vector<std::string>& playerArgs) {
  std::vector<std::string> argv{executable.string()};
  argv.insert(argv.end(), playerArgs.begin(), playerArgs.end());
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) return Fail(kSub, "cannot start the player");
  if (child == 0) {
    execv(raw[0], raw.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : kFailure;
}

}  // namespace

int RunPlay(const std::vector<std::string>& args) {
  const auto split = std::find(args.begin(), args.end(), "--");
  std::vector<std::string> packArgs(args.begin(), split);
  const std::vector<std::string> playerArgs(split == args.end() ? split : split + 1, args.end());
  if (std::find(packArgs.begin(), packArgs.end(), "--help") != packArgs.end() ||
      std::find(packArgs.begin(), packArgs.end(), "-h") != packArgs.end()) {
    std::cout << kHelp;
    return kOk;
  }
  const auto movie = std::find_if(packArgs.begin(), packArgs.end(), [](const std::string& a) {
    return a.size() > 4 && a.compare(a.size() - 4, 4, ".swf") == 0;
  });
  if (movie == packArgs.end()) return Fail(kSub, "name a movie (.swf) to play (see --help)", kUsage);

  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/lumenforge-play.XXXXXX";
  if (!mkdtemp(pattern.data())) return Fail(kSub, "cannot create a temporary folder");
  const fs::path folder = pattern;
  const fs::path executable = folder / fs::path(*movie).stem();
  packArgs.insert(packArgs.end(), {"-o", executable.string(), "-q"});

  int code = RunPack(packArgs);
  if (code == kOk) {
    const fs::path runtime = ToolFolder() / ".." / "runtime" / "ruffle";
    if (!std::getenv("LUMENFORGE_RUNTIME") && fs::exists(runtime / "ruffle.js"))
      setenv("LUMENFORGE_RUNTIME", fs::weakly_canonical(runtime).c_str(), 1);
    code = RunAndWait(executable, playerArgs);
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
  return code;
}

}  // namespace lf::cli
