#pragma once
// The system information and power family: facts about the machine, shutdown, restart and
// log-off, the CD tray and the wallpaper.
#include <memory>

#include "system/desktop_session.h"

namespace lf::bridge {
class CommandContext;
class CommandTable;
}  // namespace lf::bridge
namespace lf::window {
class WindowLifecycle;
}

namespace lf::system {

class SystemInfoFamily {
 public:
  // Power commands set the lifecycle's Escape flag when they act.
  explicit SystemInfoFamily(window::WindowLifecycle& lifecycle);

  void RegisterCommands(bridge::CommandTable& table);
  // Where power and wallpaper requests go; the start is an InertSession.
  void SetSession(std::unique_ptr<DesktopSession> session) { session_ = std::move(session); }

 private:
  void Power(bridge::CommandContext& ctx, PowerAction action);
  void SetWallpaper(bridge::CommandContext& ctx);

  window::WindowLifecycle& lifecycle_;
  std::unique_ptr<DesktopSession> session_ = std::make_unique<InertSession>();
};

}  // namespace lf::system
