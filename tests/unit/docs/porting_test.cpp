// docs/porting.md runs as written: its stand-in movie builds, `check` prints what the page shows,
// and the console session gives the page's events before and after the data is put in place.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "files.h"
#include "sandbox.h"
#include "shell.h"
#include "tool.h"

namespace {

namespace fs = std::filesystem;
using lf::testing::RunShell;
using lf::testing::ShellQuote;

struct Block {
  std::string command;  // the lines of a block that follow "$ " (a command and its continuations)
  std::string output;   // the other lines
  std::string text;     // the whole block
};

// The page's fenced blocks, in order.
std::vector<Block> Blocks(const std::string& page) {
  std::istringstream in(page);
  std::vector<Block> blocks;
  bool fenced = false;
  bool continued = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("```", 0) == 0) {
      fenced = !fenced;
      if (fenced) blocks.emplace_back();
      continue;
    }
    if (!fenced) continue;
    Block& block = blocks.back();
    block.text += line + "\n";
    if (line.rfind("$ ", 0) == 0 || continued) {
      block.command += (continued ? line : line.substr(2)) + "\n";
      continued = !line.empty() && line.back() == '\\';
    } else {
      block.output += line + "\n";
    }
  }
  return blocks;
}

const Block* BlockWith(const std::vector<Block>& blocks, const std::string& text, size_t from = 0) {
  for (size_t i = from; i < blocks.size(); ++i)
    if (blocks[i].text.find(text) != std::string::npos) return &blocks[i];
  return nullptr;
}

TEST(PortingWalkthrough, RunsAsThePageShows) {
  lf::testing::Sandbox sandbox;
  // The page speaks of ~/.local/share and ~/.config, the folders of a user without XDG variables.
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("XDG_CONFIG_HOME");
  const fs::path work = sandbox.Work();
  fs::create_directory_symlink(fs::path(LF_SOURCE_DIR) / "demo", work / "demo");
  auto run = [&](const std::string& commands) {
    return RunShell("cd " + ShellQuote(work.string()) + " && PATH=" + ShellQuote(LF_BINARY_DIR "/bin") +
                    ":$PATH TERM=dumb bash -c " + ShellQuote(commands) + " 2>&1");
  };

  const std::vector<Block> blocks = Blocks(lf::testing::ReadFile(LF_SOURCE_DIR "/docs/porting.md"));
  const Block* standIn = BlockWith(blocks, "lumenforge mkmovie demo/quiz.movie");
  const Block* check = BlockWith(blocks, "$ lumenforge check QUIZ.SWF");
  const Block* console = BlockWith(blocks, "| lumenforge bridge");
  const Block* setUp = BlockWith(blocks, "lumenforge registry set");
  ASSERT_TRUE(standIn && check && console && setUp) << "docs/porting.md lost one of its steps";
  ASSERT_EQ(setUp, console + 1);
  ASSERT_LT(setUp + 1 - blocks.data(), static_cast<ptrdiff_t>(blocks.size()));
  const Block* after = setUp + 1;  // the events once the data is in place

  const lf::testing::ShellRun built = run(standIn->text);
  ASSERT_EQ(built.exitCode, 0) << built.out;
  const lf::testing::ShellRun checked = run(check->command);
  EXPECT_EQ(checked.exitCode, 0);
  EXPECT_EQ(checked.out, check->output);

  const lf::testing::ShellRun before = run(console->command);
  EXPECT_EQ(before.out, console->output);
  const lf::testing::ShellRun placed = run(setUp->text);
  ASSERT_EQ(placed.exitCode, 0) << placed.out;
  const lf::testing::ShellRun again = run(console->command);
  EXPECT_EQ(again.out, after->text);
}

}  // namespace
