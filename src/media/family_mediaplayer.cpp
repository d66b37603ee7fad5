// The "mp" commands: a player whose load starts playing, times in whole seconds.
#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "bridge/view_placement.h"
#include "media/media_families.h"

namespace lf::media {

using bridge::CommandContext;

// Each load makes a new player and makes it current_, placed from argument 1 on and opened from
// argument 5. Unlike the "qt" load, it hides the controller and starts playing at once.
void MpFamily::Load(CommandContext& ctx, bool percent) {
  ResolveLoadArguments(ctx);
  // The "mp" player has a picture view only, no control panel.
  current_ = &players_.Create("mp", kDefaultPicture, std::nullopt);
  // (The start-up animation that the pixel load switches off has no counterpart here.)
  if (percent) {
    bridge::PlaceByPercent(ctx, 1, players_.Views(), current_->picture);
  } else {
    bridge::PlaceByPixels(ctx, 1, players_.Views(), current_->picture);
  }
  current_->media->SetControllerVisible(false);
  current_->media->Open(MediaSource(ctx.Value(5)));
  // The player starts by itself once it has its file.
  current_->media->Play();
}

void MpFamily::RegisterCommands(bridge::CommandTable& table) {
  const auto family = bridge::kMediaFamily;
  // A command that needs the player does nothing before the first load.
  auto withPlayer = [this](auto action) {
    return [this, action](CommandContext& ctx) {
      if (current_) action(ctx, *current_);
    };
  };
  table.Register(family, "mpload", [this](CommandContext& ctx) { Load(ctx, false); });
  table.Register(family, "mpload_per", [this](CommandContext& ctx) { Load(ctx, true); });
  // The pixel resize hides the controller again; the percent resize leaves it as it is.
  table.Register(family, "mpsize", withPlayer([this](CommandContext& ctx, Player& p) {
                   bridge::PlaceByPixels(ctx, 1, players_.Views(), p.picture);
                   p.media->SetControllerVisible(false);
                 }));
  table.Register(family, "mpsize_per", withPlayer([this](CommandContext& ctx, Player& p) {
                   bridge::PlaceByPercent(ctx, 1, players_.Views(), p.picture);
                 }));
  table.Register(family, "mpplay", withPlayer([](CommandContext&, Player& p) { p.media->Play(); }));
  // Stopping also rewinds to the start.
  table.Register(family, "mpstop", withPlayer([](CommandContext&, Player& p) { p.media->Stop(true); }));
  table.Register(family, "mppause", withPlayer([](CommandContext&, Player& p) { p.media->Pause(); }));
  table.Register(family, "mpclose", withPlayer([this](CommandContext&, Player& p) {
                   p.media->Stop(true);
                   players_.Views().Remove(p.picture);
                 }));
  table.Register(family, "mpfullscreen", withPlayer([](CommandContext&, Player& p) { p.media->SetFullScreen(true); }));
  table.Register(family, "mpnomenu",
                 withPlayer([](CommandContext&, Player& p) { p.media->SetContextMenuEnabled(false); }));
  // Scans at five times normal speed, forwards or, with a negative rate, backwards.
  table.Register(family, "mpfastforward", withPlayer([](CommandContext&, Player& p) { p.media->Scan(5.0); }));
  table.Register(family, "mpfastreverse", withPlayer([](CommandContext&, Player& p) { p.media->Scan(-5.0); }));
  // Milliseconds become seconds before WholeNumber formats them, e.g. 90500 ms gives 90.5.
  table.Register(family, "mpduration", withPlayer([](CommandContext& ctx, Player& p) {
                   ctx.SetResult(1, WholeNumber(static_cast<double>(p.media->DurationMs()) / 1000.0));
                 }));
  table.Register(family, "mpgetposition", withPlayer([](CommandContext& ctx, Player& p) {
                   ctx.SetResult(1, WholeNumber(static_cast<double>(p.media->PositionMs()) / 1000.0));
                 }));
  table.Register(family, "mpsetposition", withPlayer([](CommandContext& ctx, Player& p) {
                   // Seconds to milliseconds, widened to 64 bits before the multiply, so e.g.
                   // 3000000 seconds does not overflow an int.
                   p.media->SetPositionMs(static_cast<int64_t>(ctx.LenientInt(1)) * 1000);
                 }));
  table.Register(family, "mpmute", withPlayer([](CommandContext& ctx, Player& p) {
                   // A value MuteSwitch does not recognise leaves the mute as it is.
                   if (auto mute = MuteSwitch(ctx.Value(1))) p.media->SetMuted(*mute);
                 }));
  // Needs no player, so it answers before any load.
  table.Register(family, "mpinstalled", [this](CommandContext& ctx) { ctx.SetBoolResult(1, players_.Installed()); });
}

}  // namespace lf::media
