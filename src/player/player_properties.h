#pragma once
// The player control's display properties as the movie's settings give them, and
// what each means in Ruffle's configuration.
#include <string>

#include "player/host_page.h"
#include "services/player_control.h"

namespace lf::player {

class PlayerProperties {
 public:
  void SetLoop(bool loop) { config_.loop = loop; }
  bool Loop() const { return config_.loop; }
  void SetMenu(bool fullMenu) { config_.menu = fullMenu; }
  bool Menu() const { return config_.menu; }
  void SetRuntimeContextMenu(bool on) { config_.contextMenu = on; }
  void SetBase(const std::string& base) { base_ = base; }
  const std::string& Base() const { return base_; }

  void SetScaleMode(int mode);
  int ScaleMode() const { return scaleMode_; }
  void SetScale(const std::string& scale);
  const std::string& Scale() const { return scale_; }
  void SetWMode(const std::string& mode);
  const std::string& WMode() const { return wmode_; }
  bool Transparent() const { return config_.wmode == "transparent"; }
  void SetBGColor(const std::string& color);
  const std::string& BGColor() const { return bgColor_; }
  void SetQuality(const std::string& quality);
  const std::string& Quality2() const { return quality_; }

  // Ruffle's settings; `base` is the address relative URLs resolve against.
  RuffleConfig Config(const std::string& base) const;

 private:
  RuffleConfig config_;
  std::string wmode_ = "Window", base_, scale_ = "ShowAll", bgColor_, quality_ = "High";
  int scaleMode_ = services::kScaleShowAll;
};

}  // namespace lf::player
