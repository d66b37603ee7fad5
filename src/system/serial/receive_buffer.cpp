/*
 * Turns received chunks into pieces for the movie. Every call appends to or rearranges held_ and
 * then runs Cut for the current mode, so each setter returns the pieces its change makes ready.
 * Plain mode never holds bytes, and leaving line or threshold mode hands on whatever is held as
 * one piece before the new mode starts.
 */
#include "system/serial/receive_buffer.h"

#include <algorithm>

namespace lf::system::serial {

std::vector<std::string> ReceiveBuffer::Feed(std::string_view bytes) {
  std::vector<std::string> out;
  // An empty chunk changes nothing, so no piece is cut.
  if (bytes.empty()) return out;
  held_.append(bytes);
  Cut(out);
  return out;
}

std::vector<std::string> ReceiveBuffer::Flush() {
  std::vector<std::string> out;
  // The moved-from string is cleared explicitly, since its contents after the move are
  // unspecified.
  if (!held_.empty()) out.push_back(std::move(held_));
  held_.clear();
  return out;
}

void ReceiveBuffer::Cut(std::vector<std::string>& out) {
  switch (mode_) {
    case ReceiveMode::kPlain:
      if (!held_.empty()) out.push_back(std::move(held_));
      held_.clear();
      return;
    case ReceiveMode::kLine: {
      if (lineEnd_.empty()) {  // no line can end: nothing is held
        if (!held_.empty()) out.push_back(std::move(held_));
        held_.clear();
        return;
      }
      size_t start = 0;
      for (size_t at; (at = held_.find(lineEnd_, start)) != std::string::npos;) {
        // Each piece keeps its line end: held "ab\r\ncd" with "\r\n" gives "ab\r\n" and leaves
        // "cd" held.
        out.push_back(held_.substr(start, at + lineEnd_.size() - start));
        start = at + lineEnd_.size();
      }
      held_.erase(0, start);
      // Once the unfinished remainder passes kLimit it is handed on whole, so held_ never stays
      // above the limit.
      if (held_.size() > kLimit) out.push_back(std::move(held_)), held_.clear();
      return;
    }
    case ReceiveMode::kThreshold: {
      // An amount of 0 means all held bytes form one piece; with 4, ten held bytes give two pieces
      // and leave two bytes held.
      const size_t amount = amount_ == 0 ? held_.size() : amount_;
      if (amount == 0) return;
      size_t start = 0;
      while (held_.size() - start >= amount) {
        out.push_back(held_.substr(start, amount));
        start += amount;
      }
      held_.erase(0, start);
      return;
    }
  }
}

void ReceiveBuffer::SwitchTo(ReceiveMode mode, std::vector<std::string>& out) {
  if (mode == mode_) return;
  // Plain mode never holds anything, so only leaving line or threshold mode can flush.
  if (mode_ != ReceiveMode::kPlain && !held_.empty()) {
    out.push_back(std::move(held_));
    held_.clear();
  }
  mode_ = mode;
}

std::vector<std::string> ReceiveBuffer::SetLineMode(bool on) {
  std::vector<std::string> out;
  if (on) {
    SwitchTo(ReceiveMode::kLine, out);
  } else if (mode_ == ReceiveMode::kLine) {
    SwitchTo(ReceiveMode::kPlain, out);
  }
  Cut(out);
  return out;
}

std::vector<std::string> ReceiveBuffer::SetThresholdMode(bool on) {
  std::vector<std::string> out;
  if (on) {
    SwitchTo(ReceiveMode::kThreshold, out);
  } else if (mode_ == ReceiveMode::kThreshold) {
    SwitchTo(ReceiveMode::kPlain, out);
  }
  Cut(out);
  return out;
}

std::vector<std::string> ReceiveBuffer::SetLineEnd(std::string lineEnd) {
  lineEnd_ = std::move(lineEnd);
  std::vector<std::string> out;
  Cut(out);
  return out;
}

std::vector<std::string> ReceiveBuffer::SetAmount(long long amount) {
  // Negative amounts become 0 (one piece of all held bytes), and values above kLimit are capped at
  // kLimit.
  amount_ = static_cast<size_t>(std::clamp<long long>(amount, 0, kLimit));
  std::vector<std::string> out;
  Cut(out);
  return out;
}

}  // namespace lf::system::serial
