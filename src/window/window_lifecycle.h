#pragma once
// The main window from its first showing to its close: maximise, custom placement and the
// start-hidden mode at activation, the fade-in and fade-out, the close rules of settings line 14
// (read afresh at every request), the exit handler label and lumenforge.exit.
#include <functional>
#include <string>
#include <vector>

#include "projector/window_settings.h"
#include "services/services.h"

namespace lf::services {
class PlayerControl;
}
namespace lf::bridge {
class CommandContext;
class CommandTable;
struct BridgeState;
}  // namespace lf::bridge

namespace lf::window {

// Reads the settings record afresh; throws when it cannot be read.
using RecordReader = std::function<std::vector<std::string>()>;

class WindowLifecycle : public services::WindowEvents {
 public:
  // Fade steps are paced this far apart, so that a fade is seen and input keeps flowing.
  static constexpr int kFadeStepMs = 10;
  // The start-hidden mode listens for the user's activation this long after start.
  static constexpr int kStartHiddenArmMs = 100;

  WindowLifecycle(services::Services& services, services::PlayerControl& player, bridge::BridgeState& bridgeState,
                  RecordReader readRecord);

  // Takes the values of the record that act for the whole run (lines 4, 7-9, 15-20).
  void Configure(const projector::WindowSettings& settings);
  void RegisterCommands(bridge::CommandTable& table);

  // The Escape key was pressed (the close rules look at it).
  void EscapePressed() { escapePressed_ = true; }
  // A request to end that no rule may refuse (SIGTERM, the session's end).
  void ForceEnd() { forced_ = true; }
  bool Closed() const { return closed_; }
  bool Closing() const { return closing_; }

  // services::WindowEvents
  void OnShow() override {}
  void OnActivate() override;
  bool OnCloseQuery() override;
  // The window closed: the panels a command hid come back.
  void OnClosed() override;
  void OnBalloonClicked() override {
    if (balloonHandler_) balloonHandler_();
  }
  void SetBalloonHandler(std::function<void()> handler) { balloonHandler_ = std::move(handler); }
  void OnMenuItem(services::MenuKind menu, int header, int index) override {
    if (menuHandler_) menuHandler_(menu, header, index);
  }
  void SetMenuHandler(std::function<void(services::MenuKind, int, int)> handler) { menuHandler_ = std::move(handler); }

 private:
  void Exit(bridge::CommandContext& ctx);
  void RequestExit();
  bool CloseAllowedByRecord();
  void FadeIn();
  void FadeOut();

  services::Services& services_;
  services::PlayerControl& player_;
  bridge::BridgeState& bridgeState_;
  RecordReader readRecord_;
  std::function<void(services::MenuKind, int, int)> menuHandler_;
  std::function<void()> balloonHandler_;

  bool maximizeRequest_ = false;
  bool customPlacement_ = false;
  int placeTop_ = 0, placeLeft_ = 0;
  bool startHidden_ = false;
  bool startHiddenArmed_ = false;
  bool translucent_ = false;
  int targetOpacity_ = 0;
  bool fadeIn_ = false, fadeOut_ = false;
  int fadeInStep_ = 0, fadeOutStep_ = 0;

  bool fadeInDone_ = false;
  bool escapePressed_ = false;
  bool exitCommand_ = false;
  bool forced_ = false;
  bool closing_ = false;
  bool closed_ = false;
};

}  // namespace lf::window
