/*
 * A thread started in the constructor waits until the budget runs out, then calls onTimeout_; the
 * deadline is runningSince_ plus the left_ that remains. Pause banks the elapsed time, and Resume
 * restarts the clock and wakes the thread to work out its deadline again. The destructor stops and
 * joins the thread.
 */
#include "system/text/script_watchdog.h"

namespace lf::system::text {

ScriptWatchdog::ScriptWatchdog(std::chrono::milliseconds budget, std::function<void()> onTimeout)
    : ScriptWatchdog(budget, std::move(onTimeout), nullptr) {}

ScriptWatchdog::ScriptWatchdog(std::chrono::milliseconds budget, std::function<void()> onTimeout,
                               std::function<bool()> overLimit)
    : left_(budget),
      runningSince_(Clock::now()),
      isOverLimit_(std::move(overLimit)),
      onTimeout_(std::move(onTimeout)),
      thread_([this] { Watch(); }) {}

ScriptWatchdog::~ScriptWatchdog() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void ScriptWatchdog::Pause() {
  std::lock_guard lock(mutex_);
  if (paused_) return;
  left_ -= Clock::now() - runningSince_;
  paused_ = true;
}

void ScriptWatchdog::Resume() {
  {
    std::lock_guard lock(mutex_);
    if (!paused_) return;
    paused_ = false;
    runningSince_ = Clock::now();
  }
  wake_.notify_all();
}

bool ScriptWatchdog::TimedOut() const {
  std::lock_guard lock(mutex_);
  return timedOut_;
}

bool ScriptWatchdog::OverLimit() const {
  std::lock_guard lock(mutex_);
  return overLimit_;
}

void ScriptWatchdog::Watch() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stopped_) return;
    if (paused_) {
      wake_.wait(lock);
      continue;
    }
    const Clock::time_point deadline = runningSince_ + left_;
    if (Clock::now() >= deadline) break;
    if (isOverLimit_ && isOverLimit_()) {
      overLimit_ = true;
      break;
    }
    wake_.wait_until(lock, isOverLimit_ ? std::min(deadline, Clock::now() + kLimitPoll) : deadline);
  }
  if (!overLimit_) timedOut_ = true;
  lock.unlock();
  // This runs with the lock released, so the callback may call TimedOut or OverLimit. A stopped
  // watch returns above without calling it.
  onTimeout_();
}

}  // namespace lf::system::text
