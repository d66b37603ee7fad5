#pragma once
// A sandbox for a test: a temporary folder with its own HOME, XDG data, config and runtime folders,
// temporary folder and a work folder, in the C locale and UTC. The environment comes back as it
// was when the sandbox ends. Consoles run in it start in its work folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console.h"

namespace lf::testing {

class Sandbox {
 public:
  Sandbox() : root_(NewRoot()) {
    for (const auto& folder : {Home(), Data(), Config(), TmpDir(), Work()}) std::filesystem::create_directories(folder);
    std::filesystem::create_directories(Runtime());
    std::filesystem::permissions(Runtime(), std::filesystem::perms::owner_all);
    Setenv("HOME", Home().string());
    Setenv("XDG_DATA_HOME", Data().string());
    Setenv("XDG_CONFIG_HOME", Config().string());
    Setenv("XDG_RUNTIME_DIR", Runtime().string());
    Setenv("TMPDIR", TmpDir().string());
    Setenv("LC_ALL", "C");
    Setenv("TZ", "UTC");
  }
  ~Sandbox() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        ::unsetenv(it->first.c_str());
    }
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  std::filesystem::path Home() const { return root_ / "home"; }
  std::filesystem::path Data() const { return root_ / "data"; }
  std::filesystem::path Config() const { return root_ / "config"; }
  std::filesystem::path Runtime() const { return root_ / "run"; }
  std::filesystem::path TmpDir() const { return root_ / "tmp"; }
  std::filesystem::path Work() const { return root_ / "work"; }
  // Where the console keeps drive C: and its temporary folder.
  std::filesystem::path DriveC() const { return Data() / "lumenforge/drive_c"; }
  std::filesystem::path Temp() const { return Runtime() / "lumenforge"; }

  // Runs the console in the work folder; it must end with exit code 0. `prefix` runs in the shell
  // first (limits, traps); `exe` replaces the built tool.
  std::vector<std::string> Run(const std::vector<std::string>& input, const std::string& prefix = "",
                               const std::string& exe = "") const {
    const ConsoleRun run = RunConsole(input, InWork(prefix, exe));
    EXPECT_EQ(run.exitCode, 0);
    return run.lines;
  }
  void RunCases(const std::vector<ConsoleCase>& cases, const std::string& prefix = "",
                const std::string& exe = "") const {
    RunConsoleCases(cases, InWork(prefix, exe));
  }

  // Sets a variable for the sandbox's time; the destructor puts the old value back.
  void Setenv(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }

 private:
  static std::filesystem::path NewRoot() {
    static const std::filesystem::path base = std::filesystem::temp_directory_path();  // before any sandbox's TMPDIR
    static int counter = 0;
    std::filesystem::path root = base / ("sandbox_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(root);
    return root;
  }
  ConsoleOptions InWork(const std::string& prefix, const std::string& exe) const {
    return {.folder = Work(), .prefix = prefix, .exe = exe};
  }

  std::filesystem::path root_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace lf::testing
