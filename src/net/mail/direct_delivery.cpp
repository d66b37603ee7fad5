/*
 * Runs the retry plan as a chain of callbacks. Each outcome arrives in Attempted, which either
 * ends the plan or schedules the next Attempt through the after hook, so no call blocks.
 */
#include "net/mail/direct_delivery.h"

namespace lf::net::mail {

DirectDelivery::DirectDelivery(std::vector<std::string> exchangers, RetryPolicy policy, Hooks hooks)
    : exchangers_(std::move(exchangers)), policy_(policy), hooks_(std::move(hooks)) {}

void DirectDelivery::Start() {
  if (exchangers_.empty() || policy_.attemptsPerExchanger <= 0) {
    hooks_.finished();
    return;
  }
  Attempt();
}

void DirectDelivery::Attempt() {
  hooks_.attempt(exchangers_[exchanger_], [this](bool delivered) { Attempted(delivered); });
}

void DirectDelivery::Attempted(bool delivered) {
  hooks_.report(delivered);
  if (delivered) {
    hooks_.finished();
    return;
  }
  // With two attempts per exchanger, the failures run A, A, B, B, and the last failure ends the
  // plan without a pause.
  if (++attempt_ >= policy_.attemptsPerExchanger) {
    attempt_ = 0;
    if (++exchanger_ >= exchangers_.size()) {
      hooks_.finished();
      return;
    }
  }
  hooks_.after(policy_.pauseMs, [this] { Attempt(); });
}

}  // namespace lf::net::mail
