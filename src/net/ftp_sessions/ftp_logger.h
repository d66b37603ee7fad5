#pragma once
// The protocol logger: attached to one connection at a time, it keeps every line that
// connection sends or receives, each stamped "[date time] ". Nothing clears it.
#include <functional>
#include <memory>
#include <string>

namespace lf::net::ftp_sessions {

class FtpSession;

class FtpLogger {
 public:
  // `now` gives the stamp's date and time text.
  explicit FtpLogger(std::function<std::string()> now);
  ~FtpLogger();

  // Attaches to `session` (detaching from the one before); null only detaches.
  void Attach(const std::shared_ptr<FtpSession>& session);
  void Append(const std::string& line);
  // Every line so far, separated by CR LF.
  const std::string& Text() const { return text_; }

 private:
  std::function<std::string()> now_;
  std::weak_ptr<FtpSession> attached_;
  std::string text_;
};

}  // namespace lf::net::ftp_sessions
