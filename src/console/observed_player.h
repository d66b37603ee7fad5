/*
 * Holds the inner player by reference, so it must outlive this wrapper. Reads pass straight
 * through, while each setter and movie command calls both the inner player and the observer. The
 * observer must not be empty: Report calls it without checking, for every event.
 */
#pragma once
// A player that hands every call on to another one and reports what commands do to the movie,
// as HeadlessPlayer records it: variable writes, gotos, play, loads and property changes. The
// projector's console link puts it between the commands and the real player.
#include <functional>
#include <string>
#include <vector>

#include "player/headless_player.h"
#include "services/player_control.h"

namespace lf::console {

// Only the property setters and the movie commands are reported; FlashVersion, FrameNum and every
// getter pass through unobserved.
class ObservedPlayer : public services::PlayerControl {
 public:
  using Observer = std::function<void(const player::PlayerEvent&)>;
  ObservedPlayer(services::PlayerControl& inner, Observer observer) : inner_(inner), observer_(std::move(observer)) {}

  void Play() override;
  void GotoFrame(int frame) override;
  int FlashVersion() override { return inner_.FlashVersion(); }
  void LoadMovie(int level, const std::string& url) override;
  void GoToLabel(const std::string& target, const std::string& label) override;
  void SetVariable(const std::string& name, const std::string& value) override;
  // Variable reads, single or batched with GetVariables, are never reported.
  std::string GetVariable(const std::string& name) override { return inner_.GetVariable(name); }
  std::vector<std::optional<std::string>> GetVariables(const std::vector<std::string>& names) override {
    return inner_.GetVariables(names);
  }

  void SetMovie(const std::string& path) override;
  std::string Movie() const override { return inner_.Movie(); }
  void SetLoop(bool loop) override;
  bool Loop() const override { return inner_.Loop(); }
  int FrameNum() override { return inner_.FrameNum(); }
  void SetScaleMode(int mode) override;
  int ScaleMode() const override { return inner_.ScaleMode(); }
  void SetWMode(const std::string& mode) override;
  std::string WMode() const override { return inner_.WMode(); }
  void SetMenu(bool fullMenu) override;
  bool Menu() const override { return inner_.Menu(); }
  void SetBase(const std::string& base) override;
  std::string Base() const override { return inner_.Base(); }
  void SetScale(const std::string& scale) override;
  std::string Scale() const override { return inner_.Scale(); }
  void SetBGColor(const std::string& color) override;
  std::string BGColor() const override { return inner_.BGColor(); }
  void SetQuality(const std::string& quality) override;
  std::string Quality2() const override { return inner_.Quality2(); }

 private:
  void Report(player::PlayerEvent event) const { observer_(event); }
  // Every property setter reports through here as kind kProperty, with the property's name, its
  // value as text and number 0.
  void ReportProperty(const char* name, std::string value) const {
    Report({player::PlayerEvent::Kind::kProperty, name, std::move(value), 0});
  }

  services::PlayerControl& inner_;
  Observer observer_;
};

}  // namespace lf::console
