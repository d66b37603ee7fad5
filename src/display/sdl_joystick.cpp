// Joystick 1 through SDL2's joystick API; SDL's own event loop is not used, the state is read
// on each poll.
#include <SDL2/SDL.h>

#include "display/joystick.h"

namespace lf::display {

namespace {

class SdlJoystickDevice : public JoystickDevice {
 public:
  ~SdlJoystickDevice() override { Close(); }

  bool Open() override {
    if (!initialised_) {
      SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
      if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return false;
      initialised_ = true;
    }
    if (SDL_NumJoysticks() < 1) return false;
    joystick_ = SDL_JoystickOpen(0);
    return joystick_ != nullptr;
  }

  void Close() override {
    if (joystick_) SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    if (initialised_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    initialised_ = false;
  }

  bool Read(JoystickState* state) override {
    if (!joystick_ || !SDL_JoystickGetAttached(joystick_)) return false;
    SDL_JoystickUpdate();
    for (int i = 0; i < 4; ++i)
      state->buttons[static_cast<size_t>(i)] =
          i < SDL_JoystickNumButtons(joystick_) && SDL_JoystickGetButton(joystick_, i);
    // SDL's axes run from -32768 to 32767; the stick's range here starts at 0.
    state->x = SDL_JoystickGetAxis(joystick_, 0) + 32768;
    state->y = SDL_JoystickGetAxis(joystick_, 1) + 32768;
    state->maxX = state->maxY = 65535;
    return true;
  }

 private:
  bool initialised_ = false;
  SDL_Joystick* joystick_ = nullptr;
};

}  // namespace

std::unique_ptr<JoystickDevice> MakeSdlJoystickDevice() { return std::make_unique<SdlJoystickDevice>(); }

}  // namespace lf::display
