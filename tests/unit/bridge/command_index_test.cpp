#include <gtest/gtest.h>

#include <set>

#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "families/headless_bridge.h"

namespace lf::bridge {
namespace {

TEST(CommandIndex, Holds414UniqueWords) {
  std::set<std::string> words;
  size_t listed = 0;
  for (const CommandFamily& family : CommandIndex()) {
    EXPECT_FALSE(family.words.empty()) << family.name;
    for (std::string_view word : family.words) {
      ++listed;
      words.insert(AsciiLowerCase(word));
    }
  }
  EXPECT_EQ(listed, 414u);
  EXPECT_EQ(words.size(), 414u);
}

TEST(CommandIndex, EveryRegisteredWordIsIndexed) {
  families::HeadlessHost host;
  families::HeadlessBridge headless(host, host);
  const CommandTable& table = headless.wiring.Table();
  for (const std::string& word : table.Words()) EXPECT_TRUE(IsIndexedWord(word)) << word;
  EXPECT_TRUE(IsIndexedWord("activex_doverb_uiactivate"));
  EXPECT_FALSE(IsIndexedWord("nosuchcommand"));
}

TEST(CommandIndex, StatusTableCountsImplementedWords) {
  families::HeadlessHost host;
  families::HeadlessBridge headless(host, host);
  const CommandTable& table = headless.wiring.Table();
  std::string status = CommandStatusMarkdown(table);
  EXPECT_NE(status.find("| Bridge | 6 | 6 |  |"), std::string::npos) << status;
  EXPECT_NE(status.find("| **all** | **" + std::to_string(table.Words().size()) + "** | **414** |"), std::string::npos)
      << status;
}

}  // namespace
}  // namespace lf::bridge
