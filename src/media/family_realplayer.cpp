// The "rm" commands: a control panel and a picture window that play one clip. Transport goes
// to the panel's player, placement and full screen to the picture; times in milliseconds.
#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "bridge/view_placement.h"
#include "media/media_families.h"

namespace lf::media {

using bridge::CommandContext;

// Each load makes a player with a picture view and a control panel view. The percent load leaves
// the panel showing, while the pixel load hides it. The clip is opened from argument 5, then set
// to keep its aspect and started.
void RmFamily::Load(CommandContext& ctx, bool percent) {
  ResolveLoadArguments(ctx);
  current_ = &players_.Create("rm", kDefaultPicture, kDefaultPanel);
  services::EmbeddedViews& views = players_.Views();
  if (percent) {
    // The panel stays in view at the top left, in its own size.
    bridge::PlaceByPercent(ctx, 1, views, current_->picture);
  } else {
    // Only the pixel load hides the panel; placement then applies to the picture alone.
    views.SetVisible(*current_->panel, false);
    bridge::PlaceByPixels(ctx, 1, views, current_->picture);
  }
  current_->media->Open(MediaSource(ctx.Value(5)));
  // Keeping the aspect is set after opening, just before play.
  current_->media->SetKeepAspect(true);
  current_->media->Play();
}

void RmFamily::RegisterCommands(bridge::CommandTable& table) {
  const auto family = bridge::kMediaFamily;
  // Commands other than the loads and rminstalled do nothing before the first load.
  auto withPlayer = [this](auto action) {
    return [this, action](CommandContext& ctx) {
      if (current_) action(ctx, *current_);
    };
  };
  table.Register(family, "rmload", [this](CommandContext& ctx) { Load(ctx, false); });
  table.Register(family, "rmload_per", [this](CommandContext& ctx) { Load(ctx, true); });
  table.Register(family, "rmsize", withPlayer([this](CommandContext& ctx, Player& p) {
                   bridge::PlaceByPixels(ctx, 1, players_.Views(), p.picture);
                 }));
  table.Register(family, "rmsize_per", withPlayer([this](CommandContext& ctx, Player& p) {
                   bridge::PlaceByPercent(ctx, 1, players_.Views(), p.picture);
                 }));
  table.Register(family, "rmplay", withPlayer([](CommandContext&, Player& p) { p.media->Play(); }));
  table.Register(family, "rmstop", withPlayer([](CommandContext&, Player& p) { p.media->Stop(true); }));
  table.Register(family, "rmpause", withPlayer([](CommandContext&, Player& p) { p.media->Pause(); }));
  // Removes both views, dereferencing p.panel, which exists because the load asked for
  // kDefaultPanel.
  table.Register(family, "rmclose", withPlayer([this](CommandContext&, Player& p) {
                   p.media->Stop(true);
                   players_.Views().Remove(*p.panel);
                   players_.Views().Remove(p.picture);
                 }));
  table.Register(family, "rmfullscreen", withPlayer([](CommandContext&, Player& p) { p.media->SetFullScreen(true); }));
  // Leaves full screen, then gives the picture the clip's own size while keeping its position.
  // When the size is not known, e.g. sound only, only full screen changes.
  table.Register(family, "rmnormalsize", withPlayer([this](CommandContext&, Player& p) {
                   p.media->SetFullScreen(false);
                   const auto natural = p.media->NaturalSize();
                   if (!natural) return;
                   // Starts from the current bounds so x and y stay as they are.
                   services::Rect bounds = players_.Views().Bounds(p.picture);
                   bounds.width = natural->width;
                   bounds.height = natural->height;
                   players_.Views().SetBounds(p.picture, bounds);
                 }));
  // Times are plain milliseconds, e.g. a duration of 90500 reads back as "90500".
  table.Register(family, "rmduration", withPlayer([](CommandContext& ctx, Player& p) {
                   ctx.SetResult(1, std::to_string(p.media->DurationMs()));
                 }));
  table.Register(family, "rmgetposition", withPlayer([](CommandContext& ctx, Player& p) {
                   ctx.SetResult(1, std::to_string(p.media->PositionMs()));
                 }));
  // The argument is taken as milliseconds with no conversion.
  table.Register(family, "rmsetposition",
                 withPlayer([](CommandContext& ctx, Player& p) { p.media->SetPositionMs(ctx.LenientInt(1)); }));
  table.Register(family, "rmmute", withPlayer([](CommandContext& ctx, Player& p) {
                   if (auto mute = MuteSwitch(ctx.Value(1))) p.media->SetMuted(*mute);
                 }));
  table.Register(family, "rminstalled", [this](CommandContext& ctx) { ctx.SetBoolResult(1, players_.Installed()); });
}

}  // namespace lf::media
