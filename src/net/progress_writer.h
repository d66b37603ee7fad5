#pragma once
// Progress reports into movie variables, coalesced. A download reports after every read, but a
// variable write costs the real player a round trip (0.2 to 0.6 ms): a 200 MB download reported
// every 1025 bytes would spend a minute on writes alone. So identical values are dropped, and the
// latest of a burst is written at most once per interval; values that must all arrive (phase
// ends, the final value, an error text) are committed and written in order, never dropped.
// Every write happens from the event loop, never inside the transfer's own callbacks.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/event_loop.h"

namespace lf::net {

class ProgressWriter {
 public:
  // One report: the values of one or more variables, written together.
  using Report = std::vector<std::string>;
  using Sink = std::function<void(const Report&)>;

  static constexpr int kDefaultIntervalMs = 25;

  ProgressWriter(services::EventLoop& loop, Sink sink, int intervalMs = kDefaultIntervalMs);
  ~ProgressWriter();
  ProgressWriter(const ProgressWriter&) = delete;
  ProgressWriter& operator=(const ProgressWriter&) = delete;

  // A report that a later one may replace.
  void Offer(Report report);
  // A report that is written, after any pending offer, in order.
  void Commit(Report report);
  // Writes everything pending now.
  void Flush();
  // Forgets everything pending.
  void Clear();

 private:
  void Schedule();
  void OnTimer();

  services::EventLoop& loop_;
  Sink sink_;
  int intervalMs_;
  std::optional<Report> offered_;
  std::vector<Report> committed_;
  std::optional<Report> lastWritten_;
  long long lastWriteAt_ = -1;
  bool scheduled_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace lf::net
