// Wave volume and balance through the console against a PulseAudio null sink that the test
// starts in its sandbox (ALSA's default device is the pulse plugin there); read back with pactl.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <regex>
#include <thread>

#include "unit/files/files_console.h"

extern char** environ;

namespace lf::files::testing {
namespace {

std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

class NullSink {
 public:
  explicit NullSink(const Sandbox& box) {
    WriteFile(box.Root() / "home/.asoundrc", "pcm.!default { type pulse }\nctl.!default { type pulse }\n");
    std::vector<std::string> args = {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm",
                                     "--load=module-null-sink sink_name=lf", "--load=module-native-protocol-unix",
                                     "--log-target=file:" + (box.Root() / "pulse.log").string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "pulseaudio", nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    for (int i = 0; i < 100 && pid_ > 0 && Output("pactl get-sink-volume lf").empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ~NullSink() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  bool Running() const { return pid_ > 0 && !Output("pactl get-sink-volume lf").empty(); }

  // The sink's two channels in PulseAudio's units (65536 is 100%).
  std::pair<long, long> Volume() const {
    const std::string text = Output("pactl get-sink-volume lf");
    std::smatch left, right;
    static const std::regex leftRe("front-left: (\\d+)"), rightRe("front-right: (\\d+)");
    if (!std::regex_search(text, left, leftRe) || !std::regex_search(text, right, rightRe)) return {-1, -1};
    return {std::stol(left[1]), std::stol(right[1])};
  }
  void SetVolume(long left, long right) const {
    Output("pactl set-sink-volume lf " + std::to_string(left) + " " + std::to_string(right));
  }

 private:
  pid_t pid_ = -1;
};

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
      {"a channel over 65535 is held there, not wrapped to silence", {65536, 65536}, "setwavebalance", R"("50")",
       65535, 65535},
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
  WriteFile(box.Root() / "home/.asoundrc", "pcm.!default { type pulse }\nctl.!default { type pulse }\n");
  box.RunCases({{"no sound server to reach",
                 {Call("setwavevolume", R"("64")"), Call("setwavebalance", R"("100")"),
                  Call("setwavevolume_adv", R"("1","2")")},
                 {Done("setwavevolume"), Done("setwavebalance"), Done("setwavevolume_adv")}}});
}

}  // namespace
}  // namespace lf::files::testing
