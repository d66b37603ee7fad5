/*
 * Registers the system-information commands in a command table. Fact queries write system_facts
 * text to result slot 1; getfreespace reads its drive from argument 1 and answers in slot 2. Power
 * and wallpaper commands go through the member session, which SetSession may replace. The lambdas
 * that capture this need the family to outlive the table's use of them.
 */
#include "system/system_info.h"

#include <filesystem>

#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "system/cd_drive.h"
#include "system/system_facts.h"

namespace lf::system {

using bridge::CommandContext;

void SystemInfoFamily::Power(CommandContext& ctx, PowerAction action) {
  const std::string mode = ctx.Value(1);
  const std::string message = ctx.Value(2);
  // Only the "ask" mode shows a confirm dialog. Any answer but "ok" returns before beforePower_
  // runs, so the window is not readied for closing and the session is not asked to act.
  if (mode == "ask") {
    services::DialogRequest ask;
    ask.kind = "confirm";
    ask.caption = "Information";
    ask.text = message;
    ask.buttons = {"ok", "cancel"};
    if (ctx.Dialogs().ShowDialog(ask).button != "ok") return;
  }
  beforePower_();
  session_->Power(action);
}

void SystemInfoFamily::SetWallpaper(CommandContext& ctx) {
  const std::string native = ctx.NativePath(1);
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(native, ec);
  // A path that absolute cannot resolve is passed on as given; otherwise "a/../b.png" with /work
  // as the current folder becomes "/work/b.png".
  session_->SetWallpaper(ec ? native : absolute.lexically_normal().string());
}

void SystemInfoFamily::RegisterCommands(bridge::CommandTable& table) {
  const auto family = bridge::kSystemInfoFamily;
  table.Register(family, "getlocaltime", [](CommandContext& ctx) { ctx.SetResult(1, LocalTimeText()); });
  table.Register(family, "getcpuspeed", [](CommandContext& ctx) { ctx.SetResult(1, CpuSpeedMHz()); });
  table.Register(family, "getramsize", [](CommandContext& ctx) { ctx.SetResult(1, RamSizeKiB()); });
  table.Register(family, "getipaddress", [](CommandContext& ctx) { ctx.SetResult(1, IpAddress()); });
  table.Register(family, "hdserial", [](CommandContext& ctx) { ctx.SetResult(1, DriveCSerial()); });
  // No Windows version is running, so the answer is always the one for every other system.
  table.Register(family, "getosversion", [](CommandContext& ctx) { ctx.SetResult(1, "other"); });
  table.Register(family, "getfreespace", [](CommandContext& ctx) {
    const int drive = ctx.LenientInt(1);
    ctx.SetResult(2, FreeSpaceMiB(drive));
  });
  table.Register(family, "getcddrive", [](CommandContext& ctx) { ctx.SetResult(1, FirstCdDrive()); });
  table.Register(family, "shutdown", [this](CommandContext& ctx) { Power(ctx, PowerAction::kShutdown); });
  table.Register(family, "restart", [this](CommandContext& ctx) { Power(ctx, PowerAction::kRestart); });
  table.Register(family, "logoff", [this](CommandContext& ctx) { Power(ctx, PowerAction::kLogoff); });
  table.Register(family, "opencdtray", [](CommandContext& ctx) { MoveCdTray(ctx.Value(1), true); });
  table.Register(family, "closecdtray", [](CommandContext& ctx) { MoveCdTray(ctx.Value(1), false); });
  table.Register(family, "setwallpaper", [this](CommandContext& ctx) { SetWallpaper(ctx); });
  table.Register(family, "setwallpaper_alt", [this](CommandContext& ctx) { SetWallpaper(ctx); });
}

}  // namespace lf::system
