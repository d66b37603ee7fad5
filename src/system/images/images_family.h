#pragma once
// The family "Image conversion": screen captures to BMP files and conversions between BMP,
// JPEG and PNG, JPEG resizing and size, and the one-frame image movie.
#include "services/screen_grabber.h"

namespace lf::bridge {
class CommandTable;
}

namespace lf::system::images {

class ImagesFamily {
 public:
  explicit ImagesFamily(services::ScreenGrabber& screen) : screen_(screen) {}

  void RegisterCommands(bridge::CommandTable& table);

 private:
  services::ScreenGrabber& screen_;
};

void RegisterConversionCommands(bridge::CommandTable& table);

}  // namespace lf::system::images
