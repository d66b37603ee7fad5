#pragma once
// Cuts the bytes a serial port receives into the pieces the movie gets: everything at once
// (plain mode), one piece per line including its line end (line mode), or pieces of a fixed
// size (threshold mode). What line and threshold mode hold back is bounded.
#include <string>
#include <string_view>
#include <vector>

namespace lf::system::serial {

enum class ReceiveMode { kPlain, kLine, kThreshold };

class ReceiveBuffer {
 public:
  // The most either mode holds back; a longer line is handed on as it is.
  static constexpr size_t kLimit = 1 << 20;

  // The pieces ready after `bytes` arrived.
  std::vector<std::string> Feed(std::string_view bytes);
  // Whatever is held back, as one piece (none when empty).
  std::vector<std::string> Flush();

  // Each returns what leaving the old mode hands on (switching line or threshold mode off
  // flushes) and the pieces the new setting makes ready. Switching one mode on switches the
  // other off; switching off a mode that is not on changes nothing.
  std::vector<std::string> SetLineMode(bool on);
  std::vector<std::string> SetThresholdMode(bool on);
  std::vector<std::string> SetLineEnd(std::string lineEnd);
  std::vector<std::string> SetAmount(long long amount);

  ReceiveMode Mode() const { return mode_; }
  size_t Held() const { return held_.size(); }

 private:
  void Cut(std::vector<std::string>& out);
  void SwitchTo(ReceiveMode mode, std::vector<std::string>& out);

  ReceiveMode mode_ = ReceiveMode::kPlain;
  std::string lineEnd_ = "\r\n";
  size_t amount_ = 0;
  std::string held_;
};

}  // namespace lf::system::serial
