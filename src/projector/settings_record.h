#pragma once
// The settings record ("INIRES"): 34 positional text lines that shape the window and the
// player. A line's meaning is its index, counted from 0. This file is pure data: splitting,
// the record of a new project, rendering, and the value checks that the authoring tool uses.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "projector/resources.h"

namespace lf::projector {

inline constexpr size_t kSettingsLineCount = 34;

// Line indices of the record.
enum SettingsLine : size_t {
  kLineTransparentBackground = 0,  // "TBG" | "NO"
  kLineBorder = 1,                 // "BT1" .. "BT6"
  kLineCaption = 2,
  kLineStayOnTop = 3,  // "SOT1" | "SOT0"
  kLineSize = 4,       // "MAX" | "MIN" | "FLA" | "CUS"
  kLineHeight = 5,
  kLineWidth = 6,
  kLinePosition = 7,  // "CEN" | "CUS"
  kLineTop = 8,
  kLineLeft = 9,
  kLineQuality = 10,      // "HI" | "LO"
  kLineFullMenu = 11,     // "SM1" | "SM0"
  kLineLeftClick = 12,    // "LC1" | "LC2" | "ALLOFF"
  kLineRightClick = 13,   // "RC1" | "RC2" | "RC3"
  kLineClose = 14,        // "ESC" | "NOKE" | "AF4"
  kLineTranslucent = 15,  // "TR1" | "TR0"
  kLineOpacity = 16,
  kLineFadeIn = 17,  // "FI1" | "FI0"
  kLineFadeInStep = 18,
  kLineFadeOut = 19,  // "FO1" | "FO0"
  kLineFadeOutStep = 20,
  kLineBase = 21,              // "NO" | a URL
  kLineStretch = 22,           // "KAR1" stretches, "KAR0" keeps the aspect ratio
  kLineNoScale = 23,           // "SCA1" | "SCA0"
  kLinePanelColour = 24,       // "NO" | "#RRGGBB"
  kLineBackgroundColour = 25,  // "#RRGGBB"
  kLineUnused26 = 26,          // "TRC0", not read
  kLineTrayIcon = 27,          // "SIT1" | "SIT0"
  kLineNoTaskbar = 28,         // "SIT1" | "SIT0"
  kLineNoTitleBar = 29,        // "SC1" | "SC0"
  kLineUnused30 = 30,
  kLineUnused31 = 31,
  kLineLoop = 32,                // "LM1" | anything else
  kLineForceRuntimeUpdate = 33,  // "Yes" | "No"
};

// Splits a record into lines. CR LF, a lone CR and a lone LF each end a line. A line ending
// ends the line before it and does not start a new one, so a record whose last line is
// followed by CR LF has exactly as many lines as line endings: "a\r\nb\r\n" is two lines,
// "a\r\nb" is two lines too, "a\r\n\r\n" is "a" and one empty line, and "" is no line.
std::vector<std::string> SplitSettingsRecord(std::string_view text);

// The record of a new project: 34 lines.
const std::vector<std::string>& DefaultSettingsRecord();

// A value may hold any text but a line ending.
bool IsSettingsValue(std::string_view value);

// Renders lines with CR LF after each one (so SplitSettingsRecord gives them back);
// nullopt when a value holds CR or LF, which would shift every later line.
std::optional<std::string> RenderSettingsRecord(const std::vector<std::string>& lines);

// A number line as the player converts it (bridge::StrictToInt): leading spaces, an optional
// sign, then decimal digits or "$" and hexadecimal digits, within 32 bits.
std::optional<int32_t> ParseSettingsInteger(std::string_view text);

// Colour of lines 24 and 25 as the player decodes it: characters 2-3, 4-5, 6-7 are the
// red, green and blue hex pairs (character 1, normally "#", is ignored; missing characters
// give nothing; characters after the 7th are ignored). Returns 0x00BBGGRR, or nullopt when
// a used character is not a hex digit. An empty text is black.
std::optional<uint32_t> DecodeSettingsColour(std::string_view text);

// Warnings about a record that the player would reject or ignore: numbers that are not
// integers the player reads, colours that do not decode, fewer or more than 34 lines.
std::vector<std::string> CheckSettingsRecord(const std::vector<std::string>& lines);

// Name of the file in the user's temporary folder that the record passes through.
inline constexpr const char* kSettingsFileName = "dav2ire.ini";

// Reads "INIRES" from an executable (through kSettingsFileName) and splits it. Throws ResourceError when the resource
// is missing ("Resource INIRES not found") or damaged, and std::runtime_error when the temporary folder or the
// file in it cannot be written or read: a failed read is never an empty record.
std::vector<std::string> ReadSettingsRecord(const std::string& executablePath = platform::ProjectorFile());

}  // namespace lf::projector
