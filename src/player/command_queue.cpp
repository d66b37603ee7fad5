#include "player/command_queue.h"

namespace lf::player {

void CommandQueue::Push(std::string command, std::string args) {
  pending_.emplace_back(std::move(command), std::move(args));
  if (!hooks_.helperSettled()) {
    // Commands of the first frames wait for the helper, but not for ever.
    hooks_.post(helperWaitMs_, [this] {
      if (!hooks_.helperSettled()) hooks_.helperTimedOut();
      Flush();
    });
    return;
  }
  PostFlush();
}

void CommandQueue::PostFlush() {
  if (flushPosted_) return;
  flushPosted_ = true;
  hooks_.post(0, [this] {
    flushPosted_ = false;
    Flush();
  });
}

void CommandQueue::Flush() {
  if (!hooks_.helperSettled()) return;
  while (!pending_.empty() && waitDepth_ == 0) {
    auto [command, args] = std::move(pending_.front());
    pending_.pop_front();
    // A command that waits (a box, a transfer, a fade) turns the event loop: the commands
    // issued after it then run first, nested in its wait.
    if (!pending_.empty()) PostFlush();
    hooks_.deliver(command, args);
  }
}

CommandQueue::WaitScope::~WaitScope() {
  if (--queue_.waitDepth_ == 0 && !queue_.pending_.empty()) queue_.hooks_.post(0, [&queue = queue_] { queue.Flush(); });
}

}  // namespace lf::player
