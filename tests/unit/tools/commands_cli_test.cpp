// Runs the built `lumenforge commands`: the reference of one word, one family or all of them, as
// text or markdown, and clear errors for what it does not know.
#include <gtest/gtest.h>

#include "bridge/command_index.h"
#include "bridge/command_reference.h"
#include "tool.h"

namespace {

using lf::testing::RunTool;

// Each case only requires its lines to appear somewhere in stdout. A word is found in any case and
// with or without the "lumenforge." prefix, several words print one after another, "files" selects
// the Files and folders family, --families lists each family's count, and --markdown prints a
// table.
TEST(CommandsCli, PrintsAWordAFamilyOrAll) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {{"commands", "size"},
       {"lumenforge.size  (Window and appearance)\n",
        "  arguments:\n    1  V width (strict)\n    2  V height (strict)\n", "  writes: nothing\n",
        "  errors: none of its own\n", "V: a value argument"}},
      {{"commands", "LUMENFORGE.ActiveXInsert"},
       {"lumenforge.activexinsert  (ActiveX hosting)\n", "    5  V class name or identifier\n",
        "  errors: A name not on the list: \"Invalid class string\""}},
      {{"commands", "exit"}, {"    1  [V mode: \"ask\" to ask first]\n"}},
      {{"commands", "maximize", "getsize"}, {"lumenforge.maximize", "  arguments: none\n", "lumenforge.getsize"}},
      {{"commands", "files"},
       {"Files and folders (36 commands)\n", "\n  savetofile  1 V file; 2 V text\n", "      writes: the file\n"}},
      {{"commands", "--families"}, {"Window lifecycle (1)\n", "ActiveX hosting (23)\n", "414 commands in all\n"}},
      {{"commands", "size", "--markdown"},
       {"## Window and appearance\n\n| command | arguments | does | writes | errors |\n",
        "| `size` | 1 V width (strict); 2 V height (strict) | "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const lf::testing::ToolRun r = RunTool(c.args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const std::string& text : c.shown) EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
  }

  // With no argument every word of every family in CommandIndex must appear on a line of its own,
  // indented by two spaces and followed by two.
  const lf::testing::ToolRun all = RunTool({"commands"});
  EXPECT_EQ(all.exitCode, 0);
  for (const lf::bridge::CommandFamily& family : lf::bridge::CommandIndex()) {
    for (std::string_view word : family.words) {
      EXPECT_NE(all.out.find("\n  " + std::string(word) + "  "), std::string::npos) << word;
    }
  }
  // The markdown of everything must equal CommandReferenceDocument byte for byte.
  EXPECT_EQ(RunTool({"commands", "--markdown"}).out, lf::bridge::CommandReferenceDocument());
}

// Names that resolve to nothing exit 1 with the nearest word or the families a prefix starts,
// option errors exit 2, and stdout stays empty each time; "size nothing" fails on the second name
// though the first is known.
TEST(CommandsCli, UnknownWordsFamiliesAndOptionsAreClearErrors) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* error;
  };
  const Case cases[] = {
      {{"commands", "savetofil"},
       1,
       "lumenforge commands: no command word or family 'savetofil'; the nearest word "
       "is savetofile"},
      {{"commands", "size", "nothing"}, 1, "no command word or family 'nothing'"},
      {{"commands", "m"}, 1, "'m' starts several families: Movie, display and desktop, Mail, MySQL, Media players"},
      {{"commands", "--bogus"}, 2, "unknown option --bogus"},
      {{"commands", "--families", "size"}, 2, "--families takes no WORD or FAMILY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const lf::testing::ToolRun r = RunTool(c.args);
    EXPECT_EQ(r.exitCode, c.code);
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  const lf::testing::ToolRun help = RunTool({"commands", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  // rfind from position 0 can only match at the start, so the help must begin with the usage line.
  EXPECT_EQ(help.out.rfind("usage: lumenforge commands", 0), 0u);
}

}  // namespace
