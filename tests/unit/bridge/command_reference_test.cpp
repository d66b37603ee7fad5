// The command reference against the index and the registered commands, its lookups, and
// docs/commands.md, which is generated from it.
#include "bridge/command_reference.h"

#include <gtest/gtest.h>

#include <set>

#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "families/headless_bridge.h"
#include "files.h"

namespace lf::bridge {
namespace {

// The same families in the same order, each with the index's words in the index's order, and a
// command registered for every word: an entry cannot be added, dropped or moved without the index
// and the families following.
TEST(CommandReference, ListsEveryRegisteredWordUnderTheIndexFamily) {
  const std::vector<CommandFamily>& index = CommandIndex();
  const std::vector<FamilyReference>& reference = CommandReferenceTable();
  ASSERT_EQ(reference.size(), index.size());
  std::set<std::string> referenced;
  for (size_t f = 0; f < index.size(); ++f) {
    EXPECT_EQ(reference[f].family, index[f].name);
    std::vector<std::string_view> words;
    for (const CommandReference& command : reference[f].commands) {
      words.push_back(command.word);
      EXPECT_TRUE(referenced.insert(AsciiLowerCase(command.word)).second) << command.word << " twice";
    }
    EXPECT_EQ(words, index[f].words) << index[f].name;
  }
  families::HeadlessHost host;
  families::HeadlessBridge headless(host, host);
  const std::vector<std::string> registered = headless.wiring.Table().Words();
  EXPECT_EQ(std::set<std::string>(registered.begin(), registered.end()), referenced);
}

// What the printers and the movie check rely on: every entry says what it does, names each
// argument, keeps left-out arguments at the end and the whole argument string alone.
TEST(CommandReference, EntriesAreComplete) {
  for (const FamilyReference& family : CommandReferenceTable()) {
    for (const CommandReference& c : family.commands) {
      SCOPED_TRACE(c.word);
      EXPECT_FALSE(c.does.empty());
      EXPECT_EQ(c.does.back(), '.');
      bool optionalSeen = false;
      for (const ArgumentReference& a : c.arguments) {
        EXPECT_FALSE(a.what.empty());
        EXPECT_FALSE(optionalSeen && !a.optional) << "a required argument after one that may be left out";
        optionalSeen = optionalSeen || a.optional;
        EXPECT_TRUE(a.kind == ArgumentKind::kValue || a.conversion == NumberConversion::kNone)
            << "only value arguments become numbers";
        EXPECT_TRUE(a.kind != ArgumentKind::kWholeString || c.arguments.size() == 1);
      }
    }
  }
}

TEST(CommandReference, LooksUpWordsAndFamilies) {
  struct WordCase {
    const char* text;
    const char* word;  // null: not found
    size_t fewest, most;
  };
  const WordCase words[] = {
      {"size", "size", 2, 2},         {"LUMENFORGE.ActiveX_DoVerb_UIActivate", "activex_doverb_UIActivate", 0, 0},
      {"exit", "exit", 0, 2},         {"allowscale", "allowscale", 1, 2},
      {"other", "other", 3, 4},       {"activexinsert", "activexinsert", 5, 5},
      {"lumenforge.", nullptr, 0, 0}, {"savetofil", nullptr, 0, 0},
  };
  for (const WordCase& c : words) {
    SCOPED_TRACE(c.text);
    const CommandReference* found = FindCommandReference(c.text);
    if (!c.word) {
      EXPECT_EQ(found, nullptr);
      continue;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->word, c.word);
    EXPECT_EQ(found->Fewest(), c.fewest);
    EXPECT_EQ(found->Most(), c.most);
  }
  EXPECT_TRUE(FindCommandReference("saveutf8")->TakesWholeString());
  EXPECT_EQ(FamilyOfReference("ActiveXInsert"), kActiveXFamily);

  struct FamilyCase {
    const char* text;
    std::string_view family;  // empty: none, or several
  };
  const FamilyCase families[] = {
      {"Files and folders", kFilesFamily},
      {"files", kFilesFamily},
      {"FTP C", kFtpConnectionsFamily},
      {"m", ""},  // Movie..., Mail, MySQL, Media players
      {"", ""},
      {"nothing", ""},
  };
  for (const FamilyCase& c : families) {
    const FamilyReference* found = FindFamilyReference(c.text);
    EXPECT_EQ(found ? found->family : std::string_view(), c.family) << c.text;
  }
}

TEST(CommandReference, NotationShowsKindConversionAndOptional) {
  EXPECT_EQ(ArgumentsNotation(*FindCommandReference("cmdparameters")), "1 V index (lenient); 2 N result");
  EXPECT_EQ(ArgumentsNotation(*FindCommandReference("size")), "1 V width (strict); 2 V height (strict)");
  EXPECT_EQ(ArgumentsNotation(*FindCommandReference("maximize")), "none");
  EXPECT_EQ(ArgumentNotation(FindCommandReference("exit")->arguments[0]), "[V mode: \"ask\" to ask first]");
  EXPECT_EQ(ArgumentsNotation(*FindCommandReference("saveutf8")), "1 the whole argument string: text");
}

TEST(CommandReferenceDocs, CommandsPageIsTheGeneratedReferenceAndTheReadmeLinksIt) {
  const std::string source(LF_SOURCE_DIR);
  EXPECT_EQ(lf::testing::ReadFile(source + "/docs/commands.md"), CommandReferenceDocument())
      << "docs/commands.md is out of date: regenerate it with `lumenforge commands --markdown > docs/commands.md`";
  EXPECT_NE(lf::testing::ReadFile(source + "/README.md").find("(docs/commands.md)"), std::string::npos);
  // A "|" inside a cell would end the cell.
  const std::string family = FamilyReferenceMarkdown(*FindFamilyReference(kMovieDisplayFamily));
  EXPECT_NE(family.find("gets \\|path1\\|path2..."), std::string::npos) << family;
}

}  // namespace
}  // namespace lf::bridge
