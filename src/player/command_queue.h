#pragma once
// The movie's fscommands on their way to C++. They arrive while the player core is
// locked, so they are queued and delivered on a later turn of the event loop; they
// wait for the helper movie (which makes variables reachable) up to a limit, and are
// never delivered inside a synchronous wait for the page. They run in the order the
// movie issued them; a command that waits and turns the event loop (a box, a transfer)
// lets the ones queued after it run to completion first, nested in its wait.
#include <deque>
#include <functional>
#include <string>
#include <utility>

namespace lf::player {

class CommandQueue {
 public:
  struct Hooks {
    std::function<void(const std::string& command, const std::string& args)> deliver;
    // Runs `task` on a later turn of the event loop, after `delayMs`.
    std::function<void(int delayMs, std::function<void()> task)> post;
    // Whether the helper is ready or known to be missing: only then do commands run.
    std::function<bool()> helperSettled;
    // The wait for the helper ran out while commands were queued.
    std::function<void()> helperTimedOut;
  };

  CommandQueue(Hooks hooks, int helperWaitMs) : hooks_(std::move(hooks)), helperWaitMs_(helperWaitMs) {}

  void Push(std::string command, std::string args);
  // Delivers the queued commands in order, unless a wait is in progress or the helper is not settled.
  void Flush();
  bool Empty() const { return pending_.empty(); }

  // Marks a synchronous wait for the page; commands queue up meanwhile.
  class WaitScope {
   public:
    explicit WaitScope(CommandQueue& queue) : queue_(queue) { ++queue_.waitDepth_; }
    ~WaitScope();
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;

   private:
    CommandQueue& queue_;
  };

 private:
  void PostFlush();

  Hooks hooks_;
  int helperWaitMs_;
  int waitDepth_ = 0;
  bool flushPosted_ = false;
  std::deque<std::pair<std::string, std::string>> pending_;
};

}  // namespace lf::player
