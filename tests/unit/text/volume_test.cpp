// Wave volume and balance through the console against a PulseAudio null sink that the test
// starts in its sandbox (ALSA's default device is the pulse plugin there); read back with pactl.
#include <gtest/gtest.h>

#include "unit/text/null_sink.h"

namespace {

using namespace lf::testing;

// A device value of 0 to 65535 in PulseAudio's units, give or take the rounding of each step.
void ExpectNear(std::pair<long, long> sink, long left, long right) {
  auto pulse = [](long device) { return device * 65536.0 / 65535.0; };
  EXPECT_NEAR(sink.first, pulse(left), 1.5);
  EXPECT_NEAR(sink.second, pulse(right), 1.5);
}

struct VolumeCase {
  const char* what;
  std::pair<long, long> before;  // set on the sink first, in PulseAudio's units
  std::string word, args;
  long left, right;  // the device values expected afterwards
};

TEST(WaveVolume, AgainstANullSink) {
  Sandbox box;
  NullSink sink(box);
  if (!sink.Running()) GTEST_SKIP() << "pulseaudio could not start here";
  const std::vector<VolumeCase> cases = {
      {"volume from full: the balance read back is 50", {65536, 65536}, "setwavevolume", R"("64")", 16384, 16384},
      {"balance 100 is full left and silences the right", {16384, 16384}, "setwavebalance", R"("100")", 32768, 0},
      {"balance 0 is full right", {32768, 0}, "setwavebalance", R"("0")", 0, 32768},
      {"the balance is kept: 2:1 reads as 67", {32768, 16384}, "setwavevolume", R"("127")", 43520, 21504},
      // From full volume the read-back gives 255: half of it needs 65536 per channel.
      {"a channel over 65535 is held there, not wrapped to silence",
       {65536, 65536},
       "setwavebalance",
       R"("50")",
       65535,
       65535},
      {"only the low byte of the volume counts", {65536, 65536}, "setwavevolume", R"("320")", 16384, 16384},
      {"raw channels, held to 0 to 65535", {0, 0}, "setwavevolume_adv", R"("1000","70000")", 1000, 65535},
      {"negative raw channels are silence", {65536, 65536}, "setwavevolume_adv", R"("-5","512")", 0, 512},
  };
  for (const VolumeCase& c : cases) {
    SCOPED_TRACE(c.what);
    sink.SetVolume(c.before.first, c.before.second);
    EXPECT_EQ(box.Run({Call(c.word, c.args)}), std::vector<std::string>{Done(c.word)});
    ExpectNear(sink.Volume(), c.left, c.right);
  }
  sink.SetVolume(30000, 30000);
  EXPECT_EQ(box.Run({Call("setwavevolume", R"("5x")")}),
            (std::vector<std::string>{Error("setwavevolume", R"("5x")", Lux("'5x' is not a valid integer value")),
                                      Done("setwavevolume")}));
  EXPECT_EQ(sink.Volume(), (std::pair<long, long>{30000, 30000}));
}

TEST(WaveVolume, WithoutADeviceNothingHappens) {
  Sandbox box;
  WriteFile(box.Home() / ".asoundrc", "pcm.!default { type pulse }\nctl.!default { type pulse }\n");
  box.RunCases(
      {{"no sound server to reach",
        {Call("setwavevolume", R"("64")"), Call("setwavebalance", R"("100")"), Call("setwavevolume_adv", R"("1","2")")},
        {Done("setwavevolume"), Done("setwavebalance"), Done("setwavevolume_adv")}}});
}

}  // namespace
