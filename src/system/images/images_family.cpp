#include "system/images/images_family.h"

#include <stdexcept>

#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "platform/paths.h"
#include "system/images/bmp.h"

namespace lf::images {

namespace {

class BlackScreenGrabber : public ScreenGrabber {
 public:
  Image Grab(int, int, int width, int height, bool) override {
    Image image = SolidImage(width, height, 0, 32);
    return image;
  }
};

}  // namespace

std::unique_ptr<ScreenGrabber> MakeBlackScreenGrabber() { return std::make_unique<BlackScreenGrabber>(); }

ImagesFamily::ImagesFamily() : grabber_(MakeBlackScreenGrabber()) {}

ImagesFamily::~ImagesFamily() = default;

void SaveCapture(ScreenGrabber& grabber, int left, int top, int width, int height, bool withOverlays,
                 const std::string& nativePath) {
  if (width < 0 || height < 0) {
    throw std::runtime_error("A capture cannot have a negative size (" + std::to_string(width) + " x " +
                             std::to_string(height) + ")");
  }
  CheckPictureSize(width, height);
  Image image;
  image.bitsPerPixel = 32;
  if (width > 0 && height > 0) image = grabber.Grab(left, top, width, height, withOverlays);
  WriteBmpFile(nativePath, image);
}

void ImagesFamily::RegisterCommands(bridge::CommandTable& table) {
  using bridge::CommandContext;
  auto capture = [this](bool withOverlays) {
    return [this, withOverlays](CommandContext& ctx) {
      const int left = ctx.StrictInt(1);
      const int top = ctx.StrictInt(2);
      const int width = ctx.StrictInt(3);
      const int height = ctx.StrictInt(4);
      const std::string path = platform::NativePath(ctx.Value(5));
      SaveCapture(*grabber_, left, top, width, height, withOverlays, path);
    };
  };
  table.Register(bridge::kImageFamily, "savebmp", capture(true));
  table.Register(bridge::kImageFamily, "savebmp_alt", capture(false));
  RegisterConversionCommands(table);
}

}  // namespace lf::images
