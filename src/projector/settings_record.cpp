/*
 * Splits, renders and checks the positional settings record, supplies the record of a new project,
 * and reads the record out of the executable. CheckSettingsRecord runs four checks in a fixed
 * order: choices, fades, numbers, colours. Each check appends readable warnings and skips any line
 * index past the end of the record, so a short record gets the line-count warning plus warnings
 * only for the lines it has. ReadSettingsRecord loads the resource, writes it to a file in the
 * private temporary folder and splits the text read back.
 */
#include "projector/settings_record.h"

#include <algorithm>

#include "bridge/arguments.h"
#include "platform/private_folder.h"
#include "projector/temp_movie.h"

namespace lf::projector {

namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The words each choice line knows; any other value leaves the setting at its default.
struct ChoiceLine {
  size_t line;
  std::vector<std::string_view> words;
};

// Built once on the first call. The tray-icon and no-taskbar lines share the words SIT1 and SIT0.
const std::vector<ChoiceLine>& ChoiceLines() {
  static const std::vector<ChoiceLine> table = {
      {kLineTransparentBackground, {"TBG", "NO"}},
      {kLineBorder, {"BT1", "BT2", "BT3", "BT4", "BT5", "BT6"}},
      {kLineStayOnTop, {"SOT1", "SOT0"}},
      {kLineSize, {"MAX", "MIN", "FLA", "CUS"}},
      {kLinePosition, {"CEN", "CUS"}},
      {kLineQuality, {"HI", "LO"}},
      {kLineFullMenu, {"SM1", "SM0"}},
      {kLineLeftClick, {"LC1", "LC2", "ALLOFF"}},
      {kLineRightClick, {"RC1", "RC2", "RC3"}},
      {kLineClose, {"ESC", "NOKE", "AF4"}},
      {kLineTranslucent, {"TR1", "TR0"}},
      {kLineFadeIn, {"FI1", "FI0"}},
      {kLineFadeOut, {"FO1", "FO0"}},
      {kLineStretch, {"KAR1", "KAR0"}},
      {kLineNoScale, {"SCA1", "SCA0"}},
      {kLineTrayIcon, {"SIT1", "SIT0"}},
      {kLineNoTaskbar, {"SIT1", "SIT0"}},
      {kLineNoTitleBar, {"SC1", "SC0"}},
      {kLineLoop, {"LM1", "LM0"}},
      {kLineForceRuntimeUpdate, {"Yes", "No"}},
  };
  return table;
}

std::string Quote(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string LineLabel(size_t line) { return "line " + std::to_string(line); }

void CheckChoices(const std::vector<std::string>& lines, std::vector<std::string>& warnings) {
  for (const auto& choice : ChoiceLines()) {
    if (choice.line >= lines.size()) continue;
    const std::string& value = lines[choice.line];
    // The match is exact, so "sot1" or "SOT1 " with a trailing space draws a warning.
    if (std::find(choice.words.begin(), choice.words.end(), value) != choice.words.end()) continue;
    std::string known;
    for (auto w : choice.words) known += (known.empty() ? "" : ", ") + std::string(w);
    warnings.push_back(LineLabel(choice.line) + " " + Quote(value) + " is none of " + known +
                       " (words are case-sensitive); the setting keeps its default");
  }
}

void CheckNumbers(const std::vector<std::string>& lines, std::vector<std::string>& warnings) {
  std::vector<size_t> numeric = {kLineTop, kLineLeft, kLineOpacity, kLineFadeInStep, kLineFadeOutStep};
  // Height and width are checked as numbers only when the size line is exactly "CUS".
  if (lines.size() > kLineSize && lines[kLineSize] == "CUS") {
    numeric.push_back(kLineHeight);
    numeric.push_back(kLineWidth);
  }
  // Sorting keeps the warnings in line order; with "CUS" the order is 5, 6, 8, 9, 16, 18, 20.
  std::sort(numeric.begin(), numeric.end());
  for (size_t line : numeric) {
    if (line >= lines.size()) continue;
    auto number = ParseSettingsInteger(lines[line]);
    if (!number) {
      warnings.push_back(LineLabel(line) + " " + Quote(lines[line]) +
                         " is not an integer; the player stops setting up the window there");
    } else if (line == kLineOpacity && (*number < 0 || *number > 255)) {
      // The range check is made on the parsed value, so "256" warns and "255" passes.
      warnings.push_back(LineLabel(line) + " opacity " + lines[line] + " is outside 0 to 255");
    }
  }
}

void CheckColours(const std::vector<std::string>& lines, std::vector<std::string>& warnings) {
  // The panel colour may also be "NO"; the background colour must always decode.
  if (lines.size() > kLinePanelColour && lines[kLinePanelColour] != "NO" &&
      !DecodeSettingsColour(lines[kLinePanelColour])) {
    warnings.push_back(LineLabel(kLinePanelColour) + " " + Quote(lines[kLinePanelColour]) +
                       " is neither NO nor a colour #RRGGBB");
  }
  if (lines.size() > kLineBackgroundColour && !DecodeSettingsColour(lines[kLineBackgroundColour])) {
    warnings.push_back(LineLabel(kLineBackgroundColour) + " " + Quote(lines[kLineBackgroundColour]) +
                       " is not a colour #RRGGBB");
  }
}

// Fades act only on a translucent window.
void CheckFades(const std::vector<std::string>& lines, std::vector<std::string>& warnings) {
  bool translucent = lines.size() > kLineTranslucent && lines[kLineTranslucent] == "TR1";
  for (auto [line, on] : {std::pair<size_t, const char*>{kLineFadeIn, "FI1"}, {kLineFadeOut, "FO1"}}) {
    if (!translucent && lines.size() > line && lines[line] == on) {
      warnings.push_back(LineLabel(line) + " " + Quote(on) + " takes effect only with line 15 \"TR1\"");
    }
  }
}

}  // namespace

std::vector<std::string> SplitSettingsRecord(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\r' && c != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    // CR LF counts as one ending because the LF is skipped. For "a\r\nb", the CR at index 1 ends
    // "a", i moves to 2, start becomes 3, and the tail "b" is added after the loop.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // Text after the last ending becomes a final line; a record that ends with a line ending adds
  // nothing here.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

const std::vector<std::string>& DefaultSettingsRecord() {
  // The record has 34 entries, eleven rows of three plus "No", matching kSettingsLineCount.
  static const std::vector<std::string> record = {
      "NO",   "BT1",  "My Flash Movie",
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
      "No",
  };
  return record;
}

bool IsSettingsValue(std::string_view value) { return value.find_first_of("\r\n") == std::string_view::npos; }

std::optional<std::string> RenderSettingsRecord(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) {
    // One bad value refuses the whole render, because a CR or LF inside it would split into extra
    // lines and shift every later index.
    if (!IsSettingsValue(line)) return std::nullopt;
    text += line;
    text += "\r\n";
  }
  return text;
}

std::optional<int32_t> ParseSettingsInteger(std::string_view text) {
  try {
    // Only ConversionError becomes nullopt; any other exception propagates to the caller.
    return bridge::StrictToInt(text);
  } catch (const bridge::ConversionError&) {
    return std::nullopt;
  }
}

std::optional<uint32_t> DecodeSettingsColour(std::string_view text) {
  // Characters 2 to 7 (1-based) are the red, green and blue pairs.
  std::string_view pairs = text.size() > 1 ? text.substr(1, 6) : std::string_view{};
  // Only the characters actually taken are tested, so "#12xyz" checks "12" alone and passes.
  if (!std::all_of(pairs.begin(), pairs.end(), IsHexDigit)) return std::nullopt;
  uint32_t colour = 0;
  // For "#FF8000" the pairs are FF = 255, 80 = 128 and 00 = 0. Shifted by 0, 8 and 16 bits they
  // give 0x000080FF.
  for (size_t pair = 0; pair < 3; ++pair) {
    // A missing pair adds 0. For "#F", only pair 0 exists, with the single digit F, so the result
    // is 0x0F.
    std::string_view digits = pairs.size() > pair * 2 ? pairs.substr(pair * 2, 2) : std::string_view{};
    uint32_t value = 0;
    // Setting bit 0x20 lowercases A to F, so both cases decode the same way. Every character here
    // has already passed IsHexDigit.
    for (char c : digits) value = value * 16 + static_cast<uint32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    // Only the last pair present can be short, and it is the most significant digit run of
    // the player's "$00BBGGRR" text, so every pair keeps its place.
    colour |= value << (8 * pair);
  }
  return colour;
}

std::vector<std::string> CheckSettingsRecord(const std::vector<std::string>& lines) {
  std::vector<std::string> warnings;
  if (lines.size() < kSettingsLineCount) {
    warnings.push_back("the record has " + std::to_string(lines.size()) + " lines, not " +
                       std::to_string(kSettingsLineCount) + "; the missing lines are not applied");
  } else if (lines.size() > kSettingsLineCount) {
    // kSettingsLineCount - 1 is 33, the index of the last line that is read.
    warnings.push_back("the record has " + std::to_string(lines.size()) + " lines; lines after line " +
                       std::to_string(kSettingsLineCount - 1) + " are not read");
  }
  CheckChoices(lines, warnings);
  CheckFades(lines, warnings);
  CheckNumbers(lines, warnings);
  CheckColours(lines, warnings);
  return warnings;
}

std::vector<std::string> ReadSettingsRecord(const std::string& executablePath) {
  // The record passes through "dav2ire.ini" in the user's temporary folder, which exists
  // only for the moment of the read; every call reads the resource afresh.
  const std::string record = LoadResource(executablePath, kSettingsResource);
  // What gets split is the text read back from the file, not the resource bytes themselves.
  return SplitSettingsRecord(PassThroughFile(platform::PrivateTempFolder(), kSettingsFileName, record));
}

}  // namespace lf::projector
