/*
 * Coalesces progress reports before they reach the sink. Offer keeps only the latest replaceable
 * report and drops one equal to what is pending or was last written. Commit queues reports that
 * must all be written. Both schedule a single deferred OnTimer, and Flush writes the offer first
 * and then the commits in order. The alive_ flag, cleared by the destructor, tells the timer and
 * Flush that the writer is gone.
 */
#include "net/progress_writer.h"

#include <algorithm>

namespace lf::net {

ProgressWriter::ProgressWriter(services::EventLoop& loop, Sink sink, int intervalMs)
    : loop_(loop), sink_(std::move(sink)), intervalMs_(intervalMs) {}

ProgressWriter::~ProgressWriter() { *alive_ = false; }

void ProgressWriter::Offer(Report report) {
  // Once a commit is queued, offers are committed too, so a newer value never overtakes an older
  // committed one.
  if (!committed_.empty()) return Commit(std::move(report));  // keeps the order
  if (report == (offered_ ? *offered_ : lastWritten_.value_or(Report{}))) return;
  offered_ = std::move(report);
  Schedule();
}

void ProgressWriter::Commit(Report report) {
  committed_.push_back(std::move(report));
  Schedule();
}

void ProgressWriter::Schedule() {
  if (scheduled_) return;
  scheduled_ = true;
  long long delay = 0;
  // Commits go out on the next turn, while offers wait out the interval. For example, with the
  // last write at 1000, an interval of 25 and now 1010, the delay is 15 ms.
  if (committed_.empty() && lastWriteAt_ >= 0) {
    delay = std::max(0LL, lastWriteAt_ + intervalMs_ - loop_.Now());
  }
  std::weak_ptr<bool> alive = alive_;
  loop_.After(static_cast<int>(delay), [this, alive] {
    if (auto flag = alive.lock(); flag && *flag) OnTimer();
  });
}

void ProgressWriter::OnTimer() {
  if (!scheduled_) return;  // flushed meanwhile
  scheduled_ = false;
  Flush();
}

void ProgressWriter::Flush() {
  scheduled_ = false;
  // The pending reports are moved out first, so reports the sink adds during a write wait for a
  // later turn.
  std::optional<Report> offered = std::move(offered_);
  std::vector<Report> committed = std::move(committed_);
  offered_.reset();
  committed_.clear();
  std::weak_ptr<bool> alive = alive_;
  auto write = [&](const Report& report) {
    lastWritten_ = report;
    lastWriteAt_ = loop_.Now();
    sink_(report);  // may run the event loop (the real player's round trip)
    // The result is false when the sink destroyed the writer; after that, no member may be
    // touched.
    return !alive.expired() && *alive.lock();
  };
  if (offered && offered != lastWritten_ && !write(*offered)) return;
  for (const Report& report : committed) {
    if (!write(report)) return;
  }
}

void ProgressWriter::Clear() {
  offered_.reset();
  committed_.clear();
  scheduled_ = false;
}

}  // namespace lf::net
