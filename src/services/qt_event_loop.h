#pragma once
// The event loop service on Qt Core: the same in the player and in the headless console.
#include <memory>

#include "services/event_loop.h"

class QObject;

namespace lf::services {

class QtEventLoop : public EventLoop {
 public:
  QtEventLoop();
  ~QtEventLoop() override;
  void After(int ms, std::function<void()> callback) override;
  void ProcessPendingEvents() override;
  void Wait(int ms) override;
  long long Now() const override;

 private:
  std::unique_ptr<QObject> timers_;  // owns pending callbacks, so none outlives the service
};

}  // namespace lf::services
