// The "qt" commands: a player with a controller bar that waits for play after its load; times
// in units of 1/600 second, the time scale of the movies it was made for.
#include <cmath>

#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "bridge/view_placement.h"
#include "media/media_families.h"

namespace lf::media {
namespace {

// All conversions below go through this rate: 600 units make one second.
constexpr double kUnitsPerSecond = 600.0;

// Milliseconds to units, e.g. 1500 ms × 600 / 1000 = 900, then formatted by WholeNumber.
std::string Units(int64_t ms) { return WholeNumber(static_cast<double>(ms) * kUnitsPerSecond / 1000.0); }

// Units to milliseconds rounded to the nearest, e.g. 900 gives 1500 and 1 gives 1.67, rounded to
// 2.
int64_t Milliseconds(int units) { return std::llround(static_cast<double>(units) * 1000.0 / kUnitsPerSecond); }

}  // namespace

using bridge::CommandContext;

// Unlike the "mp" and "rm" loads, this neither plays nor touches the controller; the clip waits
// for qtplay.
void QtFamily::Load(CommandContext& ctx, bool percent) {
  ResolveLoadArguments(ctx);
  current_ = &players_.Create("qt", kDefaultPicture, std::nullopt);
  if (percent) {
    bridge::PlaceByPercent(ctx, 1, players_.Views(), current_->picture);
  } else {
    bridge::PlaceByPixels(ctx, 1, players_.Views(), current_->picture);
  }
  current_->media->Open(MediaSource(ctx.Value(5)));
}

void QtFamily::RegisterCommands(bridge::CommandTable& table) {
  const auto family = bridge::kMediaFamily;
  // Commands other than the loads and qtinstalled do nothing before the first load.
  auto withPlayer = [this](auto action) {
    return [this, action](CommandContext& ctx) {
      if (current_) action(ctx, *current_);
    };
  };
  table.Register(family, "qtload", [this](CommandContext& ctx) { Load(ctx, false); });
  table.Register(family, "qtload_per", [this](CommandContext& ctx) { Load(ctx, true); });
  // Resizing leaves the controller bar as it is.
  table.Register(family, "qtsize", withPlayer([this](CommandContext& ctx, Player& p) {
                   bridge::PlaceByPixels(ctx, 1, players_.Views(), p.picture);
                 }));
  table.Register(family, "qtsize_per", withPlayer([this](CommandContext& ctx, Player& p) {
                   bridge::PlaceByPercent(ctx, 1, players_.Views(), p.picture);
                 }));
  table.Register(family, "qtplay", withPlayer([](CommandContext&, Player& p) { p.media->Play(); }));
  // Stopping holds the picture where it is.
  table.Register(family, "qtstop", withPlayer([](CommandContext&, Player& p) { p.media->Stop(false); }));
  // Halts without rewinding, then takes the picture view away.
  table.Register(family, "qtclose", withPlayer([this](CommandContext&, Player& p) {
                   p.media->Stop(false);
                   players_.Views().Remove(p.picture);
                 }));
  table.Register(family, "qtshowcontrol",
                 withPlayer([](CommandContext&, Player& p) { p.media->SetControllerVisible(true); }));
  table.Register(family, "qthidecontrol",
                 withPlayer([](CommandContext&, Player& p) { p.media->SetControllerVisible(false); }));
  table.Register(family, "qtduration",
                 withPlayer([](CommandContext& ctx, Player& p) { ctx.SetResult(1, Units(p.media->DurationMs())); }));
  table.Register(family, "qtgetposition",
                 withPlayer([](CommandContext& ctx, Player& p) { ctx.SetResult(1, Units(p.media->PositionMs())); }));
  // The argument is in 1/600 second, e.g. 600 seeks to 1000 ms.
  table.Register(family, "qtsetposition", withPlayer([](CommandContext& ctx, Player& p) {
                   p.media->SetPositionMs(Milliseconds(ctx.LenientInt(1)));
                 }));
  table.Register(family, "qtmute", withPlayer([](CommandContext& ctx, Player& p) {
                   if (auto mute = MuteSwitch(ctx.Value(1))) p.media->SetMuted(*mute);
                 }));
  table.Register(family, "qtinstalled", [this](CommandContext& ctx) { ctx.SetBoolResult(1, players_.Installed()); });
}

}  // namespace lf::media
