// The tool's output and its failures: what it writes reaches standard output or the command
// fails with the reason.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files.h"
#include "shell.h"
#include "tool.h"

namespace {

namespace fs = std::filesystem;
using lf::testing::ReadFile;
using lf::testing::RunTool;
using lf::testing::ShellQuote;
using lf::testing::TempDir;
using lf::testing::WriteFile;

// FWS header (version 6, 15 bytes, empty frame rectangle, 12 fps, one frame) and an End tag.
const std::string kMovie("FWS\x06\x0F\x00\x00\x00\x00\x00\x0C\x01\x00\x00\x00", 15);

class ToolOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(movie_, kMovie);
    fs::copy_file("/bin/true", tmp_ / "stub");
    const auto packed = RunTool({"pack", movie_, "-o", projector_, "--stub", tmp_ / "stub", "-q"});
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
  }

  TempDir tmp_;
  std::string movie_ = tmp_ / "movie.swf";
  std::string projector_ = tmp_ / "game";
};

TEST_F(ToolOutput, AFailedWriteToStandardOutputFailsTheCommand) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    const char* prefix;
  };
  const std::vector<Case> cases = {
      {{"--help"}, "", "lumenforge:"},
      {{"--version"}, "", "lumenforge:"},
      {{"pack", "--help"}, "", "lumenforge pack:"},
      {{"check", movie_}, "", "lumenforge check:"},
      {{"resources", projector_}, "", "lumenforge resources:"},
      {{"unpack", projector_, "FLASHRES", "-o", "-"}, "", "lumenforge unpack:"},
      {{"registry", "export", "--store", tmp_ / "store.sqlite"}, "", "lumenforge registry:"},
      {{"bridge", "--status"}, "", "lumenforge bridge:"},
      {{"bridge"}, "{\"set\":{\"a\":\"1\"},\"get\":\"a\"}\n", "lumenforge bridge:"},
  };
  for (const Case& c : cases) {
    WriteFile(tmp_ / "stdin", c.input);
    std::string command = ShellQuote(lf::testing::BuiltTool());
    for (const std::string& arg : c.args) command += " " + ShellQuote(arg);
    command += " <" + ShellQuote(tmp_ / "stdin") + " 2>&1 >/dev/full";
    const lf::testing::ShellRun run = lf::testing::RunShell(command);
    EXPECT_NE(run.exitCode, 0) << ::testing::PrintToString(c.args);
    EXPECT_NE(run.out.find(std::string(c.prefix) + " cannot write to standard output"), std::string::npos)
        << ::testing::PrintToString(c.args) << ": " << run.out;
  }
}

// Each way an input can be wrong has words of its own, with the system's reason where there is
// one.
TEST_F(ToolOutput, ErrorsSayWhatIsWrongWithAFile) {
  WriteFile(tmp_ / "empty.swf", "");
  WriteFile(tmp_ / "picture.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  WriteFile(tmp_ / "show.movie", "frame\nstop\n");
  fs::create_directory(tmp_ / "folder.swf");
  const std::string stub = tmp_ / "stub";
  struct Case {
    std::vector<std::string> args;
    std::string message;
    int code = 1;  // check says 2 for a file it cannot check
  };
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
    fs::permissions(tmp_ / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    cases.push_back({{"mkmovie", tmp_ / "show.movie", "-o", tmp_ / "ro/m.swf"},
                     "cannot create " + tmp_ / "ro/m.swf" + ": Permission denied"});
  }
  for (const Case& c : cases) {
    const auto r = RunTool(c.args);
    EXPECT_EQ(r.exitCode, c.code) << ::testing::PrintToString(c.args) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << ::testing::PrintToString(c.args) << r.err;
  }
  EXPECT_FALSE(fs::exists(tmp_ / "out"));
  EXPECT_FALSE(fs::exists(tmp_ / "out.swf"));
}

}  // namespace
