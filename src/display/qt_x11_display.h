#pragma once
// The X server behind the display family and the captures: the root window's pixels, XRandR's
// modes and XTest's synthesised input. Without X11 (Wayland, offscreen) captures are black, the
// mode list is empty, mode changes report failure and no input is synthesised.
#include <memory>

#include "display/display_modes.h"
#include "display/joystick.h"
#include "services/screen_grabber.h"

namespace lf::display {

std::unique_ptr<services::ScreenGrabber> MakeX11ScreenGrabber();
std::unique_ptr<DisplayModes> MakeXRandrDisplayModes();
std::unique_ptr<JoystickInput> MakeXTestInput();

}  // namespace lf::display
