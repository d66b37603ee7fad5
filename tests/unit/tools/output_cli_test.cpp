// The tool's output and its failures: what it writes reaches standard output or the command
// fails with the reason.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "files.h"
#include "platform/product.h"
#include "shell.h"
#include "tool.h"

namespace {

namespace fs = std::filesystem;
using lf::testing::ReadFile;
using lf::testing::RunTool;
using lf::testing::ShellQuote;
using lf::testing::TempDir;
using lf::testing::WriteFile;

using lf::testing::kEmptyMovie;

// Fixture for the output tests: each test gets its own temporary folder holding an empty movie and
// a projector packed from it, with a copy of /bin/true as the stub.
class ToolOutput : public ::testing::Test {
 protected:
  // The pack runs with -q and is asserted to succeed; a fatal failure in SetUp skips the test
  // body, so no case runs against a missing projector.
  void SetUp() override {
    WriteFile(movie_, kEmptyMovie);
    fs::copy_file("/bin/true", tmp_ / "stub");
    const auto packed = RunTool({"pack", movie_, "-o", projector_, "--stub", tmp_ / "stub", "-q"});
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
  }

  // Declared before the paths below because members are initialised in declaration order, and
  // movie_ and projector_ are built from tmp_.
  TempDir tmp_;
  std::string movie_ = tmp_ / "movie.swf";
  std::string projector_ = tmp_ / "game";
};

// Each case runs the built tool through a shell with standard output sent to /dev/full, where
// every write fails, and expects a nonzero exit plus a message naming the command that could not
// write.
TEST_F(ToolOutput, AFailedWriteToStandardOutputFailsTheCommand) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    const char* prefix;
  };
  // The prefix is the name the tool speaks under: top-level options answer as "lumenforge:", each
  // subcommand as its own name. The last case feeds the bridge a request on standard input so that
  // it has a reply to write.
  const std::vector<Case> cases = {
      {{"--help"}, "", "lumenforge:"},
      {{"--version"}, "", "lumenforge:"},
      {{"pack", "--help"}, "", "lumenforge pack:"},
      {{"check", movie_}, "", "lumenforge check:"},
      {{"resources", projector_}, "", "lumenforge resources:"},
      {{"unpack", projector_, "FLASHRES", "-o", "-"}, "", "lumenforge unpack:"},
      {{"registry", "export", "--store", tmp_ / "store.sqlite"}, "", "lumenforge registry:"},
      {{"bridge", "--status"}, "", "lumenforge bridge:"},
      {{"commands", "size"}, "", "lumenforge commands:"},
      {{"bridge"}, "{\"set\":{\"a\":\"1\"},\"get\":\"a\"}\n", "lumenforge bridge:"},
  };
  for (const Case& c : cases) {
    // Every case gets a stdin file, an empty one included, so the tool never reads the test's own
    // standard input.
    WriteFile(tmp_ / "stdin", c.input);
    // Each argument is quoted on its own, so paths with spaces or shell characters reach the tool
    // unchanged.
    std::string command = ShellQuote(lf::testing::BuiltTool());
    for (const std::string& arg : c.args) command += " " + ShellQuote(arg);
    // Order matters: "2>&1" first points stderr at the captured stream, and only then is stdout
    // moved to /dev/full. Written the other way round, the error message would go to /dev/full as
    // well and be lost.
    command += " <" + ShellQuote(tmp_ / "stdin") + " 2>&1 >/dev/full";
    const lf::testing::ShellRun run = lf::testing::RunShell(command);
    // A nonzero exit alone is not enough: the next check also requires the write failure to be
    // reported in words.
    EXPECT_NE(run.exitCode, 0) << ::testing::PrintToString(c.args);
    EXPECT_NE(run.out.find(std::string(c.prefix) + " cannot write to standard output"), std::string::npos)
        << ::testing::PrintToString(c.args) << ": " << run.out;
  }
}

