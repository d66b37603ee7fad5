// The joystick's buttons and stick as synthesised input, with a device and an input of the test.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "display/joystick.h"
#include "services/headless_window.h"

namespace lf::display {
namespace {

// Records each synthesised input as a line of text in a log the test owns, so a test can compare
// the whole sequence of presses, releases and moves with one equality check.
struct Recorder : JoystickInput {
  std::vector<std::string>* log;
  explicit Recorder(std::vector<std::string>* l) : log(l) {}
  // Gives the four inputs short labels; any value outside these four enumerators falls through the
  // switch to "?".
  static std::string Name(SyntheticInput input) {
    switch (input) {
      case SyntheticInput::kLeftButton: return "left";
      case SyntheticInput::kSpace: return "space";
      case SyntheticInput::kKeyA: return "a";
      case SyntheticInput::kKeyS: return "s";
    }
    return "?";
  }
  void Press(SyntheticInput input) override { log->push_back(Name(input) + " down"); }
  void Release(SyntheticInput input) override { log->push_back(Name(input) + " up"); }
  void MoveCursor(int x, int y) override { log->push_back("move " + std::to_string(x) + "," + std::to_string(y)); }
};

// Counts calls to Open through a counter the test owns; Read always succeeds with a default state,
// so nothing the device reports can add presses of its own.
struct FakeDevice : JoystickDevice {
  int* opens;
  explicit FakeDevice(int* o) : opens(o) {}
  // With the counter starting at zero the first increment makes it 1, so Open reports success and
  // the counter shows how many times the device was opened.
  bool Open() override { return ++*opens > 0; }
  void Close() override {}
  bool Read(JoystickState* state) override {
    *state = {};
    return true;
  }
};

// Buttons are pressed in index order and then released in that same order, not in reverse; the
// cases fix the index order as left, space, a, s.
TEST(Joystick, ButtonsPressInOrderThenRelease) {
  struct Case {
    std::array<bool, 4> buttons;
    std::vector<std::string> expected;
  };
  for (const Case& c : {Case{{true, true, false, false}, {"left down", "space down", "left up", "space up"}},
                        Case{{false, false, true, true}, {"a down", "s down", "a up", "s up"}},
                        Case{{false, true, false, false}, {"space down", "space up"}}}) {
    std::vector<std::string> log;
    Recorder input(&log);
    PressButtons(input, c.buttons);
    EXPECT_EQ(log, c.expected);
  }
}

TEST(Joystick, StickMovesOverTheClientAreaRoundingHalvesToEven) {
  const services::Rect outer{100, 50, 410, 330};
  const services::Rect client{105, 75, 400, 300};  // frame 25 high above the client area
  struct Case {
    int x, y, maxX, maxY;
    services::Point expected;
  };
  // The origin lands on (100,77) and the full range on (500,377), a span of 400 by 300 that equals
  // the client size; for 1,3 of 8 the x is 100 + 50 = 150 and the y is 77 + 112 = 189.
  for (const Case& c : {Case{0, 0, 65535, 65535, {100, 77}}, Case{65535, 65535, 65535, 65535, {500, 377}},
                        // 1 * 400 / 8 = 50, 3 * 300 / 8 = 112.5 -> 112 (even); 5 * 300 / 8 = 187.5 -> 188
                        Case{1, 3, 8, 8, {150, 189}}, Case{1, 5, 8, 8, {150, 265}}}) {
    JoystickState stick;
    stick.x = c.x, stick.y = c.y, stick.maxX = c.maxX, stick.maxY = c.maxY;
    EXPECT_EQ(StickToCursor(stick, outer, client), c.expected) << c.x << "," << c.y;
  }
}

TEST(Joystick, OneCaptureHoweverOftenSwitchedOn) {
  int argc = 0;
  // Declared first, so it is destroyed last, after the joystick and the window that are declared
  // below it.
  QCoreApplication app(argc, nullptr);
  services::HeadlessWindow window;
  int opens = 0;
  Joystick joystick(window, std::make_unique<FakeDevice>(&opens));
  std::vector<std::string> log;
  joystick.SetInput(std::make_unique<Recorder>(&log));
  joystick.Stop();  // before any start: nothing to stop
  joystick.Start();
  joystick.Start();
  // The second Start finds capture already on and does not open the device again.
  EXPECT_EQ(opens, 1);
  EXPECT_TRUE(joystick.Capturing());
  JoystickState pressed;
  pressed.buttons = {true, false, false, false};
  // The state is fed in directly rather than read from the device; the two calls together give a
  // single down and up pair, so a click comes from the button changing, not from the button being
  // held.
  joystick.OnState(pressed);
  joystick.OnState(pressed);  // held: no second click
  EXPECT_EQ(log, (std::vector<std::string>{"left down", "left up"}));
  joystick.Stop();
  EXPECT_FALSE(joystick.Capturing());
}

}  // namespace
}  // namespace lf::display
