// Captures of the X server's screen and its display modes through XRandR. The captures run under
// Xvfb with a known root colour; the modes need the dummy Xorg of with_dummy_xorg.sh.
#include <gtest/gtest.h>

#include <cstdlib>

#include "display/display_modes.h"
#include "display/qt_x11_display.h"

namespace lf::display {
namespace {

// The colour of pixel (x, y) as 0x00RRGGBB.
uint32_t RgbAt(const services::ScreenCapture& capture, int x, int y) {
  const uint8_t* p =
      &capture.bgra[4 * (static_cast<size_t>(y) * static_cast<size_t>(capture.width) + static_cast<size_t>(x))];
  return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}

TEST(X11Capture, RootColourAndBlackOffTheScreen) {
  ASSERT_EQ(std::system("xsetroot -solid '#336699'"), 0);
  auto grabber = MakeX11ScreenGrabber();
  const services::ScreenCapture inside = grabber->Grab(10, 20, 8, 6, true);
  ASSERT_EQ(inside.width, 8);
  EXPECT_EQ(inside.bitsPerPixel, 32);
  EXPECT_EQ(RgbAt(inside, 0, 0), 0x336699u);
  EXPECT_EQ(RgbAt(inside, 7, 5), 0x336699u);
  // Half off the top-left corner: black where there is no screen.
  const services::ScreenCapture corner = grabber->Grab(-4, -4, 8, 8, false);
  EXPECT_EQ(RgbAt(corner, 0, 0), 0u);
  EXPECT_EQ(RgbAt(corner, 3, 7), 0u);
  EXPECT_EQ(RgbAt(corner, 4, 4), 0x336699u);
  // Wholly off the screen: black, and no X error ends the program.
  const services::ScreenCapture away = grabber->Grab(100000, -100000, 5, 5, false);
  EXPECT_EQ(RgbAt(away, 4, 4), 0u);
}

TEST(XRandrModes, ListChangeAndRestore) {
  auto modes = MakeXRandrDisplayModes();
  const std::string list = ModeListText(modes->Modes());
  EXPECT_NE(list.find("1024x768:4294967296"), std::string::npos) << list;
  EXPECT_LT(list.find("1024x768:4294967296"), list.find("800x600:4294967296")) << list;
  EXPECT_LT(list.find("640x480:4294967296"), list.find("800x600:4294967296")) << list;
  EXPECT_FALSE(modes->SetSize(1000, 700)) << "a size the display does not offer";
  EXPECT_FALSE(modes->EnterFullScreen(800, 600, 16)) << "a depth the display does not offer";
  EXPECT_TRUE(modes->EnterFullScreen(800, 600, 32));
  EXPECT_EQ(std::system("xdpyinfo | grep -q 'dimensions: *800x600'"), 0);
  modes->RestoreOriginal();
  EXPECT_EQ(std::system("xdpyinfo | grep -q 'dimensions: *1024x768'"), 0);
  EXPECT_TRUE(modes->SetSize(640, 480));
  EXPECT_EQ(std::system("xdpyinfo | grep -q 'dimensions: *640x480'"), 0);
  EXPECT_TRUE(modes->SetSize(1024, 768));
}

}  // namespace
}  // namespace lf::display
