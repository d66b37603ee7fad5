#pragma once
// Screen captures saved as BMP files, for the image and display commands.
#include <string>

#include "services/screen_grabber.h"

namespace lf::system::images {

// A capture saved as a BMP file; negative sizes are an error, zero sizes save an empty bitmap.
void SaveCapture(services::ScreenGrabber& grabber, int left, int top, int width, int height, bool withOverlays,
                 const std::string& nativePath);

}  // namespace lf::system::images
