/*
 * Tests the settings record, the list of lines an executable carries as its INIRES resource. It
 * covers how text splits into lines and renders back, the default record of a new project, and how
 * integers and colours in the record are parsed. It also covers which values CheckSettingsRecord
 * warns about and how ReadSettingsRecord finds the resource. Integer parsing is cross-checked
 * against StrictToInt, so packing and playing accept exactly the same text.
 */
#include "projector/settings_record.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "bridge/arguments.h"
#include "files.h"

namespace lf::projector {
namespace {

using Lines = std::vector<std::string>;

TEST(SettingsRecord, SplitEndsALineAtCrLfLoneCrOrLoneLf) {
  struct Case {
    std::string text;
    Lines lines;
  };
  // A line ends at CRLF, a lone CR or a lone LF. The text's final line end does not start a new
  // empty line, so "a\r\n" gives one line while "\n\n" gives two empty ones. NUL bytes stay inside
  // their line.
  std::vector<Case> cases = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\nc", {"a", "b", "c"}},
      {"a\n\rb", {"a", "", "b"}},  // LF then a lone CR: two line ends
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\r\n\r\n", {"a", ""}},
      {"\r\n", {""}},
      {"\n\n", {"", ""}},
      {"x\r", {"x"}},
      {std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(projector::SplitSettingsRecord(c.text), c.lines) << ::testing::PrintToString(c.text);
}

TEST(SettingsRecord, DefaultIsTheRecordOfANewProject) {
  // Thirty-four lines, a count that must match kSettingsLineCount, with nothing for the check to
  // warn about.
  const Lines expected = {"NO",   "BT1",  "My Flash Movie",
                          "SOT0", "FLA",  "420",
                          "640",  "CEN",  "0",
                          "0",    "HI",   "SM0",
                          "LC2",  "RC2",  "ESC",
                          "TR0",  "125",  "FI0",
                          "10",   "FO0",  "10",
                          "NO",   "KAR0", "SCA0",
                          "",     "",     "TRC0",
                          "SIT0", "SIT0", "SC0",
                          "",     "",     "LM1",
                          "No"};
  EXPECT_EQ(projector::DefaultSettingsRecord(), expected);
  EXPECT_EQ(projector::DefaultSettingsRecord().size(), projector::kSettingsLineCount);
  EXPECT_EQ(projector::CheckSettingsRecord(projector::DefaultSettingsRecord()), Lines{});
}

TEST(SettingsRecord, RenderedRecordsSplitBackToTheSameLines) {
  // Also covers a record ending in empty lines, a single empty line and no lines at all; each must
  // survive rendering and splitting unchanged.
  for (const Lines& lines : {projector::DefaultSettingsRecord(), Lines{"a", "", ""}, Lines{""}, Lines{}}) {
    auto text = projector::RenderSettingsRecord(lines);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(projector::SplitSettingsRecord(*text), lines);
  }
  std::string text = *projector::RenderSettingsRecord(projector::DefaultSettingsRecord());
  // Rendering ends every line with CRLF, the last line included.
  EXPECT_EQ(text.substr(0, 9), "NO\r\nBT1\r\n");
  EXPECT_EQ(text.substr(text.size() - 9), "LM1\r\nNo\r\n");
  // A line holding CR or LF would split into more lines, so rendering refuses the whole record and
  // returns nullopt.
  for (const char* bad : {"a\rb", "a\nb", "\r\n"})
    EXPECT_FALSE(projector::RenderSettingsRecord({"x", bad}).has_value()) << bad;
}

// The record's numbers are read by the player's strict converter; pack must judge them alike.
TEST(SettingsRecord, IntegersAreReadAsThePlayerReadsThem) {
  struct Case {
    const char* text;
    std::optional<int32_t> value;
  };
  // Leading spaces are allowed, but a tab or trailing text is not. "$" marks hex after an optional
  // sign. "$FFFFFFFF" wraps to -1, while decimal 2147483648 is out of range and refused.
  std::vector<Case> cases = {
      {"0", 0},    {"420", 420}, {"-3000", -3000}, {"+7", 7},          {"2147483647", 2147483647},
      {" 1", 1},   {"$FF", 255}, {"-$10", -16},    {"$FFFFFFFF", -1},  {"", {}},
      {"-", {}},   {"+", {}},    {"+-1", {}},      {"--1", {}},        {"1 ", {}},
      {"12a", {}}, {"0x10", {}}, {"$", {}},        {"2147483648", {}}, {"1.5", {}},
      {"\t1", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(projector::ParseSettingsInteger(c.text), c.value) << c.text;
    bool playerAccepts = true;
    try {
      lf::bridge::StrictToInt(c.text);
    } catch (const std::exception&) {
      playerAccepts = false;
    }
    // Whatever the expected value, the parser must accept exactly the texts StrictToInt accepts.
    EXPECT_EQ(projector::ParseSettingsInteger(c.text).has_value(), playerAccepts) << c.text;
  }
}

TEST(SettingsRecord, ColoursDecodeAsThePlayerDoes) {
  struct Case {
    const char* text;
    std::optional<uint32_t> value;
  };
  // The first character is skipped unchecked, then hex digits are read two at a time, each pair
  // becoming the next higher byte: "#FF8000" gives 0x0080FF, which is 33023. A lone last digit
  // forms a byte of its own, so "#ABC" gives 0x0CAB. Digits after the sixth are ignored, and an
  // empty or one-character text gives 0. A non-hex character among the digits read gives nullopt.
  std::vector<Case> cases = {
      {"#FF8000", 33023}, {"#ff8000", 33023},    {"#FF0000", 255},     {"#0000FF", 0xFF0000}, {"", 0},
      {"#", 0},           {"X112233", 0x332211}, {"#FF8000zz", 33023}, {"#ABC", 0xCAB},       {"#FF80F", 0xF80FF},
      {"NO", {}},         {"#GG0000", {}},       {"#00000Z", {}},      {"# 00000", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(projector::DecodeSettingsColour(c.text), c.value) << c.text;
}

TEST(SettingsRecord, CheckWarnsAboutWhatThePlayerWouldRejectOrIgnore) {
  struct Case {
    std::vector<std::pair<size_t, std::string>> changes;
    const char* warning;  // nullptr: no warning expected
  };
  // The panel colour may be "NO" or a short code, but the background colour must decode. Height is
  // only checked when the size line is CUS. FadeIn alone warns, but FadeIn together with TR1 does
  // not.
  std::vector<Case> cases = {
      {{{projector::kLineBackgroundColour, "NO"}}, "line 25"},
      {{{projector::kLinePanelColour, "NO"}}, nullptr},
      {{{projector::kLinePanelColour, "#12"}}, nullptr},
      {{{projector::kLinePanelColour, "#GG0000"}}, "line 24"},
      {{{projector::kLineHeight, "abc"}}, nullptr},  // read only with CUS
      {{{projector::kLineSize, "CUS"}, {projector::kLineHeight, "abc"}}, "line 5"},
      {{{projector::kLineTop, "x"}}, "line 8"},
      {{{projector::kLineOpacity, "300"}}, "line 16"},
      {{{projector::kLineForceRuntimeUpdate, "yes"}}, "line 33"},
      {{{projector::kLineBorder, "BT7"}}, "line 1"},
      {{{projector::kLineFadeIn, "FI1"}}, "line 17"},
      {{{projector::kLineFadeIn, "FI1"}, {projector::kLineTranslucent, "TR1"}}, nullptr},
  };
  for (const auto& c : cases) {
    Lines lines = projector::DefaultSettingsRecord();
    // Each case starts from the default record, so any warning comes from the changed lines alone.
    for (const auto& [line, value] : c.changes) lines[line] = value;
    Lines warnings = projector::CheckSettingsRecord(lines);
    if (!c.warning) {
      EXPECT_EQ(warnings, Lines{}) << ::testing::PrintToString(c.changes);
      continue;
    }
    ASSERT_EQ(warnings.size(), 1u) << c.warning << ": " << ::testing::PrintToString(warnings);
    // rfind at position 0 tests that the single warning starts with the expected text.
    EXPECT_EQ(warnings[0].rfind(c.warning, 0), 0u) << warnings[0];
  }
}

TEST(SettingsRecord, ShortAndLongRecordsKeepTheirIndicesAndAreReported) {
  // A record shorter than kSettingsLineCount is kept as it is, not padded, so each line keeps its
  // index while the check reports the count.
  Lines shortRecord = projector::SplitSettingsRecord("TBG\r\nBT2\r\nCaption");
  ASSERT_EQ(shortRecord.size(), 3u);
  EXPECT_EQ(shortRecord[projector::kLineCaption], "Caption");
  Lines warnings = projector::CheckSettingsRecord(shortRecord);
  ASSERT_FALSE(warnings.empty());
  EXPECT_NE(warnings[0].find("3 lines"), std::string::npos);

  Lines longRecord = projector::DefaultSettingsRecord();
  // A line past the expected count draws a single warning that it is not read.
  longRecord.push_back("extra");
  warnings = projector::CheckSettingsRecord(longRecord);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("not read"), std::string::npos);
}

TEST(SettingsRecord, ReadSettingsRecordReadsINIRESOfAnExecutable) {
  lf::testing::TempDir dir;
  std::string exe =
      "\x7F"
      "ELF stub";
  std::string error;
  // The resource is named "iniRes" yet is found as INIRES, so the lookup ignores case. Its mixed
  // line ends split into three lines.
  ASSERT_TRUE(projector::AppendResources(exe, {{"FLASHRES", "FWS"}, {"iniRes", "a\r\nb\rc\n"}}, error)) << error;
  lf::testing::WriteFile(dir / "exe", exe);
  EXPECT_EQ(projector::ReadSettingsRecord(dir / "exe"), (Lines{"a", "b", "c"}));

  lf::testing::WriteFile(dir / "bare",
                         "\x7F"
                         "ELF stub");
  // Without the resource, ReadSettingsRecord throws a ResourceError marked not found instead of
  // returning an empty record.
  try {
    projector::ReadSettingsRecord(dir / "bare");
    ADD_FAILURE() << "no error for a stub without INIRES";
  } catch (const ResourceError& e) {
    EXPECT_TRUE(e.notFound());
    EXPECT_STREQ(e.what(), "Resource INIRES not found");
  }
}

}  // namespace
}  // namespace lf::projector
