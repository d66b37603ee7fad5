/*
 * Formats a list of display modes as comma-separated text and supplies the console's fixed model,
 * which has one mode and accepts only that mode.
 */
#include "display/display_modes.h"

#include <algorithm>

#include "platform/ascii.h"

namespace lf::display {

std::string ModeListText(const std::vector<DisplayMode>& modes) {
  std::vector<std::string> texts;
  for (const DisplayMode& mode : modes) {
    // The shift is clamped to 0..63 so that 1 << shift stays defined: 32 bits gives 4294967296,
    // and a negative value gives 1.
    const unsigned shift = static_cast<unsigned>(std::clamp(mode.bitsPerPixel, 0, 63));
    texts.push_back(std::to_string(mode.width) + "x" + std::to_string(mode.height) + ":" +
                    std::to_string(uint64_t{1} << shift));
  }
  // The sort compares text, not numbers, so "1280x1024:..." comes before "800x600:..." because '1'
  // < '8'. Equal texts stay in their original order.
  std::stable_sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return platform::AsciiLower(x) < platform::AsciiLower(y);
    });
  });
  std::string out;
  // A comma goes only between items; an empty list gives an empty string.
  for (const std::string& text : texts) out += (out.empty() ? "" : ",") + text;
  return out;
}

namespace {

class VirtualDisplayModes : public DisplayModes {
 public:
  std::vector<DisplayMode> Modes() override { return {{1024, 768, 32}}; }
  // Only 1024x768 is accepted; because nothing ever changes, RestoreOriginal has nothing to undo.
  bool SetSize(int width, int height) override { return width == 1024 && height == 768; }
  bool EnterFullScreen(int width, int height, int bits) override {
    return width == 1024 && height == 768 && bits == 32;
  }
  void RestoreOriginal() override {}
};

}  // namespace

std::unique_ptr<DisplayModes> MakeVirtualDisplayModes() { return std::make_unique<VirtualDisplayModes>(); }

}  // namespace lf::display
