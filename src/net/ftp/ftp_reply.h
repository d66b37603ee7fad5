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

// What went wrong, for callers that report failures by kind rather than by text.
enum class Failure {
  kReply,           // the server refused: Code() is its reply code
  kSocket,          // connecting failed: SocketError() is the QAbstractSocket::SocketError
  kConnectTimeout,  // connecting took longer than the time-out
  kTimeout,         // a reply or data did not come in time
  kClosed,          // the server closed the control connection
  kAborted,         // the caller cancelled the operation
  kDataConnection,  // the data connection could not be set up or broke off
  kLocalFile,       // a local file could not be opened or read
  kProtocol,        // the server's text is not FTP or is too large
};

class FtpError : public std::runtime_error {
 public:
  explicit FtpError(const std::string& what, int code = 0)
      : std::runtime_error(what), code_(code), failure_(code ? Failure::kReply : Failure::kProtocol) {}
  FtpError(const std::string& what, Failure failure, int socketError = -1)
      : std::runtime_error(what), failure_(failure), socketError_(socketError) {}
  int Code() const { return code_; }
  Failure Kind() const { return failure_; }
  int SocketError() const { return socketError_; }

 private:
  int code_ = 0;
  Failure failure_;
  int socketError_ = -1;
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
