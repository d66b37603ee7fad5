#pragma once
// FTP replies (RFC 959 section 4.2): a three-digit code and one or more lines; a multi-line
// reply starts with "ddd-" and ends with a line starting "ddd ". Lines and replies are bounded
// so that a hostile server cannot make the client hold unbounded text.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lf::net::ftp {

inline constexpr size_t kMaxReplyLine = 8192;
inline constexpr size_t kMaxReplyLines = 1000;

struct FtpReply {
  int code = 0;
  std::vector<std::string> lines;  // as sent, without line ends
  // The first line, as "530 Login incorrect."
  std::string FirstLine() const { return lines.empty() ? std::string() : lines.front(); }
  bool Preliminary() const { return code >= 100 && code < 200; }
  bool Positive() const { return code >= 200 && code < 400; }
};

class FtpError : public std::runtime_error {
 public:
  explicit FtpError(const std::string& what, int code = 0) : std::runtime_error(what), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

// Collects the lines of one reply.
class ReplyParser {
 public:
  // Feeds one line without its line end; true when it completed a reply. Throws FtpError for a
  // line that is too long, a first line without a code, or a reply with too many lines.
  bool Feed(std::string_view line);
  FtpReply Take();

 private:
  FtpReply reply_;
  bool open_ = false;  // inside a multi-line reply
};

// The code at the start of `line`, or 0 when it does not start with three digits.
int ReplyCode(std::string_view line);

}  // namespace lf::net::ftp
