#pragma once
// Where screen captures come from: the X server in the player, a black screen in the console.
#include <cstdint>
#include <vector>

namespace lf::services {

// A rectangle of the screen: blue, green, red, alpha per pixel, rows top to bottom.
struct ScreenCapture {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 32;  // the screen's own depth, 24 or 32
  std::vector<uint8_t> bgra;
};

// An opaque black capture of width x height.
ScreenCapture BlackCapture(int width, int height);

class ScreenGrabber {
 public:
  virtual ~ScreenGrabber() = default;
  // The screen rectangle whose top-left corner is (left, top), width x height, in the screen's
  // own depth; what lies off the screen comes out black. `withOverlays` also takes translucent
  // windows; where the screen shows them composed anyway it changes nothing.
  virtual ScreenCapture Grab(int left, int top, int width, int height, bool withOverlays) = 0;
};

// A screen that is black everywhere, 32 bits per pixel: the console has no display to capture.
class HeadlessScreenGrabber : public ScreenGrabber {
 public:
  ScreenCapture Grab(int, int, int width, int height, bool) override { return BlackCapture(width, height); }
};

}  // namespace lf::services
