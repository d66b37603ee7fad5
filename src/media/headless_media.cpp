/*
 * Implements the media backend as a model for the headless console. Each player reports every
 * change as a key and value described on its picture view, so the window model can list it. The
 * backend makes players only while the injected installed callback answers yes.
 */
#include "media/headless_media.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace lf::media {
namespace {

// Switch values are described as "true" or "false".
std::string Word(bool on) { return on ? "true" : "false"; }

class HeadlessMediaPlayer : public MediaPlayer {
 public:
  HeadlessMediaPlayer(services::EmbeddedViews& views, services::ViewId picture) : views_(views), picture_(picture) {}

  // Opening resets the position and reports stopped, since nothing plays until Play.
  void Open(const std::string& source) override {
    Describe("source", source);
    position_ = 0;
    Describe("state", "stopped");
  }
  void Play() override { Describe("state", "playing"); }
  void Pause() override { Describe("state", "paused"); }
  // Stop(false) keeps the position; only Stop(true) returns it to 0.
  void Stop(bool rewind) override {
    if (rewind) position_ = 0;
    Describe("state", "stopped");
  }
  // Only the direction of a scan is recorded: any negative rate is "reversing", while zero and
  // positive rates are "forwarding".
  void Scan(double rate) override { Describe("state", rate < 0 ? "reversing" : "forwarding"); }
  int64_t DurationMs() const override { return 0; }
  int64_t PositionMs() const override { return position_; }
  // A negative position is clamped to 0, e.g. -1000 gives 0. There is no upper bound, since the
  // duration is always 0.
  void SetPositionMs(int64_t position) override { position_ = std::max<int64_t>(0, position); }
  void SetMuted(bool muted) override { Describe("muted", Word(muted)); }
  void SetFullScreen(bool fullScreen) override { Describe("fullscreen", Word(fullScreen)); }
  void SetControllerVisible(bool visible) override { Describe("controller", Word(visible)); }
  void SetContextMenuEnabled(bool enabled) override { Describe("contextmenu", Word(enabled)); }
  void SetKeepAspect(bool keep) override { Describe("keepaspect", Word(keep)); }
  std::optional<services::Size> NaturalSize() const override { return std::nullopt; }

 private:
  void Describe(const std::string& key, const std::string& value) { views_.Describe(picture_, key, value); }

  services::EmbeddedViews& views_;
  services::ViewId picture_;
  int64_t position_ = 0;
};

class HeadlessMediaBackend : public MediaBackend {
 public:
  HeadlessMediaBackend(services::EmbeddedViews& views, std::function<bool()> installed)
      : views_(views), installed_(std::move(installed)) {}
  bool Installed() override { return installed_(); }
  // The panel argument is ignored. The model throws the same way a real backend does when it
  // cannot make a player.
  std::unique_ptr<MediaPlayer> Create(services::ViewId picture, std::optional<services::ViewId>) override {
    if (!Installed()) throw std::runtime_error("Class not registered");
    return std::make_unique<HeadlessMediaPlayer>(views_, picture);
  }

 private:
  services::EmbeddedViews& views_;
  std::function<bool()> installed_;
};

}  // namespace

std::unique_ptr<MediaBackend> MakeHeadlessMediaBackend(services::EmbeddedViews& views,
                                                       std::function<bool()> installed) {
  return std::make_unique<HeadlessMediaBackend>(views, std::move(installed));
}

}  // namespace lf::media
