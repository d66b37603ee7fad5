/*
 * Creates players in new views and checks whether the backend can make them, and holds the small
 * argument conversions the three families share. The store starts with a headless backend, and
 * SetBackend can later replace it.
 */
#include "media/media_players.h"

#include <cctype>
#include <stdexcept>

#include "bridge/command_context.h"
#include "media/headless_media.h"
#include "media/media_families.h"
#include "platform/media_probe.h"
#include "platform/paths.h"
#include "services/placement.h"

namespace lf::media {

MediaPlayers::MediaPlayers(services::EmbeddedViews& views)
    : views_(views),
      backend_(MakeHeadlessMediaBackend(views, [] { return !platform::LoadableMediaBackend().empty(); })) {}

Player& MediaPlayers::Create(const std::string& owner, const services::Rect& picture,
                             std::optional<services::Rect> panel) {
  if (!backend_->Installed()) throw std::runtime_error("Class not registered");
  auto player = std::make_unique<Player>();
  // The panel goes in first, so that the picture lies over it.
  if (panel) player->panel = views_.CreateView("panel", owner, *panel);
  player->picture = views_.CreateView("video", owner, picture);
  // If the backend throws, both views made just above are removed before rethrowing, so a failed
  // load leaves no stray views behind.
  try {
    player->media = backend_->Create(player->picture, player->panel);
  } catch (...) {
    views_.Remove(player->picture);
    if (player->panel) views_.Remove(*player->panel);
    throw;
  }
  players_.push_back(std::move(player));
  return *players_.back();
}

bool MediaPlayers::Installed() {
  try {
    return backend_->Installed();
  } catch (...) {
    return false;
  }
}

std::optional<bool> MuteSwitch(const std::string& word) {
  if (word == "true") return true;
  if (word == "false") return false;
  return std::nullopt;
}

std::string WholeNumber(double value) { return std::to_string(services::RoundHalfEven(value)); }

std::string MediaSource(const std::string& argument) {
  const size_t colon = argument.find("://");
  bool address = colon != std::string::npos && colon >= 2 && std::isalpha(static_cast<unsigned char>(argument[0]));
  for (size_t i = 0; address && i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(argument[i]);
    address = std::isalnum(c) || c == '+' || c == '-' || c == '.';
  }
  return address ? argument : platform::NativePath(argument);
}

void MediaFamilies::RegisterCommands(bridge::CommandTable& table) {
  mp_.RegisterCommands(table);
  qt_.RegisterCommands(table);
  rm_.RegisterCommands(table);
}

void ResolveLoadArguments(bridge::CommandContext& ctx) {
  // The values are fetched only so that reading them fails here if it is going to.
  for (int arg = 1; arg <= 5; ++arg) ctx.Value(arg);
}

}  // namespace lf::media
