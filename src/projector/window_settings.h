#pragma once
// The settings record as the main window applies it: every line of the 34-line
// record decoded into the value it sets. Decoding stops at the first line that
// does not convert, exactly where the window's set-up stops.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lf::projector {

enum class InitialSize { kDesign, kMaximized, kMinimized, kMovie, kCustom };
enum class Placement { kDesign, kCentered, kCustom };
enum class LeftClick { kNormal, kDragMoves, kAllOff };
enum class RightClick { kPlayerMenu, kDragMoves, kMovieMenu };
enum class CloseRule { kEscape, kNoEscape, kRefuseUser };

// A Windows colour value 0x00BBGGRR.
using ColorRef = uint32_t;

struct WindowSettings {
  bool transparentBackground = false;               // line 0 "TBG"
  std::optional<int> border;                        // line 1: 1..6 for "BT1".."BT6"; none: sizeable
  std::optional<std::string> caption;               // line 2
  bool stayOnTop = false;                           // line 3
  InitialSize initialSize = InitialSize::kDesign;   // line 4
  int customHeight = 0, customWidth = 0;            // lines 5, 6 (with "CUS")
  Placement placement = Placement::kDesign;         // line 7
  int top = 0, left = 0;                            // lines 8, 9
  bool lowQuality = false;                          // line 10
  bool fullMenu = false;                            // line 11
  LeftClick leftClick = LeftClick::kNormal;         // line 12
  RightClick rightClick = RightClick::kPlayerMenu;  // line 13
  CloseRule closeRule = CloseRule::kEscape;         // line 14
  bool translucent = false;                         // line 15
  int opacity = 0;                                  // line 16
  bool fadeIn = false;                              // line 17
  int fadeInStep = 0;                               // line 18
  bool fadeOut = false;                             // line 19
  int fadeOutStep = 0;                              // line 20
  std::optional<std::string> base;                  // line 21: "" for "NO"
  bool stretch = false;                             // line 22 "KAR1"
  bool noScale = false;                             // line 23 "SCA1"
  std::optional<ColorRef> panelColor;               // line 24 (none: design colour)
  std::optional<std::string> bgColorText;           // line 25 as written
  std::optional<ColorRef> transparentColor;         // line 25 decoded
  bool trayIcon = false;                            // line 27
  bool noTaskbarButton = false;                     // line 28
  bool noTitleBar = false;                          // line 29
  bool loop = false;                                // line 32 "LM1"
  bool forceRuntimeUpdate = false;                  // line 33 exactly "Yes"

  int linesApplied = 0;  // lines decoded before the record ended or a line failed
  std::string error;     // the conversion error that stopped decoding, if any
  bool ok() const { return error.empty(); }
};

// Decodes the record lines in index order; missing lines are not applied.
WindowSettings DecodeWindowSettings(const std::vector<std::string>& lines);

// "$00" + characters 6-7, 4-5 and 2-3 of the text, converted as hexadecimal:
// "#FF8000" gives 0x000080FF. Throws the strict conversion's error otherwise.
ColorRef DecodeColor(const std::string& text);

// Red, green and blue of a colour value.
inline int RedOf(ColorRef c) { return c & 0xFF; }
inline int GreenOf(ColorRef c) { return (c >> 8) & 0xFF; }
inline int BlueOf(ColorRef c) { return (c >> 16) & 0xFF; }

}  // namespace lf::projector
