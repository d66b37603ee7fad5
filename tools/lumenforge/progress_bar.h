#pragma once
// A progress bar for long work, on stderr and only on a terminal that can redraw a line: one
// line, drawn again in place as the work goes on, cleared before any other line is printed.
#include <cstdint>
#include <string>

namespace lf::cli {

class ProgressBar {
 public:
  // Draws only when `wanted` and stderr is a terminal that can redraw (TERM set, not "dumb").
  explicit ProgressBar(bool wanted);
  ~ProgressBar() { Clear(); }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  bool Active() const { return active_; }
  // Shows the step `what` with `done` of `total` bytes; a total of 0 shows the step alone.
  void Show(const std::string& what, uint64_t done, uint64_t total);
  // Takes the bar off the line, so that another line can be printed there.
  void Clear();

 private:
  bool active_;
  bool shown_ = false;
  std::string what_;
  int percent_ = -1;
};

}  // namespace lf::cli
