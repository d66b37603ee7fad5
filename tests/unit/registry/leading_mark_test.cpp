// Names and texts that start with U+FEFF (or U+FFFE) are kept as they are: Qt's conversions
// take such a character for a byte-order mark, and a key named U+FEFF folded to "", its parent's
// path, so that the key was its own subkey and exporting it never ended.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <string>
#include <vector>

#include "files.h"
#include "system/registry/reg_file.h"
#include "system/registry/store.h"

namespace lf::system::registry {
namespace {

const std::string kMark = "\xEF\xBB\xBF";      // U+FEFF
const std::string kReversed = "\xEF\xBF\xBE";  // U+FFFE

TEST(LeadingMark, KeysValuesAndFilesKeepIt) {
  int argc = 1;
  char name[] = "leading_mark_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);  // Qt SQL loads its drivers through the application
  const lf::testing::TempDir folder;
  {
    Store store(folder / "registry.sqlite");
    EXPECT_EQ(FoldCase(kMark), kMark);
    EXPECT_EQ(FoldCase(kMark + kMark + "X"), kMark + kMark + "x");
    ASSERT_TRUE(store.CreateKey(Root::kCurrentUser, {kMark, "child"}));
    ASSERT_TRUE(store.CreateKey(Root::kCurrentUser, {kMark + kMark}));
    // A key that were its own subkey would make the export below run for ever.
    ASSERT_EQ(store.SubkeyNames(Root::kCurrentUser, {kMark}), std::vector<std::string>{"child"});
    EXPECT_TRUE(store.SubkeyNames(Root::kCurrentUser, {kMark + kMark}).empty());
    ASSERT_EQ(store.CreateKeyAndSetValue(Root::kCurrentUser, {kMark}, kMark + "v",
                                         Value{ValueType::kExpandString, kMark + "text", 0}),
              Store::Write::kOk);
    EXPECT_EQ(store.GetValue(Root::kCurrentUser, {kMark}, kMark + "V")->text, kMark + "text");

    const RegParse exported = ParseRegFile(ExportKey(store, {Root::kCurrentUser, {kMark}}, true));
    ASSERT_EQ(exported.error, "");
    std::vector<KeyNames> keys;
    for (const RegSection& section : exported.sections) keys.push_back(section.key.key);
    EXPECT_EQ(keys, (std::vector<KeyNames>{{kMark}, {kMark, "child"}}));
    ASSERT_EQ(exported.sections[0].values.size(), 1u);
    EXPECT_EQ(exported.sections[0].values[0].first, kMark + "v");
    EXPECT_EQ(exported.sections[0].values[0].second->text, kMark + "text");
  }

  // UTF-16 in a file: the characters are read as written, never as a mark that swaps the bytes.
  const RegParse parsed = ParseRegFile(
      "REGEDIT4\n[HKCU\\x]\n\"a\"=hex(2):ff,fe,61,00,00,00\n\"b\"=hex(2):fe,ff,61,00,00,00\n\"c\"=hex(2):61,00\n");
  ASSERT_EQ(parsed.error, "");
  ASSERT_EQ(parsed.sections.size(), 1u);
  const auto& values = parsed.sections[0].values;
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0].second->text, kMark + "a");
  EXPECT_EQ(values[1].second->text, kReversed + "a");
  EXPECT_EQ(values[2].second->text, "a");
  EXPECT_EQ(ValueLine("a", *values[0].second), "\"a\"=hex(2):ff,fe,61,00,00,00");
}

}  // namespace
}  // namespace lf::system::registry
