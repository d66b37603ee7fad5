/*
 * Collects protocol lines from whichever session is attached, by installing a sink on that session
 * that appends to the text with a time stamp from `now_`. Attaching elsewhere first clears the
 * sink on the previous session, if it still exists. The destructor detaches, so no session is left
 * holding a sink that refers to this logger.
 */
#include "net/ftp_sessions/ftp_logger.h"

#include "net/ftp_sessions/session.h"

namespace lf::net::ftp_sessions {

FtpLogger::FtpLogger(std::function<std::string()> now) : now_(std::move(now)) {}

FtpLogger::~FtpLogger() { Attach(nullptr); }

void FtpLogger::Attach(const std::shared_ptr<FtpSession>& session) {
  if (auto previous = attached_.lock()) previous->SetLogSink(nullptr);
  attached_ = session;
  if (session) session->SetLogSink([this](const std::string& line) { Append(line); });
}

void FtpLogger::Append(const std::string& line) {
  // CR LF goes only between lines, so the text never starts with an empty line.
  if (!text_.empty()) text_ += "\r\n";
  text_ += "[" + now_() + "] " + line;
}

}  // namespace lf::net::ftp_sessions
