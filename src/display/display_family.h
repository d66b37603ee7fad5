#pragma once
// The family "Movie, display and desktop" apart from drag and drop (which the input filter
// keeps): the player and movie words, captures of the movie's area, display modes, the tips
// dialog and the joystick.
#include <memory>

#include "display/display_modes.h"
#include "display/joystick.h"
#include "display/tips.h"

namespace lf::bridge {
class CommandTable;
}
namespace lf::services {
struct Services;
}

namespace lf::display {

class DisplayFamily {
 public:
  explicit DisplayFamily(services::Services& services);
  ~DisplayFamily();

  void RegisterCommands(bridge::CommandTable& table);

  // The player's window gives the real display, dialog and input; the console keeps its models.
  void SetDisplayModes(std::unique_ptr<DisplayModes> modes) { modes_ = std::move(modes); }
  void SetTipsDialog(std::unique_ptr<TipsDialog> tips) { tips_ = std::move(tips); }
  void SetJoystickInput(std::unique_ptr<JoystickInput> input) { joystick_.SetInput(std::move(input)); }
  Joystick& JoystickControl() { return joystick_; }

  // The player ends: a full-screen or changed mode goes back to what it was.
  void OnPlayerEnd();

 private:
  void RegisterMovieCommands(bridge::CommandTable& table);
  void RegisterDisplayCommands(bridge::CommandTable& table);

  services::Services& services_;
  std::unique_ptr<DisplayModes> modes_;
  std::unique_ptr<TipsDialog> tips_;
  bool showTipsOnStartup_ = true;
  bool modeChanged_ = false;
  Joystick joystick_;
};

}  // namespace lf::display
