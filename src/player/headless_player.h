#pragma once
// A headless player: variables in a map, a frame counter, and a record of everything the
// commands asked of the movie. Unit tests and the bridge console run commands on it.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/player_control.h"

namespace lf::player {

// The main timeline's variable "x" can be written "x", "_root.x", "_level0.x" or "/:x": "x".
std::string_view MainTimelineName(std::string_view name);

// One thing a command did to the movie.
struct PlayerEvent {
  enum class Kind { kSetVariable, kGotoLabel, kGotoFrame, kPlay, kLoadMovie, kProperty };
  Kind kind;
  std::string name;   // variable or property name; the target of a label goto
  std::string value;  // variable or property value; the label; the URL
  int number = 0;     // frame or level
};

class HeadlessPlayer : public services::PlayerControl {
 public:
  // Flash 8.
  static constexpr int kDefaultVersion = 8 << 16;

  using Observer = std::function<void(const PlayerEvent&)>;

  HeadlessPlayer() = default;

  // --- what the movie does (not recorded) ---
  // Variable names "_root.x", "_level0.x" and "/:x" all mean the main timeline's "x".
  void Define(const std::string& name, const std::string& value);
  void Undefine(const std::string& name);
  std::optional<std::string> Lookup(const std::string& name) const;
  void DefineLabel(const std::string& label, int frame);
  void SetVersion(int version) { version_ = version; }
  // The movie calls fscommand.
  void SimulateFSCommand(const std::string& command, const std::string& args) { RaiseFSCommand(command, args); }

  // --- what commands did ---
  const std::vector<PlayerEvent>& Events() const { return events_; }
  void ClearEvents() { events_.clear(); }
  // Called for every recorded event, after it is recorded.
  void SetObserver(Observer observer) { observer_ = std::move(observer); }

  // --- PlayerControl ---
  void Play() override;
  void GotoFrame(int frame) override;
  int FlashVersion() override { return version_; }
  void LoadMovie(int level, const std::string& url) override;
  void GoToLabel(const std::string& target, const std::string& label) override;
  void SetVariable(const std::string& name, const std::string& value) override;
  std::string GetVariable(const std::string& name) override;

  void SetMovie(const std::string& path) override;
  std::string Movie() const override { return movie_; }
  void SetLoop(bool loop) override;
  bool Loop() const override { return loop_; }
  int FrameNum() override { return frame_; }
  void SetScaleMode(int mode) override;
  int ScaleMode() const override { return scaleMode_; }
  void SetWMode(const std::string& mode) override;
  std::string WMode() const override { return wmode_; }
  void SetMenu(bool fullMenu) override;
  bool Menu() const override { return menu_; }
  void SetBase(const std::string& base) override;
  std::string Base() const override { return base_; }
  void SetScale(const std::string& scale) override;
  std::string Scale() const override { return scale_; }
  void SetBGColor(const std::string& color) override;
  std::string BGColor() const override { return bgColor_; }
  void SetQuality(const std::string& quality) override;
  std::string Quality2() const override { return quality_; }

  bool Playing() const { return playing_; }

 private:
  void Record(PlayerEvent event);
  void RecordProperty(const char* name, std::string value);

  std::map<std::string, std::string, std::less<>> variables_;
  std::map<std::string, int, std::less<>> labels_;
  std::vector<PlayerEvent> events_;
  Observer observer_;
  int version_ = kDefaultVersion;
  int frame_ = 0;
  bool playing_ = true;
  std::string movie_;
  bool loop_ = true;
  int scaleMode_ = services::kScaleShowAll;
  std::string wmode_ = "window";
  bool menu_ = true;
  std::string base_;
  std::string scale_ = "ShowAll";
  std::string bgColor_;
  std::string quality_ = "High";
};

}  // namespace lf::player
