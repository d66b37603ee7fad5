#pragma once
// The player as one command sees it: before the command runs, every variable its arguments
// name is read in one go, and GetVariable answers from that snapshot. The snapshot is dropped
// as soon as the command changes the movie (a write, a goto, a load, a property) or lets the
// event loop run (a dialog, a fade, a wait), so a command never reads a stale value.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "services/player_control.h"

namespace lf::bridge {

class SnapshotPlayer : public services::PlayerControl {
 public:
  explicit SnapshotPlayer(services::PlayerControl& player) : player_(player) {}

  // Reads `names` in one go; a failure leaves the snapshot empty (reads then go to the player).
  void Take(const std::vector<std::string>& names);
  void Drop() { snapshot_.clear(); }

  std::string GetVariable(const std::string& name) override;
  std::vector<std::optional<std::string>> GetVariables(const std::vector<std::string>& names) override;
  void SetVariable(const std::string& name, const std::string& value) override;
  void Play() override;
  void GotoFrame(int frame) override;
  int FlashVersion() override { return player_.FlashVersion(); }
  void LoadMovie(int level, const std::string& url) override;
  void GoToLabel(const std::string& target, const std::string& label) override;

  void SetMovie(const std::string& path) override;
  std::string Movie() const override { return player_.Movie(); }
  void SetLoop(bool loop) override;
  bool Loop() const override { return player_.Loop(); }
  int FrameNum() override { return player_.FrameNum(); }
  void SetScaleMode(int mode) override;
  int ScaleMode() const override { return player_.ScaleMode(); }
  void SetWMode(const std::string& mode) override;
  std::string WMode() const override { return player_.WMode(); }
  void SetMenu(bool fullMenu) override;
  bool Menu() const override { return player_.Menu(); }
  void SetBase(const std::string& base) override;
  std::string Base() const override { return player_.Base(); }
  void SetScale(const std::string& scale) override;
  std::string Scale() const override { return player_.Scale(); }
  void SetBGColor(const std::string& color) override;
  std::string BGColor() const override { return player_.BGColor(); }
  void SetQuality(const std::string& quality) override;
  std::string Quality2() const override { return player_.Quality2(); }

 private:
  services::PlayerControl& player_;
  std::map<std::string, std::optional<std::string>, std::less<>> snapshot_;
};

}  // namespace lf::bridge
