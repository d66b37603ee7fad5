#pragma once
// Turning the event loop inside a command: fades, waits and anything else that must let
// timers, input and further movie commands run before it ends.
#include <functional>

namespace lf::services {

class EventLoop {
 public:
  virtual ~EventLoop() = default;
  // Handles what is pending now, then returns.
  virtual void ProcessPendingEvents() = 0;
  // Keeps handling events for `ms` milliseconds.
  virtual void Wait(int ms) = 0;
  // Runs `callback` once, `ms` milliseconds from now, from the event loop.
  virtual void After(int ms, std::function<void()> callback) = 0;
  // Milliseconds on a monotonic clock.
  virtual long long Now() const = 0;
};

}  // namespace lf::services
