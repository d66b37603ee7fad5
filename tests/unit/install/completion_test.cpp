// The bash completion, sourced into a plain bash and called as bash calls it (COMP_WORDS and
// COMP_CWORD set), in a folder of movies and other files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "cli_words.h"
#include "files.h"
#include "shell.h"
#include "tool.h"

namespace {

namespace fs = std::filesystem;
using lf::testing::RunShell;
using lf::testing::ShellQuote;
using lf::testing::TempDir;
using lf::testing::WriteFile;
using Words = std::vector<std::string>;

const std::string kScript = LF_SOURCE_DIR "/share/bash-completion/completions/lumenforge";

// What the completion offers for the command line `words` (the last one is being completed), sorted.
Words Complete(const fs::path& folder, const Words& words) {
  // Each word is shell-quoted and preceded by a space, so the COMP_WORDS array gets exactly one
  // element per word, including names with spaces such as "with space.swf" and the empty word
  // being completed.
  std::string array;
  for (const std::string& word : words) array += " " + ShellQuote(word);
  // The script changes into `folder` so that file completion lists that folder's entries.
  // COMP_CWORD is the index of the last word, so {"lumenforge", "p"} gives COMP_CWORD=1. printf
  // then writes each entry of COMPREPLY on its own line.
  const std::string script = "cd " + ShellQuote(folder.string()) + " && source " + ShellQuote(kScript) +
                             " && COMP_WORDS=(" + array + ") && COMP_CWORD=" + std::to_string(words.size() - 1) +
                             "; _lumenforge; printf '%s\\n' \"${COMPREPLY[@]}\"";
  // --norc and --noprofile keep the user's own bash settings out of the result. 2>&1 mixes any
  // error text from the script into the output, so that an error shows up as an offered word and
  // fails the comparison.
  const lf::testing::ShellRun run = RunShell("bash --norc --noprofile -c " + ShellQuote(script) + " 2>&1");
  Words offered;
  std::istringstream lines(run.out);
  // Empty lines are dropped because printf with an empty COMPREPLY still prints one newline. A
  // place that offers nothing therefore compares as {} rather than {""}.
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) offered.push_back(line);
  // Sorting makes the comparison independent of the script's order. The expected lists are written
  // in byte order, which is why "B.SWF" comes before "a.swf".
  std::sort(offered.begin(), offered.end());
  return offered;
}

class Completion : public ::testing::Test {
 protected:
  // The folder holds movies with lower- and upper-case extensions and one with a space, several
  // other file types, a sub-folder and an executable stub copied from /bin/true. "my game" is then
  // packed with that stub and an ICON resource, so the resources/unpack cases have a real packed
  // file to list names from.
  void SetUp() override {
    for (const char* name : {"a.swf", "B.SWF", "with space.swf", "notes.txt", "pic.jpg", "desc.movie", "old.reg"})
      WriteFile(dir_ / name, "");
    fs::create_directory(dir_ / "sub");
    fs::copy_file("/bin/true", dir_ / "stub");
    WriteFile(dir_ / "movie.swf", lf::testing::kEmptyMovie);
    const lf::testing::ToolRun packed =
        lf::testing::RunTool({"pack", dir_ / "movie.swf", "-o", dir_ / "my game", "--stub", dir_ / "stub", "-q",
                              "--resource", "ICON=" + (dir_ / "notes.txt")});
    // Every later case relies on "my game", so the test stops here if packing failed.
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
  }

  TempDir dir_;
};

TEST_F(Completion, IsRegisteredForTheTool) {
  const lf::testing::ShellRun run = RunShell(
      "bash --norc --noprofile -c " + ShellQuote("source " + ShellQuote(kScript) + " && complete -p lumenforge"));
  EXPECT_EQ(run.out, "complete -F _lumenforge lumenforge\n");
}

