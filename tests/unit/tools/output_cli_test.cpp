// The tool's output and its failures: what it writes reaches standard output or the command
// fails with the reason.
#include <gtest/gtest.h>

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

}  // namespace
