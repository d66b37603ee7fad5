#pragma once
// The retry plan of "sendmail": each exchanger in order, a number of attempts each, a pause
// after every failed attempt (run from the event loop, never a sleep), "false" reported after
// each failure and "true" after the delivery, which ends it.
#include <functional>
#include <string>
#include <vector>

namespace lf::net::mail {

struct RetryPolicy {
  int attemptsPerExchanger = 20;
  int pauseMs = 4000;
};

class DirectDelivery {
 public:
  struct Hooks {
    // Tries to deliver through `host` and calls `done` with the outcome, later or at once.
    std::function<void(const std::string& host, std::function<void(bool delivered)> done)> attempt;
    std::function<void(int ms, std::function<void()> then)> after;
    std::function<void(bool delivered)> report;
    std::function<void()> finished;  // the plan has ended; nothing of it runs afterwards
  };

  DirectDelivery(std::vector<std::string> exchangers, RetryPolicy policy, Hooks hooks);
  void Start();

 private:
  void Attempt();
  void Attempted(bool delivered);

  std::vector<std::string> exchangers_;
  RetryPolicy policy_;
  Hooks hooks_;
  size_t exchanger_ = 0;
  int attempt_ = 0;
};

}  // namespace lf::net::mail
