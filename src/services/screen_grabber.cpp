#include "services/screen_grabber.h"

#include <cstddef>

namespace lf::services {

// Builds an opaque black capture: the resized buffer is zero-filled, and only every fourth byte,
// the alpha, is set to 0xFF.
ScreenCapture BlackCapture(int width, int height) {
  ScreenCapture capture;
  capture.width = width;
  capture.height = height;
  capture.bgra.resize(4 * static_cast<size_t>(width) * static_cast<size_t>(height));
  for (size_t i = 3; i < capture.bgra.size(); i += 4) capture.bgra[i] = 0xFF;
  return capture;
}

}  // namespace lf::services
