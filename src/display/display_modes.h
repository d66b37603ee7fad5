#pragma once
// The display's modes: listing them, changing the screen size, and the exclusive full-screen
// mode. The player reaches them through XRandR; the console has a model of one screen.
#include <memory>
#include <string>
#include <vector>

namespace lf::display {

struct DisplayMode {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 32;
};

class DisplayModes {
 public:
  virtual ~DisplayModes() = default;
  // Every mode the display offers, one per refresh rate (so equal texts may repeat).
  virtual std::vector<DisplayMode> Modes() = 0;
  // Changes the screen to a mode of that size; false when none fits or the change fails.
  virtual bool SetSize(int width, int height) = 0;
  // Enters a full-screen mode of that size and depth; false when the display has none.
  virtual bool EnterFullScreen(int width, int height, int bitsPerPixel) = 0;
  // Puts back the mode the display had before the first full-screen mode (at the player's end).
  virtual void RestoreOriginal() = 0;
};

// "width x height : 2^bits" for each mode, sorted as text without regard to case, duplicates
// kept, joined with ",".
std::string ModeListText(const std::vector<DisplayMode>& modes);

// The console's screen: 1024x768 at 32 bits per pixel, and nothing else.
std::unique_ptr<DisplayModes> MakeVirtualDisplayModes();

}  // namespace lf::display
