#pragma once
// The time budget of a script call. A thread waits out the budget and then calls `onTimeout`
// (from that thread); time spent while paused (a dialog of the script is open) is not counted.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace lf::system::text {

class ScriptWatchdog {
 public:
  ScriptWatchdog(std::chrono::milliseconds budget, std::function<void()> onTimeout);
  // Also stops the script (through `onTimeout`) once `overLimit` says so; it is asked a few times
  // a second, on the watchdog's thread.
  ScriptWatchdog(std::chrono::milliseconds budget, std::function<void()> onTimeout, std::function<bool()> overLimit);
  ~ScriptWatchdog();  // stops the watch
  ScriptWatchdog(const ScriptWatchdog&) = delete;
  ScriptWatchdog& operator=(const ScriptWatchdog&) = delete;

  void Pause();
  void Resume();
  bool TimedOut() const;
  bool OverLimit() const;

 private:
  static constexpr std::chrono::milliseconds kLimitPoll{100};
  void Watch();

  using Clock = std::chrono::steady_clock;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  Clock::duration left_;
  Clock::time_point runningSince_;
  bool paused_ = false;
  bool stopped_ = false;
  bool timedOut_ = false;
  bool overLimit_ = false;
  std::function<bool()> isOverLimit_;
  std::function<void()> onTimeout_;
  std::thread thread_;
};

}  // namespace lf::system::text
