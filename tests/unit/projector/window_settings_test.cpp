/*
 * Checks how a settings record, a vector of text lines from DefaultSettingsRecord edited by index,
 * decodes into WindowSettings, and where decoding stops on a bad line. It also checks how the
 * start parameters pick a role, and how WritePrivateFile treats symbolic links and file
 * permissions. Each decode test edits only the lines it concerns, so every other line keeps its
 * default text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "projector/command_line.h"
#include "projector/resources.h"
#include "projector/settings_record.h"
#include "projector/temp_movie.h"
#include "projector/window_settings.h"

using namespace lf::projector;

namespace {
// Replaces the listed lines by index. Each index must be below the default record's size, since
// operator[] does no bounds check.
std::vector<std::string> RecordWith(std::initializer_list<std::pair<int, std::string>> changes) {
  std::vector<std::string> lines = lf::projector::DefaultSettingsRecord();
  for (const auto& [line, text] : changes) lines[line] = text;
  return lines;
}
}  // namespace

TEST(WindowSettings, DefaultRecordDecodesCompletely) {
  const WindowSettings s = DecodeWindowSettings(DefaultSettingsRecord());
  EXPECT_TRUE(s.ok()) << s.error;
  EXPECT_EQ(s.linesApplied, 34);
  EXPECT_EQ(*s.caption, "My Flash Movie");
  EXPECT_EQ(s.initialSize, InitialSize::kMovie);
  EXPECT_EQ(s.placement, Placement::kCentered);
  EXPECT_TRUE(s.loop);
  EXPECT_FALSE(s.forceRuntimeUpdate);
  EXPECT_EQ(*s.bgColorText, "");
  EXPECT_EQ(*s.transparentColor, 0u);  // empty line 25: black
}

TEST(WindowSettings, CustomSizeAndPlacement) {
  // Record index 5 feeds customHeight and index 6 feeds customWidth, so 300 and 500 come back in
  // the opposite order to the record. Indexes 8 and 9 give top 10 and left 20.
  const WindowSettings s =
      DecodeWindowSettings(RecordWith({{4, "CUS"}, {5, "300"}, {6, "500"}, {7, "CUS"}, {8, "10"}, {9, "20"}}));
  EXPECT_EQ(s.initialSize, InitialSize::kCustom);
  EXPECT_EQ(s.customWidth, 500);
  EXPECT_EQ(s.customHeight, 300);
  EXPECT_EQ(s.top, 10);
  EXPECT_EQ(s.left, 20);
}

TEST(WindowSettings, SizeLinesAreConvertedOnlyForCustomSize) {
  // With index 4 set to FLA rather than CUS, the unparseable text at index 5 is never converted,
  // so decoding still succeeds.
  const WindowSettings s = DecodeWindowSettings(RecordWith({{4, "FLA"}, {5, "tall"}}));
  EXPECT_TRUE(s.ok());
}

TEST(WindowSettings, ColoursDecodeAsRedGreenBlue) {
  struct Case {
    std::string text;
    ColorRef value;
  };
  // Red goes in the low byte: #FF8000 gives 0xFF + 0x80·256 = 33023, and #0000FF puts blue in the
  // third byte. A short text such as #FF still sets red.
  for (const Case& c :
       {Case{"#FF8000", 33023}, Case{"#FF0000", 255}, Case{"", 0}, Case{"#FF", 255}, Case{"#0000FF", 0xFF0000}}) {
    EXPECT_EQ(lf::projector::DecodeColor(c.text), c.value) << c.text;
  }
  EXPECT_THROW(lf::projector::DecodeColor("NO"), std::exception);
}

TEST(WindowSettings, ConversionErrorStopsAtItsLine) {
  struct Case {
    int line;
    std::string text;
  };
  // linesApplied equals the failing index, so only the lines before it were applied; for abc at
  // index 16, the count is 16.
  for (const Case& c : {Case{16, "abc"}, Case{8, "1 0"}, Case{25, "NO"}, Case{24, "#GG0000"}, Case{20, ""}}) {
    const WindowSettings s = DecodeWindowSettings(RecordWith({{c.line, c.text}}));
    EXPECT_FALSE(s.ok()) << "line " << c.line;
    EXPECT_EQ(s.linesApplied, c.line) << "line " << c.line;
  }
  EXPECT_EQ(lf::projector::DecodeWindowSettings(RecordWith({{25, "NO"}})).error, "'$00O' is not a valid integer value");
}

TEST(WindowSettings, ShortRecordAppliesOnlyItsLines) {
  // Only the first five default lines are kept, so later fields stay unset, like bgColorText, or
  // keep their default false, like noTitleBar.
  std::vector<std::string> lines(lf::projector::DefaultSettingsRecord().begin(),
                                 lf::projector::DefaultSettingsRecord().begin() + 5);
  const WindowSettings s = DecodeWindowSettings(lines);
  EXPECT_TRUE(s.ok());
  EXPECT_EQ(s.linesApplied, 5);
  EXPECT_FALSE(s.bgColorText.has_value());
  EXPECT_FALSE(s.noTitleBar);
}

TEST(WindowSettings, ForcedUpdateOnlyForExactYes) {
  // The match is case-sensitive: only the exact text Yes at index 33 turns the forced update on.
  EXPECT_TRUE(lf::projector::DecodeWindowSettings(RecordWith({{33, "Yes"}})).forceRuntimeUpdate);
  EXPECT_FALSE(lf::projector::DecodeWindowSettings(RecordWith({{33, "yes"}})).forceRuntimeUpdate);
}

TEST(CommandLine, FirstParameterChoosesTheRole) {
  struct Case {
    std::vector<std::string> params;
    StartRole role;
    bool screenSaver;
  };
  // Only the first parameter counts. /s in either case marks a screen-saver run while /SAVER does
  // not. /c, with or without a suffix and with - in place of /, opens the about box. /p starts no
  // window, and a /p in second place is ignored.
  for (const Case& c : {
           Case{{}, lf::projector::StartRole::kMainWindow, false},
           Case{{"/s"}, lf::projector::StartRole::kMainWindow, true},
           Case{{"/S", "extra"}, lf::projector::StartRole::kMainWindow, true},
           Case{{"/SAVER"}, lf::projector::StartRole::kMainWindow, false},
           Case{{"/c:1234"}, lf::projector::StartRole::kAboutBox, false},
           Case{{"-c"}, lf::projector::StartRole::kAboutBox, false},
           Case{{"/p", "4711"}, lf::projector::StartRole::kNone, false},
           Case{{"movie"}, StartRole::kMainWindow, false},
           Case{{"x", "/p"}, StartRole::kMainWindow, false},
       }) {
    const std::string name = c.params.empty() ? "(none)" : c.params[0];
    EXPECT_EQ(RoleForFirstParameter(c.params), c.role) << name;
    EXPECT_EQ(IsScreenSaverRun(c.params), c.screenSaver) << name;
  }
}

TEST(TempMovie, PrivateFileRefusesASymbolicLink) {
  // Naming the folder after the process id keeps parallel test processes apart; removing it first
  // clears leftovers from an earlier run.
  const auto dir = std::filesystem::temp_directory_path() / ("lf-priv-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "victim") << "keep";
  std::filesystem::create_symlink(dir / "victim", dir / "dav2ire.ini");
  // Writing through the link must throw and leave the link's target untouched, which the read
  // below confirms.
  EXPECT_THROW(lf::projector::WritePrivateFile((dir / "dav2ire.ini").string(), "new"), std::runtime_error);
  std::ifstream in(dir / "victim");
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "keep");
  lf::projector::WritePrivateFile((dir / "fresh").string(), "data");
  // A newly created file gets owner read and write only, 0600.
  EXPECT_EQ(std::filesystem::status(dir / "fresh").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::filesystem::remove_all(dir);
}
