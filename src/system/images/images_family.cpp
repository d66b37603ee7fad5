/*
 * Registers the two screen-capture commands, which differ only in whether overlays are captured,
 * and then every conversion command, all in the image family.
 */
#include "system/images/images_family.h"

#include <stdexcept>

#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "system/images/capture_file.h"

namespace lf::system::images {

void ImagesFamily::RegisterCommands(bridge::CommandTable& table) {
  using bridge::CommandContext;
  // The handlers capture `this`, so this object and the grabber it refers to must outlive the
  // table's use of them.
  auto capture = [this](bool withOverlays) {
    return [this, withOverlays](CommandContext& ctx) {
      const int left = ctx.StrictInt(1);
      const int top = ctx.StrictInt(2);
      const int width = ctx.StrictInt(3);
      const int height = ctx.StrictInt(4);
      const std::string path = ctx.NativePath(5);
      SaveCapture(screen_, left, top, width, height, withOverlays, path);
    };
  };
  table.Register(bridge::kImageFamily, "savebmp", capture(true));
  table.Register(bridge::kImageFamily, "savebmp_alt", capture(false));
  RegisterConversionCommands(table);
}

}  // namespace lf::system::images
