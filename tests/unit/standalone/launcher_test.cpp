// The launcher of a standalone projector, run as a user would: packed with `lumenforge pack
// --standalone` around a small engine that holds the real player, started without a display (so
// that the player it becomes says so and ends). It installs the engine once, has it checked,
// becomes the player under the projector's name, and turns every way it cannot start into one
// line on stderr and exit code 1, with no engine half installed.
#include <gtest/gtest.h>

#include <filesystem>

#include "files.h"
#include "sandbox.h"
#include "shell.h"
#include "tool.h"

namespace {

namespace fs = std::filesystem;
using lf::testing::ReadFile;
using lf::testing::RunShell;
using lf::testing::ShellQuote;
using lf::testing::WriteFile;

const fs::path kLauncher = LF_BINARY_DIR "/bin/lumenforge-launcher";
const fs::path kPlayer = LF_BINARY_DIR "/bin/lumenforge-player";

struct Start {
  int exitCode = -1;
  std::string err;
};

class Launcher : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kLauncher) || !fs::exists(kPlayer)) GTEST_SKIP() << "the player is not built (LF_GUI=OFF)";
    WriteFile(sandbox_.Work() / "movie.swf", lf::testing::kEmptyMovie);
    MakeEngine(engine_, "2.36");
  }

  // A small engine: the info file, the real player (which finds the system's Qt, as nothing is
  // beside it) and a library.
  static void MakeEngine(const fs::path& dir, const std::string& libc) {
    WriteFile(dir / "engine.info", "version=0.1.0\nlibc=" + libc + "\n");
    fs::create_directories(dir / "bin");
    fs::copy_file(kPlayer, dir / "bin/lumenforge-player", fs::copy_options::overwrite_existing);
    WriteFile(dir / "lib/libexample.so.1", std::string(100000, 'x'));
  }

  fs::path Pack(const fs::path& engine, const std::string& name = "show") {
    const fs::path out = sandbox_.Work() / name;
    const lf::testing::ToolRun packed = lf::testing::RunTool({"pack", (sandbox_.Work() / "movie.swf").string(), "-o",
                                                              out.string(), "--standalone=" + engine.string(), "-q"});
    EXPECT_EQ(packed.exitCode, 0) << packed.err;
    return out;
  }

  // Starts the projector without a display; `env` goes in front (VAR=value ... or env -u VAR).
  Start Run(const fs::path& projector, const std::string& env = "") const {
    const fs::path err = sandbox_.Root() / "stderr";
    const lf::testing::ShellRun run =
        RunShell("env -u DISPLAY -u WAYLAND_DISPLAY LUMENFORGE_TRACE=" + ShellQuote(Trace().string()) + " " + env +
                 " " + ShellQuote(projector.string()) + " 2>" + ShellQuote(err.string()) + " </dev/null");
    return {run.exitCode, ReadFile(err)};
  }

  fs::path Trace() const { return sandbox_.Root() / "trace.log"; }
  fs::path EngineRoot() const { return sandbox_.Data() / "lumenforge/engine"; }

  // The one installed engine's folder; empty when there is none.
  fs::path InstalledEngine() const {
    if (!fs::exists(EngineRoot())) return {};
    for (const auto& entry : fs::directory_iterator(EngineRoot()))
      if (entry.is_directory() && entry.path().filename().string()[0] != '.') return entry.path();
    return {};
  }

  // Nothing of an engine is left: no folder, no staging folder.
  void ExpectNothingInstalled() const {
    if (!fs::exists(EngineRoot())) return;
    for (const auto& entry : fs::directory_iterator(EngineRoot()))
      EXPECT_EQ(entry.path().extension(), ".lock") << "left behind: " << entry.path();
  }

  lf::testing::Sandbox sandbox_;
  fs::path engine_ = sandbox_.Root() / "engine";
};

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(Launcher, FirstStartInstallsTheEngineOnceAndBecomesThePlayer) {
  const fs::path show = Pack(engine_);
  const lf::testing::ToolRun listed = lf::testing::RunTool({"resources", show.string()});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_NE(listed.out.find("\nENGINE    "), std::string::npos) << listed.out;
  const lf::testing::ToolRun checked = lf::testing::RunTool({"check", show.string()});
  EXPECT_NE(checked.out.find("\nstandalone: carries its engine 0.1.0-"), std::string::npos) << checked.out;
  EXPECT_NE(checked.out.find("plays without Qt where the GNU C library is 2.36 or newer"), std::string::npos);
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE(start);
    const Start run = Run(show);
    // The player, started under the projector's name, found no display.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "show: no display: set DISPLAY, or run it under Xvfb\n");
  }
  const std::string trace = ReadFile(Trace());
  EXPECT_EQ(Count(trace, "[launcher] engine 0.1.0-"), 1u) << trace;
  const fs::path installed = InstalledEngine();
  ASSERT_FALSE(installed.empty());
  EXPECT_EQ(installed.filename().string().rfind("0.1.0-", 0), 0u);
  EXPECT_TRUE(fs::exists(installed / "engine.manifest")) << "the registration child did not check it";
  EXPECT_EQ(ReadFile(installed / "lib/libexample.so.1").size(), 100000u);
  EXPECT_TRUE(fs::exists(EngineRoot() / (installed.filename().string() + ".lock")));

  // A second projector of the same engine uses the installed one.
  const Start other = Run(Pack(engine_, "other"));
  EXPECT_EQ(other.err, "other: no display: set DISPLAY, or run it under Xvfb\n");
  EXPECT_EQ(Count(ReadFile(Trace()), "[launcher] engine 0.1.0-"), 1u);
}

