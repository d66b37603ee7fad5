#pragma once
// A PulseAudio null sink started in a test's sandbox: ALSA's default device there is the pulse
// plugin, so the mixer and speech reach the sink; pactl reads its volume back.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <regex>
#include <thread>

#include "eventually.h"
#include "sandbox.h"
#include "shell.h"

extern char** environ;

namespace lf::testing {

// What `command` writes to stdout; its errors are dropped.
inline std::string Output(const std::string& command) { return RunShell(command + " 2>/dev/null").out; }

class NullSink {
 public:
  explicit NullSink(const Sandbox& box) {
    WriteFile(box.Home() / ".asoundrc", "pcm.!default { type pulse }\nctl.!default { type pulse }\n");
    std::vector<std::string> args = {"pulseaudio",
                                     "-n",
                                     "--daemonize=no",
                                     "--exit-idle-time=-1",
                                     "--disable-shm",
                                     "--load=module-null-sink sink_name=lf",
                                     "--load=module-native-protocol-unix",
                                     "--log-target=file:" + (box.Root() / "pulse.log").string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "pulseaudio", nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    if (pid_ > 0) Eventually([this] { return !Output("pactl get-sink-volume lf").empty(); });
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

}  // namespace lf::testing