// Movie places offer .swf files in either case plus directories, and -o offers every entry. Cases
// such as "--border", "=", "s" are written the way bash splits "--border=s" into words. After an
// option's value, such as "--size CUS", completion returns to movies. A free-text value like
// --caption offers nothing.
TEST_F(Completion, OffersWhatEachPlaceTakes) {
  const Words files = {"B.SWF",   "a.swf",   "desc.movie", "movie.swf", "my game",       "notes.txt",
                       "old.reg", "pic.jpg", "stub",       "sub",       "with space.swf"};
  const Words movies = {"B.SWF", "a.swf", "movie.swf", "sub", "with space.swf"};
  const std::string tool = lf::testing::BuiltTool();
  struct Case {
    Words words;
    Words offered;
  };
  const std::vector<Case> cases = {
      {{"lumenforge", "p"}, {"pack", "play"}},
      {{"lumenforge", "pack", ""}, movies},
      {{"lumenforge", "check", "w"}, {"with space.swf"}},
      {{"lumenforge", "play", "a.swf", "--size", "CUS", ""}, movies},
      {{"lumenforge", "pack", "a.swf", "--no-t"}, {"--no-taskbar", "--no-title-bar"}},
      {{"lumenforge", "pack", "a.swf", "-o", ""}, files},
      {{"lumenforge", "pack", "a.swf", "--size", ""},
       {"CUS", "FLA", "MAX", "MIN", "custom", "hidden", "maximised", "movie"}},
      {{"lumenforge", "pack", "a.swf", "--border", "=", "s"}, {"single", "sizeable", "sizeable-tool"}},
      {{"lumenforge", "pack", "a.swf", "--close", "="}, {"AF4", "ESC", "NOKE", "escape", "exit-only", "no-escape"}},
      {{"lumenforge", "pack", "a.swf", "--resource", ""}, {"ICON="}},
      {{"lumenforge", "pack", "a.swf", "--resource", "ICON", "=", "p"}, {"pic.jpg"}},
      {{"lumenforge", "pack", "a.swf", "--embed-runtime", "=", ""}, {"sub"}},
      {{"lumenforge", "pack", "a.swf", "--caption", ""}, {}},
      {{"lumenforge", "play", "a.swf", "--", "/"}, {"/c", "/p", "/s"}},
      {{"lumenforge", "resources", "m"}, {"movie.swf", "my game"}},
      {{tool, "unpack", "my\\ game", ""}, {"FLASHRES", "ICON", "INIRES"}},
      {{tool, "unpack", "-o", "x", "'my game'", "I"}, {"ICON", "INIRES"}},
      {{"lumenforge", "unpack", "my game", "-d", ""}, {"sub"}},
      {{"lumenforge", "mkmovie", ""}, {"desc.movie", "sub"}},
      {{"lumenforge", "mkmovie", "--image", ""}, {"pic.jpg", "sub"}},
      {{"lumenforge", "registry", "--store", "x", "e"}, {"export"}},
      {{"lumenforge", "registry", "set", "--type", ""}, {"dword", "expand_sz", "sz"}},
      {{"lumenforge", "registry", "import", ""}, {"old.reg", "sub"}},
      {{"lumenforge", "bridge", "--s"}, {"--settings", "--status"}},
      {{"lumenforge", "nosuch", ""}, {}},
  };
  // The words are printed with each failure so it is clear which case went wrong.
  for (const Case& c : cases) EXPECT_EQ(Complete(dir_.path(), c.words), c.offered) << ::testing::PrintToString(c.words);
}

// The sub-commands and options come from the tool's own --help texts, so that a new one is not
// left out of the completion.
TEST_F(Completion, KeepsUpWithTheToolsHelp) {
  Words commands = lf::testing::SubCommands();
  // An empty list would make the checks below pass without testing anything.
  ASSERT_FALSE(commands.empty());
  // The top level also offers --help and --version. They are added and the list is sorted to match
  // the order Complete returns.
  commands.insert(commands.end(), {"--help", "--version"});
  std::sort(commands.begin(), commands.end());
  EXPECT_EQ(Complete(dir_.path(), {"lumenforge", ""}), commands);

  for (const std::string& sub : lf::testing::SubCommands()) {
    // The prefix "--" asks for every long option of the sub-command.
    const Words offered = Complete(dir_.path(), {"lumenforge", sub, "--"});
    std::set<std::string> wanted = lf::testing::HelpOptions(sub);
    if (sub == "play") {  // play takes pack's options but writes no file
      wanted = lf::testing::HelpOptions("pack");
      wanted.erase("--output");
      wanted.erase("--desktop-file");
    }
    // --version is expected after every sub-command, whether or not its --help mentions it.
    wanted.insert("--version");
    // binary_search works because Complete returns a sorted list. Only wanted ⊆ offered is
    // checked, so the completion may offer extra options.
    for (const std::string& option : wanted)
      EXPECT_TRUE(std::binary_search(offered.begin(), offered.end(), option)) << sub << " " << option;
  }
}

}  // namespace
