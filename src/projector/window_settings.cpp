#include "projector/window_settings.h"

#include <functional>

#include "bridge/arguments.h"
#include "projector/settings_record.h"

namespace lf::projector {

namespace {

// Takes count characters from a 1-based position; a start past the end gives an empty string
// instead of letting substr throw. Substring("#FF", 4, 2) starts at index 3 of a 3-character text
// and returns empty.
std::string Substring(const std::string& text, size_t firstCharacter, size_t count) {
  const size_t start = firstCharacter - 1;  // characters are counted from 1
  return start < text.size() ? text.substr(start, count) : std::string();
}

int ToInt(const std::string& text) { return bridge::StrictToInt(text); }

// One decoder per line index, applied in order.
using LineDecoder = std::function<void(WindowSettings&, const std::string&)>;

// Built once on first use. The position in the vector is the record line index, so inserting or
// removing an entry moves every later line onto the wrong field; entries 26, 30 and 31 do nothing
// but keep that alignment.
const std::vector<LineDecoder>& Decoders() {
  static const std::vector<LineDecoder> decoders = {
      /*0*/ [](auto& s, auto& v) { s.transparentBackground = v == "TBG"; },
      /*1*/
      [](auto& s, auto& v) {
        // Only "BT1" to "BT6" set a border, as the digit's value; any other text leaves border
        // empty.
        if (v.size() == 3 && v.rfind("BT", 0) == 0 && v[2] >= '1' && v[2] <= '6') s.border = v[2] - '0';
      },
      /*2*/ [](auto& s, auto& v) { s.caption = v; },
      /*3*/ [](auto& s, auto& v) { s.stayOnTop = v == "SOT1"; },
      /*4*/
      [](auto& s, auto& v) {
        // Unrecognised text, an empty line included, selects kDesign.
        s.initialSize = v == "MAX"   ? InitialSize::kMaximized
                        : v == "MIN" ? InitialSize::kMinimized
                        : v == "FLA" ? InitialSize::kMovie
                        : v == "CUS" ? InitialSize::kCustom
                                     : InitialSize::kDesign;
      },
      /*5*/
      [](auto& s, auto& v) {
        if (s.initialSize == InitialSize::kCustom) s.customHeight = ToInt(v);
      },
      /*6*/
      [](auto& s, auto& v) {
        if (s.initialSize == InitialSize::kCustom) s.customWidth = ToInt(v);
      },
      /*7*/
      [](auto& s, auto& v) {
        s.placement = v == "CEN" ? Placement::kCentered : v == "CUS" ? Placement::kCustom : Placement::kDesign;
      },
      /*8*/ [](auto& s, auto& v) { s.top = ToInt(v); },
      /*9*/ [](auto& s, auto& v) { s.left = ToInt(v); },
      /*10*/ [](auto& s, auto& v) { s.lowQuality = v == "LO"; },
      /*11*/ [](auto& s, auto& v) { s.fullMenu = v == "SM1"; },
      /*12*/
      [](auto& s, auto& v) {
        s.leftClick = v == "LC1" ? LeftClick::kDragMoves : v == "ALLOFF" ? LeftClick::kAllOff : LeftClick::kNormal;
      },
      /*13*/
      [](auto& s, auto& v) {
        s.rightClick = v == "RC1"   ? RightClick::kDragMoves
                       : v == "RC3" ? RightClick::kMovieMenu
                                    : RightClick::kPlayerMenu;
      },
      /*14*/
      [](auto& s, auto& v) {
        s.closeRule = v == "NOKE" ? CloseRule::kNoEscape : v == "AF4" ? CloseRule::kRefuseUser : CloseRule::kEscape;
      },
      /*15*/ [](auto& s, auto& v) { s.translucent = v == "TR1"; },
      /*16*/ [](auto& s, auto& v) { s.opacity = ToInt(v); },
      /*17*/ [](auto& s, auto& v) { s.fadeIn = v == "FI1"; },
      /*18*/ [](auto& s, auto& v) { s.fadeInStep = ToInt(v); },
      /*19*/ [](auto& s, auto& v) { s.fadeOut = v == "FO1"; },
      /*20*/ [](auto& s, auto& v) { s.fadeOutStep = ToInt(v); },
      /*21*/ [](auto& s, auto& v) { s.base = v == "NO" ? std::string() : v; },
      /*22*/ [](auto& s, auto& v) { s.stretch = v == "KAR1"; },
      /*23*/ [](auto& s, auto& v) { s.noScale = v == "SCA1"; },
      /*24*/
      [](auto& s, auto& v) {
        // Any text other than "NO" must decode, or the whole decode stops on this line.
        if (v != "NO") s.panelColor = DecodeColor(v);
      },
      /*25*/
      [](auto& s, auto& v) {
        // If DecodeColor throws, neither field is set, because the raw text is stored only after a
        // successful decode.
        s.transparentColor = DecodeColor(v);
        s.bgColorText = v;
      },
      /*26*/ [](auto&, auto&) {},
      /*27*/ [](auto& s, auto& v) { s.trayIcon = v == "SIT1"; },
      /*28*/ [](auto& s, auto& v) { s.noTaskbarButton = v == "SIT1"; },
      /*29*/ [](auto& s, auto& v) { s.noTitleBar = v == "SC1"; },
      /*30*/ [](auto&, auto&) {},
      /*31*/ [](auto&, auto&) {},
      /*32*/ [](auto& s, auto& v) { s.loop = v == "LM1"; },
      /*33*/ [](auto& s, auto& v) { s.forceRuntimeUpdate = v == "Yes"; },
  };
  return decoders;
}

}  // namespace

// The thrown message is built from the same character ranges, so short text gives short output:
// "#FF" gives "$00FF" because characters 4 to 7 lie past the end.
ColorRef DecodeColor(const std::string& text) {
  if (const auto colour = DecodeSettingsColour(text)) return *colour;
  // The conversion error names the text the toolkit would have converted.
  throw bridge::ConversionError("$00" + Substring(text, 6, 2) + Substring(text, 4, 2) + Substring(text, 2, 2));
}

WindowSettings DecodeWindowSettings(const std::vector<std::string>& lines) {
  WindowSettings settings;
  const auto& decoders = Decoders();
  // Runs to the shorter of the record and the decoder table: extra lines are ignored and missing
  // ones leave the defaults.
  for (size_t i = 0; i < lines.size() && i < decoders.size(); ++i) {
    try {
      decoders[i](settings, lines[i]);
    } catch (const std::exception& e) {
      settings.error = e.what();
      return settings;
    }
    settings.linesApplied = static_cast<int>(i) + 1;
  }
  return settings;
}

}  // namespace lf::projector
