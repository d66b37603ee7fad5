#pragma once
// Where screen captures come from: the X server in the player, a black screen in the console.
#include <memory>

#include "system/images/image.h"

namespace lf::images {

class ScreenGrabber {
 public:
  virtual ~ScreenGrabber() = default;
  // The screen rectangle whose top-left corner is (left, top), as a picture of width x height
  // in the screen's own format; what lies off the screen comes out black. `withOverlays` also
  // takes translucent windows; where the screen shows them composed anyway it changes nothing.
  virtual Image Grab(int left, int top, int width, int height, bool withOverlays) = 0;
};

// A screen that is black everywhere, 32 bits per pixel: the console has no display to capture.
std::unique_ptr<ScreenGrabber> MakeBlackScreenGrabber();

}  // namespace lf::images
