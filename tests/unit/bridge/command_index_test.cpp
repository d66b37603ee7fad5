// The command index: every word listed once, every registered word listed, and the counts the
// status table and docs/command-status.md show taken from the index itself.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "families/headless_bridge.h"
#include "files.h"

namespace lf::bridge {
namespace {

size_t ListedWords() {
  size_t listed = 0;
  // Counts every listed word, repeats included, so it equals the size of the set below only when
  // no word repeats.
  for (const CommandFamily& family : CommandIndex()) listed += family.words.size();
  return listed;
}

TEST(CommandIndex, ListsEachWordOnce) {
  std::set<std::string> words;
  for (const CommandFamily& family : CommandIndex()) {
    EXPECT_FALSE(family.words.empty()) << family.name;
    for (std::string_view word : family.words)
      EXPECT_TRUE(words.insert(AsciiLowerCase(word)).second) << word << " is listed twice";
  }
  EXPECT_EQ(words.size(), ListedWords());
}

TEST(CommandIndex, EveryRegisteredWordIsIndexed) {
  families::HeadlessHost host;
  families::HeadlessBridge headless(host, host);
  // The command table registered by a HeadlessBridge, the set every listed word is checked
  // against.
  const CommandTable& table = headless.wiring.Table();
  for (const std::string& word : table.Words()) EXPECT_TRUE(IsIndexedWord(word)) << word;
  // The index spells this word "activex_doverb_UIActivate", so this lower-case lookup passes only
  // if IsIndexedWord ignores case.
  EXPECT_TRUE(IsIndexedWord("activex_doverb_uiactivate"));
  EXPECT_FALSE(IsIndexedWord("nosuchcommand"));
}

TEST(CommandIndex, StatusTableCountsImplementedWords) {
  families::HeadlessHost host;
  families::HeadlessBridge headless(host, host);
  const CommandTable& table = headless.wiring.Table();
  std::string status = CommandStatusMarkdown(table);
  // The Bridge row is matched as literal text, spacing and the empty last cell included.
  EXPECT_NE(status.find("| Bridge | 6 | 6 |  |"), std::string::npos) << status;
  // The total row must pair the number of registered words with the number of listed words.
  EXPECT_NE(status.find("| **all** | **" + std::to_string(table.Words().size()) + "** | **" +
                        std::to_string(ListedWords()) + "** |"),
            std::string::npos)
      << status;
}

TEST(CommandIndex, StatusPageListsAsManyWordsAsTheIndex) {
  const std::string page = lf::testing::ReadFile(LF_SOURCE_DIR "/docs/command-status.md");
  std::smatch total;
  // The regex skips the first bold number of the "all" row and captures the second, the listed
  // total.
  ASSERT_TRUE(std::regex_search(page, total, std::regex(R"(\| \*\*all\*\* \| \*\*\d+\*\* \| \*\*(\d+)\*\* \|)")))
      << "docs/command-status.md has no total line";
  EXPECT_EQ(std::stoul(total[1]), ListedWords());
}

}  // namespace
}  // namespace lf::bridge
