#pragma once
// The family "Image conversion": screen captures to BMP files and conversions between BMP,
// JPEG and PNG, JPEG resizing and size, and the one-frame image movie.
#include <memory>
#include <string>

#include "system/images/screen_grabber.h"

namespace lf::bridge {
class CommandTable;
}

namespace lf::images {

class ImagesFamily {
 public:
  ImagesFamily();
  ~ImagesFamily();

  void RegisterCommands(bridge::CommandTable& table);

  // The player's window gives the X server's screen; the console keeps the black one.
  void SetGrabber(std::unique_ptr<ScreenGrabber> grabber) { grabber_ = std::move(grabber); }
  ScreenGrabber& Grabber() { return *grabber_; }

 private:
  std::unique_ptr<ScreenGrabber> grabber_;
};

// A capture saved as a BMP file; negative sizes are an error, zero sizes save an empty bitmap.
void SaveCapture(ScreenGrabber& grabber, int left, int top, int width, int height, bool withOverlays,
                 const std::string& nativePath);

void RegisterConversionCommands(bridge::CommandTable& table);

}  // namespace lf::images
