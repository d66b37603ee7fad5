#pragma once
// The players behind the three media families: one small interface that the Qt Multimedia
// backend implements in the player and a model implements in the headless console. Times are
// in milliseconds; each family converts to its own unit.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "services/embedded_views.h"

namespace lf::media {

class MediaPlayer {
 public:
  virtual ~MediaPlayer() = default;

  // Gives the player its file path or address; nothing plays until Play.
  virtual void Open(const std::string& source) = 0;
  virtual void Play() = 0;
  virtual void Pause() = 0;
  // Halts playback; `rewind` goes back to the start as well.
  virtual void Stop(bool rewind) = 0;
  // Playback at `rate` times normal speed; a negative rate steps backwards.
  virtual void Scan(double rate) = 0;

  virtual int64_t DurationMs() const = 0;
  virtual int64_t PositionMs() const = 0;
  virtual void SetPositionMs(int64_t position) = 0;
  virtual void SetMuted(bool muted) = 0;

  // The picture fills the screen until Escape (or a double click) brings it back.
  virtual void SetFullScreen(bool fullScreen) = 0;
  // The controller bar under the picture.
  virtual void SetControllerVisible(bool visible) = 0;
  // The right-click menu over the picture (play, pause, stop, mute).
  virtual void SetContextMenuEnabled(bool enabled) = 0;
  // Keeps the picture's aspect ratio when the view is not shaped like it.
  virtual void SetKeepAspect(bool keep) = 0;
  // The clip's own picture size; none before it is known (or for sound only).
  virtual std::optional<services::Size> NaturalSize() const = 0;
};

class MediaBackend {
 public:
  virtual ~MediaBackend() = default;
  // Whether players can be made. Never fails and never takes the process down.
  virtual bool Installed() = 0;
  // A player showing its picture in `picture`, with a control panel in `panel` when given.
  // Throws std::runtime_error when no player can be made.
  virtual std::unique_ptr<MediaPlayer> Create(services::ViewId picture, std::optional<services::ViewId> panel) = 0;
};

}  // namespace lf::media
