#pragma once
// The three media player families over the movie, each with its own command semantics:
// "mp" (times in seconds), "qt" (times in 1/600 s, the classic movie time scale) and "rm" (a
// control panel and a picture window, times in milliseconds). docs/media.md maps them to Linux.
#include <memory>

#include "media/media_players.h"

namespace lf::bridge {
class CommandContext;
class CommandTable;
}  // namespace lf::bridge

namespace lf::media {

// Default sizes of a new player's views until a command places them.
inline constexpr services::Rect kDefaultPicture{0, 0, 320, 240};
inline constexpr services::Rect kDefaultPanel{0, 0, 320, 40};

class MpFamily {
 public:
  explicit MpFamily(MediaPlayers& players) : players_(players) {}
  void RegisterCommands(bridge::CommandTable& table);

 private:
  void Load(bridge::CommandContext& ctx, bool percent);
  MediaPlayers& players_;
  Player* current_ = nullptr;
};

// The "qt" commands (the QuickTime player's), not the toolkit's.
class QtFamily {
 public:
  explicit QtFamily(MediaPlayers& players) : players_(players) {}
  void RegisterCommands(bridge::CommandTable& table);

 private:
  void Load(bridge::CommandContext& ctx, bool percent);
  MediaPlayers& players_;
  Player* current_ = nullptr;
};

class RmFamily {
 public:
  explicit RmFamily(MediaPlayers& players) : players_(players) {}
  void RegisterCommands(bridge::CommandTable& table);

 private:
  void Load(bridge::CommandContext& ctx, bool percent);
  MediaPlayers& players_;
  Player* current_ = nullptr;
};

// Owns the players and the three families.
class MediaFamilies {
 public:
  explicit MediaFamilies(services::Services& services)
      : players_(services.views), mp_(players_), qt_(players_), rm_(players_) {}
  void SetBackend(std::unique_ptr<MediaBackend> backend) { players_.SetBackend(std::move(backend)); }
  void RegisterCommands(bridge::CommandTable& table);

 private:
  MediaPlayers players_;
  MpFamily mp_;
  QtFamily qt_;
  RmFamily rm_;
};

}  // namespace lf::media
