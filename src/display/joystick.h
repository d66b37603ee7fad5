#pragma once
// The joystick as mouse and keys: buttons 1 to 4 are the left mouse button, Space, A and S, and
// the stick moves the cursor over the window's client area. One capture of joystick 1 at most,
// however often it is switched on.
#include <array>
#include <memory>

#include "services/desktop.h"

class QTimer;

namespace lf::display {

enum class SyntheticInput { kLeftButton, kSpace, kKeyA, kKeyS };

// Where synthesised input goes: XTest in the player, nowhere in the console.
class JoystickInput {
 public:
  virtual ~JoystickInput() = default;
  virtual void Press(SyntheticInput input) = 0;
  virtual void Release(SyntheticInput input) = 0;
  virtual void MoveCursor(int x, int y) = 0;
};

struct JoystickState {
  std::array<bool, 4> buttons{};
  int x = 0, y = 0;  // 0 .. maxX, 0 .. maxY
  int maxX = 65535, maxY = 65535;
};

// The device: joystick 1 through SDL2, polled.
class JoystickDevice {
 public:
  virtual ~JoystickDevice() = default;
  // False when there is no joystick 1 (nothing is captured then).
  virtual bool Open() = 0;
  virtual void Close() = 0;
  // The state now; false when the joystick went away.
  virtual bool Read(JoystickState* state) = 0;
};

std::unique_ptr<JoystickDevice> MakeSdlJoystickDevice();

// Every pressed button pressed in the order 1 to 4, then all released in the same order.
void PressButtons(JoystickInput& input, const std::array<bool, 4>& buttons);

// The cursor position for a stick position: window left + round(x * client width / max x), and
// window top + window height - client height - 3 + round(y * client height / max y), rounding
// halves to even.
services::Point StickToCursor(const JoystickState& stick, const services::Rect& outer, const services::Rect& client);

class Joystick {
 public:
  Joystick(services::WindowHost& window, std::unique_ptr<JoystickDevice> device);
  ~Joystick();

  void SetInput(std::unique_ptr<JoystickInput> input) { input_ = std::move(input); }
  // Starts capturing (polling) joystick 1; a capture already running is kept.
  void Start();
  void Stop();
  bool Capturing() const { return timer_ != nullptr; }

  // What a change of the device's state does: buttons that went down press, a moved stick moves.
  void OnState(const JoystickState& state);

 private:
  void Poll();

  services::WindowHost& window_;
  std::unique_ptr<JoystickDevice> device_;
  std::unique_ptr<JoystickInput> input_;
  QTimer* timer_ = nullptr;
  JoystickState last_;
};

}  // namespace lf::display
