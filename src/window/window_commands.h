#pragma once
// The movie's commands on its own window: size, place and state, caption, opacity, colour key,
// shape, scaling of the movie, status bars, the tray icon and its balloon, and the desktop around
// it (screen, mouse, other windows, the taskbar).
#include <string>
#include <vector>

#include "projector/window_settings.h"
#include "services/services.h"
#include "window/mask_bitmap.h"
#include "window/window_lifecycle.h"

namespace lf::services {
class PlayerControl;
}
namespace lf::bridge {
class CommandContext;
class CommandTable;
}  // namespace lf::bridge

namespace lf::window {

class InputFilter;

// X11 and the model both stop at this size.
inline constexpr int kMaxWindowSize = 32767;
// A shake longer than this many counts would freeze the window for more than five seconds.
inline constexpr int kMaxShakeCount = 250;

// "title,handle" entries, each after ";", of the visible, titled, non-empty windows in the
// order given (titles cut at 255 characters).
std::string WindowListText(const std::vector<services::TopLevelWindow>& windows);

class WindowCommands {
 public:
  WindowCommands(services::Services& services, services::PlayerControl& player, InputFilter& input,
                 RecordReader readRecord);

  // Line 25's transparent colour and line 23's no-scaling switch.
  void Configure(const projector::WindowSettings& settings);
  void RegisterCommands(bridge::CommandTable& table);
  // The balloon tip was clicked: the movie goes to the stored label.
  void OnBalloonClicked();

 private:
  void Size(bridge::CommandContext& ctx);
  void Position(bridge::CommandContext& ctx);
  void Shake(bridge::CommandContext& ctx);
  void ShowInScreen(bridge::CommandContext& ctx);
  void HideCaption(bridge::CommandContext& ctx);
  void Alpha(bridge::CommandContext& ctx);
  void SetTransparency(bridge::CommandContext& ctx);
  void SetTransparentColor(bridge::CommandContext& ctx);
  void MaskOn(bridge::CommandContext& ctx);
  void MaskOff(bridge::CommandContext& ctx);
  void MaskAdd(bridge::CommandContext& ctx);
  void AllowScale(bridge::CommandContext& ctx);
  void StatusBarText(bridge::CommandContext& ctx);
  void SetMousePosition(bridge::CommandContext& ctx);
  void TrayIconBalloon(bridge::CommandContext& ctx);
  bool RecordWantsNoTitleBar();

  services::Services& services_;
  services::PlayerControl& player_;
  InputFilter& input_;
  RecordReader readRecord_;

  uint32_t keyColor_ = 0;
  bool colorKey_ = false;
  bool noScale_ = false;
  bool shaping_ = false;
  MaskBitmap mask_;
  std::vector<std::string> statusBars_;
  std::string balloonLabel_;
};

}  // namespace lf::window