// Each way an input can be wrong has words of its own, with the system's reason where there is
// one.
TEST_F(ToolOutput, ErrorsSayWhatIsWrongWithAFile) {
  WriteFile(tmp_ / "empty.swf", "");
  // Bytes the tool is expected to recognise as a PNG picture, going by the messages below; the
  // file serves both as a wrong movie and as a wrong stub.
  WriteFile(tmp_ / "picture.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  WriteFile(tmp_ / "show.movie", "frame\nstop\n");
  // A folder whose name ends in .swf, so only its kind, not its name, tells the tool it is no
  // movie.
  fs::create_directory(tmp_ / "folder.swf");
  const std::string stub = tmp_ / "stub";
  struct Case {
    std::vector<std::string> args;
    std::string message;
    int code = 1;  // check says 2 for a file it cannot check
  };
  // Messages are matched as substrings of stderr. Where the system gives a reason, its wording
  // follows the path (for example "No such file or directory"); otherwise the tool names the kind
  // of file it found. The missing/ parent folder is never created, so creating any output inside
  // it fails.
  std::vector<Case> cases = {
      {{"pack", tmp_ / "missing.swf", "-o", tmp_ / "out", "--stub", stub},
       "cannot read " + tmp_ / "missing.swf" + ": No such file or directory"},
      {{"pack", tmp_ / "folder.swf", "-o", tmp_ / "out", "--stub", stub},
       tmp_ / "folder.swf" + " is a folder, not a file"},
      {{"pack", tmp_ / "empty.swf", "-o", tmp_ / "out", "--stub", stub},
       "empty.swf is empty (0 bytes), not a SWF movie"},
      {{"pack", tmp_ / "picture.png", "-o", tmp_ / "out", "--stub", stub},
       "picture.png is a PNG picture, not a SWF movie"},
      {{"pack", movie_, "-o", tmp_ / "out", "--stub", tmp_ / "picture.png"}, "is a PNG picture, not an ELF executable"},
      {{"pack", movie_, "-o", tmp_ / "missing/out", "--stub", stub},
       "cannot create " + tmp_ / "missing/out" + ": No such file or directory"},
      {{"check", tmp_ / "missing.swf"}, "missing.swf: No such file or directory", 2},
      {{"check", tmp_ / "empty.swf"}, "empty.swf is empty (0 bytes), not a movie", 2},
      {{"check", tmp_ / "picture.png"}, "picture.png is a PNG picture: not a movie, and not a projector", 2},
      {{"resources", tmp_ / "missing"}, "missing: No such file or directory"},
      {{"resources", tmp_ / "folder.swf"}, "folder.swf is a folder, not a file"},
      {{"unpack", tmp_ / "missing"}, "missing: No such file or directory"},
      {{"mkmovie", "--image", tmp_ / "picture.png", "-o", tmp_ / "out.swf"},
       "picture.png is a PNG picture; --image takes a JPEG picture"},
      {{"mkmovie", tmp_ / "show.movie", "-o", tmp_ / "missing/m.swf"},
       "cannot create " + tmp_ / "missing/m.swf" + ": No such file or directory"},
  };
  if (::geteuid() != 0) {  // root writes into a read-only folder
    fs::create_directory(tmp_ / "ro");
    // Owner read and search but no write, so for a non-root user creating m.swf inside fails with
    // "Permission denied".
    fs::permissions(tmp_ / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    cases.push_back({{"mkmovie", tmp_ / "show.movie", "-o", tmp_ / "ro/m.swf"},
                     "cannot create " + tmp_ / "ro/m.swf" + ": Permission denied"});
  }
  // Every case is checked for both its exit code and its message; a case with the right code but
  // other words still fails.
  for (const Case& c : cases) {
    const auto r = RunTool(c.args);
    EXPECT_EQ(r.exitCode, c.code) << ::testing::PrintToString(c.args) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << ::testing::PrintToString(c.args) << r.err;
  }
  // After all the failing cases, neither output name exists, so no refused pack or mkmovie left a
  // partial file behind.
  EXPECT_FALSE(fs::exists(tmp_ / "out"));
  EXPECT_FALSE(fs::exists(tmp_ / "out.swf"));
}

// Runs the tool with a terminal as its stdin, stdout and stderr (what a person at a terminal
// sees, both streams together), with `env` over the test's environment.
std::string RunOnTerminal(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  // argv[0] is the tool's path; execve below takes it both as the program to run and as the name
  // it is started under.
  std::vector<std::string> argv = {lf::testing::BuiltTool()};
  argv.insert(argv.end(), args.begin(), args.end());
  // The given entries come first; an inherited entry is dropped when any given entry starts with
  // the same "NAME=". For example, with env {"TERM=dumb"} an inherited "TERM=xterm-256color" has
  // the name "TERM=" and is dropped.
  std::vector<std::string> environment = env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    // The '=' is kept in the name, so "TERM=" does not match a given "TERMINAL=..." entry.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    // rfind(name, 0) == 0 is a prefix test: it only looks for name starting at position 0.
    for (const std::string& mine : env) replaced = replaced || mine.rfind(name, 0) == 0;
    if (!replaced) environment.push_back(entry);
  }
  // The pointers aim into the strings' own buffers, so argv and environment must stay alive and
  // unchanged until execve. The trailing nullptr ends each list, as execve requires.
  auto pointers = [](std::vector<std::string>& list) {
    std::vector<char*> out;
    for (std::string& s : list) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
  };
  std::vector<char*> rawArgv = pointers(argv), rawEnv = pointers(environment);
  int terminal = -1;
  // forkpty opens a pseudo-terminal and forks. The child gets the terminal side as its stdin,
  // stdout and stderr; the parent gets the controlling side in `terminal`.
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  // On failure, returns text that holds none of the output the callers look for, so their checks
  // fail visibly.
  if (child < 0) return "forkpty failed";
  // In the child, the tool replaces this process with the built environment only; if execve fails,
  // exit code 127 ends the child without running the test's own cleanup.
  if (child == 0) {
    ::execve(rawArgv[0], rawArgv.data(), rawEnv.data());
    ::_exit(127);
  }
  std::string out;
  char buffer[4096];
  // Reads until end of input or an error other than EINTR. On Linux, a read from the controlling
  // side fails with EIO once the child has closed the terminal, and that ends the loop.
  for (ssize_t n; (n = ::read(terminal, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR);) {
    if (n > 0) out.append(buffer, static_cast<size_t>(n));
  }
  ::close(terminal);
  // The status is not inspected; waitpid only reaps the child after its output has been read to
  // the end.
  int status = 0;
  ::waitpid(child, &status, 0);
  return out;
}

// Colour escapes must appear on a terminal whose TERM can show them, must be absent for TERM=dumb
// or when NO_COLOR is set, and must be absent when output goes to a pipe.
TEST_F(ToolOutput, ColourOnlyOnATerminalThatShowsIt) {
  struct Case {
    std::vector<std::string> env;
    bool colour;
  };
  const std::vector<Case> cases = {
      {{"TERM=xterm"}, true},
      {{"TERM=dumb"}, false},
      {{"TERM=xterm", "NO_COLOR=1"}, false},
  };
  for (const Case& c : cases) {
    const std::string out = RunOnTerminal({"check", movie_}, c.env);
    // Checks that the command itself ran, so a missing escape means no colour rather than no
    // output at all.
    EXPECT_NE(out.find("0 command words"), std::string::npos) << out;
    // Looks for any ESC character in the combined streams, not only a particular colour sequence.
    EXPECT_EQ(out.find('\033') != std::string::npos, c.colour) << ::testing::PrintToString(c.env) << out;
  }
  const auto piped = RunTool({"check", movie_}, "");
  EXPECT_EQ(piped.out.find('\033'), std::string::npos);
}

// Every subcommand's --version succeeds and prints exactly the product banner and a newline on
// stdout, the same text as the top-level --version.
TEST_F(ToolOutput, EveryCommandTellsItsVersion) {
  for (const char* sub :
       {"pack", "resources", "unpack", "mkmovie", "bridge", "play", "registry", "check", "commands"}) {
    const auto r = RunTool({sub, "--version"});
    EXPECT_EQ(r.exitCode, 0) << sub << r.err;
    EXPECT_EQ(r.out, std::string(lf::ProductBanner()) + "\n") << sub;
  }
  EXPECT_EQ(RunTool({"--version"}).out, std::string(lf::ProductBanner()) + "\n");
  // An option's value is not taken for --version.
  const auto caption = RunTool({"pack", movie_, "-o", tmp_ / "v", "--stub", tmp_ / "stub", "--caption", "--version"});
  // "--version" is taken as the caption's value, so pack runs to the end and writes v instead of
  // printing the banner.
  EXPECT_EQ(caption.exitCode, 0) << caption.err;
  EXPECT_TRUE(fs::exists(tmp_ / "v"));
}

// pack draws a bar for each step on a terminal that can redraw a line, and no bar elsewhere.
TEST_F(ToolOutput, PackShowsItsProgressOnATerminal) {
  // The finished bar: 30 '#' marks in brackets, then 100%.
  const std::string full = "[" + std::string(30, '#') + "] 100%";
  struct Case {
    std::vector<std::string> env;
    std::vector<std::string> options;
    bool bar;
  };
  // A redrawable terminal shows the bars, TERM=dumb shows none, and -q silences both the bars and
  // the closing "wrote" line.
  const std::vector<Case> cases = {
      {{"TERM=xterm"}, {}, true},
      {{"TERM=dumb"}, {}, false},
      {{"TERM=xterm"}, {"-q"}, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"pack", movie_, "-o", tmp_ / "bar", "--stub", tmp_ / "stub"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const std::string out = RunOnTerminal(args, c.env);
    const std::string context = ::testing::PrintToString(c.env) + ::testing::PrintToString(c.options) + "\n" + out;
    EXPECT_EQ(out.find("reading movie.swf " + full) != std::string::npos, c.bar) << context;
    EXPECT_EQ(out.find("writing bar " + full) != std::string::npos, c.bar) << context;
    // "\033[K" erases to the end of the line; it is expected exactly when bars are drawn.
    EXPECT_EQ(out.find("\033[K") != std::string::npos, c.bar) << context;
    // "wrote " appears exactly when no options were given, that is, when -q is absent.
    EXPECT_EQ(out.find("wrote ") != std::string::npos, c.options.empty()) << context;
  }
  // With stderr going to a pipe rather than a terminal, no escape of any kind may appear.
  const auto piped = RunTool({"pack", movie_, "-o", tmp_ / "bar", "--stub", tmp_ / "stub"});
  EXPECT_EQ(piped.err.find('\033'), std::string::npos) << piped.err;
}

}  // namespace