TEST_F(Launcher, EveryWayItCannotStartIsOneLineAndNothingHalfInstalled) {
  const fs::path show = Pack(engine_);
  const std::string packed = ReadFile(show);
  const fs::path newer = sandbox_.Root() / "newer-engine";
  MakeEngine(newer, "99.0");
  const fs::path needsNewer = Pack(newer, "needs-newer");
  {
    // A plain projector given the launcher as its stub.
    const lf::testing::ToolRun plain =
        lf::testing::RunTool({"pack", (sandbox_.Work() / "movie.swf").string(), "-o",
                              (sandbox_.Work() / "plain").string(), "--stub", kLauncher.string(), "-q"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
  }
  std::string damaged = packed;
  damaged[packed.size() - 2000] ^= 0x55;  // inside the engine, the last resource
  WriteFile(sandbox_.Work() / "damaged", damaged);
  WriteFile(sandbox_.Work() / "cut", packed.substr(0, packed.size() - 1000));
  fs::permissions(sandbox_.Work() / "damaged", fs::perms::owner_exec, fs::perm_options::add);
  fs::permissions(sandbox_.Work() / "cut", fs::perms::owner_exec, fs::perm_options::add);

  struct Case {
    const char* what;
    fs::path projector;
    std::string env;
    std::string line;  // what stderr must start with
  };
  const std::vector<Case> cases = {
      {"cut short", sandbox_.Work() / "cut", "", "cut: This program is damaged: a damaged projector"},
      {"a byte of the engine changed", sandbox_.Work() / "damaged", "",
       "damaged: Cannot install the player's engine: the engine is damaged"},
      {"a C library older than the engine needs", needsNewer, "",
       "needs-newer: This program needs the GNU C library 99.0 or newer; this system has "},
      {"no engine", sandbox_.Work() / "plain", "", "plain: This program carries no engine"},
      {"no folder for the engine", show, "env -u HOME -u XDG_DATA_HOME", "show: Neither XDG_DATA_HOME nor HOME is set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Start run = Run(c.projector, c.env);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.rfind(c.line, 0), 0u) << run.err;
    EXPECT_EQ(Count(run.err, "\n"), 1u) << "one line: " << run.err;
    ExpectNothingInstalled();
  }
}

TEST_F(Launcher, AnEngineDamagedBeforeItsCheckIsInstalledAgain) {
  const fs::path show = Pack(engine_);
  ASSERT_EQ(Run(show).exitCode, 1);
  const fs::path installed = InstalledEngine();
  ASSERT_FALSE(installed.empty());
  // As after a start that ended between the install and the check, with a file damaged since.
  fs::remove(installed / "engine.manifest");
  WriteFile(installed / "lib/libexample.so.1", "damaged");

  const Start run = Run(show);
  EXPECT_EQ(run.err, "show: no display: set DISPLAY, or run it under Xvfb\n");
  EXPECT_EQ(ReadFile(installed / "lib/libexample.so.1").size(), 100000u);
  EXPECT_TRUE(fs::exists(installed / "engine.manifest"));
  EXPECT_NE(ReadFile(Trace()).find("failed its check: the engine's file"), std::string::npos) << ReadFile(Trace());
}

TEST_F(Launcher, ALibraryTheSystemLacksIsSaidBeforeTheEngineIsUsed) {
  const fs::path player = engine_ / "bin/lumenforge-player";
  const lf::testing::ShellRun patched =
      RunShell("patchelf --add-needed libnot-on-this-system.so.1 " + ShellQuote(player.string()) + " 2>&1");
  ASSERT_EQ(patched.exitCode, 0) << patched.out;
  const Start run = Run(Pack(engine_));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err.rfind("show: This program cannot start on this system: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("libnot-on-this-system.so.1"), std::string::npos) << run.err;
  EXPECT_EQ(Count(run.err, "\n"), 1u) << run.err;
  const fs::path installed = InstalledEngine();
  ASSERT_FALSE(installed.empty());
  EXPECT_FALSE(fs::exists(installed / "engine.manifest")) << "an engine that cannot run is not used";
}

// A Qt installed on the machine must not lend the engine's Qt its plugins or browser parts. The
// engine's player here is a script that passes the registration check and prints the environment
// it was started with.
TEST_F(Launcher, ThePlayerSeesNoneOfTheHostsQtFolders) {
  WriteFile(engine_ / "bin/lumenforge-player",
            "#!/bin/sh\n"
            "if [ \"$1\" = /s ]; then : >\"$3/engine.manifest\"; exit 0; fi\n"
            "env >&2; exit 1\n");
  fs::permissions(engine_ / "bin/lumenforge-player", fs::perms::owner_exec, fs::perm_options::add);
  WriteFile(engine_ / "plugins/platforms/libqxcb.so", "a platform");
  const fs::path show = Pack(engine_);

  struct Case {
    std::string env;
    std::vector<std::string> seen;    // lines of the player's environment
    std::vector<std::string> unseen;  // variables it must not have
  };
  const std::vector<Case> cases = {
      // Platforms the engine lacks are left out (on the first start too, which installs the
      // engine); none left, Qt takes its default.
      {"QT_QPA_PLATFORM='wayland;xcb:nograb'", {"QT_QPA_PLATFORM=xcb:nograb"}, {}},
      {"QT_PLUGIN_PATH=/opt/qt/plugins QT_QPA_PLATFORM_PLUGIN_PATH=/opt/qt/plugins/platforms "
       "QML2_IMPORT_PATH=/opt/qt/qml QML_IMPORT_PATH=/opt/qt/qml QTWEBENGINEPROCESS_PATH=/opt/qt/QtWebEngineProcess "
       "QTWEBENGINE_RESOURCES_PATH=/opt/qt/resources QTWEBENGINE_LOCALES_PATH=/opt/qt/locales",
       {},
       {"QT_PLUGIN_PATH", "QT_QPA_PLATFORM_PLUGIN_PATH", "QML2_IMPORT_PATH", "QML_IMPORT_PATH",
        "QTWEBENGINEPROCESS_PATH", "QTWEBENGINE_RESOURCES_PATH", "QTWEBENGINE_LOCALES_PATH"}},
      {"QT_QPA_PLATFORM=wayland", {}, {"QT_QPA_PLATFORM"}},
      {"QT_QPA_PLATFORM=xcb", {"QT_QPA_PLATFORM=xcb"}, {}},
      // The user's settings, and the library path of programs the movie starts, stay.
      {"QT_SCALE_FACTOR=2 QTWEBENGINE_DISABLE_SANDBOX=1 LD_LIBRARY_PATH=/opt/lib",
       {"QT_SCALE_FACTOR=2", "QTWEBENGINE_DISABLE_SANDBOX=1", "LD_LIBRARY_PATH=/opt/lib"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env);
    const Start run = Run(show, "env -u QT_QPA_PLATFORM " + c.env);
    ASSERT_EQ(run.exitCode, 1) << run.err;
    const std::string env = "\n" + run.err;
    for (const std::string& line : c.seen) EXPECT_NE(env.find("\n" + line + "\n"), std::string::npos) << env;
    for (const std::string& name : c.unseen) EXPECT_EQ(env.find("\n" + name + "="), std::string::npos) << env;
  }
}

}  // namespace
