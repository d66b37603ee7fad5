#pragma once
// The input filter: sees every input event of the application before it is delivered and
// acts on the mouse and keyboard settings (dragging the window, the suppressed right button,
// Escape), on the screen-saver exits and on files dropped on the window. The player turns Qt
// events into InputEvents; the headless console takes them as requests.
#include <string>
#include <vector>

#include "projector/window_settings.h"
#include "services/services.h"

namespace lf::services {
class PlayerControl;
}
namespace lf::bridge {
class BridgeHost;
class CommandTable;
}  // namespace lf::bridge

namespace lf::window {

class Menus;
class WindowLifecycle;

enum class MouseButton { kNone, kLeft, kRight, kMiddle };

struct InputEvent {
  enum class Kind {
    kEscapeDown,  // the Escape key went down in the main window
    kCharacter,   // a key that produces a character
    kMouseMove,
    kButtonDown,
    kButtonUp,
    kFocusLost,  // the main window lost the focus (ends a drag)
    kDrop,       // files dropped on the window
  };
  Kind kind = Kind::kMouseMove;
  MouseButton button = MouseButton::kNone;
  services::Point cursor;          // screen position of the mouse
  bool overPlayer = true;          // the event is for the movie (not a menu, not a dialog)
  std::vector<std::string> paths;  // dropped files, full native paths
};

class InputFilter {
 public:
  InputFilter(services::Services& services, services::PlayerControl& player, bridge::BridgeHost& host,
              WindowLifecycle& lifecycle, const Menus& menus);

  // Lines 12 and 13 of the record. The first command-line parameter decides the screen-saver run.
  void Configure(const projector::WindowSettings& settings);
  void RegisterCommands(bridge::CommandTable& table);

  // True when the event is handled here and must not reach the player.
  bool Handle(const InputEvent& event);

  void SetLeftDrag(bool on) { leftDrag_ = on; }
  // Files dropped on the window reach the movie only after lumenforge.setdnd or setdnd_multiple.
  bool AcceptingDrops() const { return acceptingDrops_; }
  bool RightButtonOff() const { return rightButtonOff_; }
  bool KeyPressExits() const { return keyPressExits_; }
  bool MouseMoveExits() const { return mouseMoveExits_; }

 private:
  void DeliverDrop(const std::vector<std::string>& paths);
  bool Drag(const InputEvent& event, MouseButton button);

  services::Services& services_;
  services::PlayerControl& player_;
  bridge::BridgeHost& host_;
  WindowLifecycle& lifecycle_;
  const Menus& menus_;

  bool screenSaverRun_ = false;
  bool leftDrag_ = false, rightDrag_ = false, rightButtonOff_ = false;
  bool keyPressExits_ = false, mouseMoveExits_ = false;
  bool acceptingDrops_ = false;
  std::string singleDropVariable_, multipleDropVariable_;

  MouseButton dragging_ = MouseButton::kNone;
  services::Point grab_;
  services::Point lastCursor_;
  bool terminating_ = false;
};

}  // namespace lf::window
