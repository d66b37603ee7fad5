#pragma once
// The system information and power family: facts about the machine, shutdown, restart and
// log-off, the CD tray and the wallpaper.
#include <functional>
#include <memory>

#include "system/desktop_session.h"

namespace lf::bridge {
class CommandContext;
class CommandTable;
}  // namespace lf::bridge

namespace lf::system {

class SystemInfoFamily {
 public:
  // Power commands call `beforePower` when they act (the window then lets itself be closed).
  explicit SystemInfoFamily(std::function<void()> beforePower) : beforePower_(std::move(beforePower)) {}

  void RegisterCommands(bridge::CommandTable& table);
  // Where power and wallpaper requests go; the start is an HeadlessSession.
  void SetSession(std::unique_ptr<DesktopSession> session) { session_ = std::move(session); }

 private:
  void Power(bridge::CommandContext& ctx, PowerAction action);
  void SetWallpaper(bridge::CommandContext& ctx);

  std::function<void()> beforePower_;
  std::unique_ptr<DesktopSession> session_ = std::make_unique<HeadlessSession>();
};

}  // namespace lf::system
