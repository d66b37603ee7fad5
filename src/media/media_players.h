#pragma once
// What the three media families share: the backend, every player made this run, and the small
// conversions of their commands. Each family keeps its own current player; a newer load makes
// a newer player current, and the older ones stay where they are and keep playing.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "media/media_backend.h"
#include "services/services.h"

namespace lf::bridge {
class CommandContext;
}

namespace lf::media {

// One player made by a load command: the view of its picture, the view of its control panel
// when it has one, and the player.
struct Player {
  services::ViewId picture = 0;
  std::optional<services::ViewId> panel;
  std::unique_ptr<MediaPlayer> media;
};

class MediaPlayers {
 public:
  explicit MediaPlayers(services::EmbeddedViews& views);

  // The player's backend replaces the model that the console uses.
  void SetBackend(std::unique_ptr<MediaBackend> backend) { backend_ = std::move(backend); }
  services::EmbeddedViews& Views() { return views_; }

  // A new player for family `owner` in a new view at `picture` (and a panel view at `panel`).
  // Throws "Class not registered" when no player can be made; nothing is created then.
  Player& Create(const std::string& owner, const services::Rect& picture, std::optional<services::Rect> panel);
  // Whether a player can be made; never raises.
  bool Installed();

 private:
  services::EmbeddedViews& views_;
  std::unique_ptr<MediaBackend> backend_;
  std::vector<std::unique_ptr<Player>> players_;
};

// The switch of the mute commands: "true" and "false" exactly, nothing for any other text.
std::optional<bool> MuteSwitch(const std::string& word);

// A time in a family's unit as the movie gets it: rounded to whole, halves to even.
std::string WholeNumber(double value);

// A media argument as the player opens it: an address ("scheme://...") unchanged, anything else
// a movie path translated to a native one.
std::string MediaSource(const std::string& argument);

// The load commands' arguments 1 to 5, resolved before anything is made (a missing variable
// fails the command first).
void ResolveLoadArguments(bridge::CommandContext& ctx);

}  // namespace lf::media
