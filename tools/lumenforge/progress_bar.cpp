/*
 * Draws one stderr line in place: Show rebuilds it after a carriage return and an
 * erase-to-end-of-line code, and skips the write when the step and percent are unchanged; Clear
 * erases it only when something is shown.
 */
#include "lumenforge/progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>

#include "lumenforge/cli.h"

namespace lf::cli {

namespace {
constexpr int kWidth = 30;
}  // namespace

ProgressBar::ProgressBar(bool wanted) : active_(wanted && CapableTerminal(STDERR_FILENO)) {}

void ProgressBar::Show(const std::string& what, uint64_t done, uint64_t total) {
  if (!active_) return;
  // Done is capped at total, so 250 of 200 shows 100; a zero total gives -1, which is drawn as the
  // step followed by " ...".
  const int percent = total == 0 ? -1 : static_cast<int>(std::min<uint64_t>(done, total) * 100 / total);
  if (shown_ && what == what_ && percent == percent_) return;  // nothing new to draw
  what_ = what;
  percent_ = percent;
  std::string line = "\r\033[K" + what;
  if (percent >= 0) {
    // At 25 percent, 25*30/100 gives 7 hashes and 23 dashes.
    const int filled = percent * kWidth / 100;
    line += " [" + std::string(static_cast<size_t>(filled), '#') +
            std::string(static_cast<size_t>(kWidth - filled), '-') + "] " + std::to_string(percent) + "%";
  } else {
    line += " ...";
  }
  std::cerr << line << std::flush;
  shown_ = true;
}

void ProgressBar::Clear() {
  if (!shown_) return;
  std::cerr << "\r\033[K" << std::flush;
  shown_ = false;
}

}  // namespace lf::cli
