/*
 * Polls a JoystickDevice every 20 ms with a QTimer between Start and Stop. Each state is compared
 * with the previous one, and newly pressed buttons and a moved stick become synthetic input
 * through JoystickInput. Start reads a baseline into last_, so buttons already held at that moment
 * do not press. Without an installed input the state is still tracked but nothing is sent.
 */
#include "display/joystick.h"

#include <QTimer>
#include <cmath>

namespace lf::display {

namespace {

constexpr int kPollMs = 20;
constexpr SyntheticInput kButtonInputs[4] = {SyntheticInput::kLeftButton, SyntheticInput::kSpace, SyntheticInput::kKeyA,
                                             SyntheticInput::kKeyS};

// With the default rounding mode, nearbyint rounds halves to even: 2.5 gives 2 and 3.5 gives 4.
int RoundHalfEven(double value) { return static_cast<int>(std::nearbyint(value)); }

}  // namespace

void PressButtons(JoystickInput& input, const std::array<bool, 4>& buttons) {
  for (size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i]) input.Press(kButtonInputs[i]);
  for (size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i]) input.Release(kButtonInputs[i]);
}

services::Point StickToCursor(const JoystickState& stick, const services::Rect& outer, const services::Rect& client) {
  // A maximum of zero or less counts as 1, which keeps the division defined.
  const double maxX = stick.maxX > 0 ? stick.maxX : 1;
  const double maxY = stick.maxY > 0 ? stick.maxY : 1;
  // Example: x = 32768 of 65535 with a client width of 800 gives round(400.006) = 400, added to
  // outer.left. For y, outer top 50, outer height 630 and client height 600 give a base of 50 +
  // 630 - 600 - 3 = 77.
  return {outer.left + RoundHalfEven(stick.x * static_cast<double>(client.width) / maxX),
          outer.top + outer.height - client.height - 3 +
              RoundHalfEven(stick.y * static_cast<double>(client.height) / maxY)};
}

Joystick::Joystick(services::WindowHost& window, std::unique_ptr<JoystickDevice> device)
    : window_(window), device_(std::move(device)) {}

Joystick::~Joystick() { Stop(); }

void Joystick::Start() {
  // A running capture is kept. When there is no device or Open fails, nothing starts.
  if (timer_ || !device_ || !device_->Open()) return;
  // The first read sets the baseline for OnState; its return value is not checked.
  device_->Read(&last_);
  // The timer has no parent and is deleted in Stop. The destructor calls Stop, so the lambda that
  // captures this cannot fire after the Joystick is gone.
  timer_ = new QTimer();
  timer_->setInterval(kPollMs);
  QObject::connect(timer_, &QTimer::timeout, [this] { Poll(); });
  timer_->start();
}

void Joystick::Stop() {
  if (!timer_) return;
  delete timer_;
  timer_ = nullptr;
  // device_ is non-null here, because a timer exists only after device_ was checked in Start.
  device_->Close();
}

void Joystick::Poll() {
  JoystickState state;
  // A failed read skips this tick, but the timer keeps polling.
  if (!device_->Read(&state)) return;
  OnState(state);
}

void Joystick::OnState(const JoystickState& state) {
  std::array<bool, 4> wentDown{};
  bool any = false;
  for (size_t i = 0; i < 4; ++i) {
    // Only a change from up to down counts, so a held button presses once.
    wentDown[i] = state.buttons[i] && !last_.buttons[i];
    any = any || wentDown[i];
  }
  const bool moved = state.x != last_.x || state.y != last_.y;
  // last_ is updated even without input, so input installed later does not replay old changes.
  last_ = state;
  if (!input_) return;
  // Every held button is passed, not only the new ones: with button 1 held and button 2 newly
  // down, both the left button and Space are pressed and released.
  if (any) PressButtons(*input_, state.buttons);
  if (moved) {
    const services::Point cursor = StickToCursor(state, window_.Outer(), window_.Client());
    input_->MoveCursor(cursor.x, cursor.y);
  }
}

}  // namespace lf::display
