/*
 * Checks the requested capture size, grabs that screen region only when both sides are positive,
 * and writes the result as a BMP. A zero side skips the grab and writes an empty 32-bit bitmap.
 */
#include "system/images/capture_file.h"

#include <stdexcept>

#include "system/images/bmp.h"

namespace lf::system::images {

void SaveCapture(services::ScreenGrabber& grabber, int left, int top, int width, int height, bool withOverlays,
                 const std::string& nativePath) {
  // CheckPictureSize would also refuse negative sizes, but this earlier test gives negative sizes
  // a message of their own.
  if (width < 0 || height < 0) {
    throw std::runtime_error("A capture cannot have a negative size (" + std::to_string(width) + " x " +
                             std::to_string(height) + ")");
  }
  CheckPictureSize(width, height);
  Image image;
  image.bitsPerPixel = 32;
  if (width > 0 && height > 0) {
    services::ScreenCapture capture = grabber.Grab(left, top, width, height, withOverlays);
    // The grabber's own width, height and depth replace the requested ones, so the file describes
    // exactly the pixels it returned.
    image.width = capture.width;
    image.height = capture.height;
    image.bitsPerPixel = capture.bitsPerPixel;
    image.bgra = std::move(capture.bgra);
  }
  WriteBmpFile(nativePath, image);
}

}  // namespace lf::system::images
