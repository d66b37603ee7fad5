#pragma once
// The services that commands reach through CommandContext, each a small interface with a
// real implementation in the player and a headless one in the bridge console.
#include "services/desktop.h"
#include "services/dialogs.h"
#include "services/embedded_views.h"
#include "services/event_loop.h"
#include "services/screen_grabber.h"
#include "services/window_host.h"

namespace lf::services {

struct Services {
  Dialogs& dialogs;
  WindowHost& window;
  Desktop& desktop;
  EventLoop& loop;
  EmbeddedViews& views;
  ScreenGrabber& screen;
};

}  // namespace lf::services
