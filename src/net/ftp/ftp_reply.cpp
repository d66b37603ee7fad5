/*
 * Parses reply lines: ReplyCode reads the three-digit code, and ReplyParser::Feed gathers lines
 * until a reply is complete, which Take then hands over while resetting the parser.
 */
#include "net/ftp/ftp_reply.h"

#include <cctype>

namespace lf::net::ftp {

// "220 Ok", "220-" and "220" give 220; "22" or "2200" give 0.
int ReplyCode(std::string_view line) {
  if (line.size() < 3) return 0;
  for (int i = 0; i < 3; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(line[i]))) return 0;
  }
  if (line.size() > 3 && line[3] != ' ' && line[3] != '-') return 0;
  return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

bool ReplyParser::Feed(std::string_view line) {
  if (line.size() > kMaxReplyLine) throw FtpError("The server's reply line is too long.");
  if (reply_.lines.size() >= kMaxReplyLines) throw FtpError("The server's reply has too many lines.");
  if (!open_) {
    const int code = ReplyCode(line);
    if (code < 100) throw FtpError("The server's reply is not an FTP reply: " + std::string(line.substr(0, 80)));
    reply_.code = code;
    reply_.lines.emplace_back(line);
    open_ = line.size() > 3 && line[3] == '-';
    return !open_;
  }
  reply_.lines.emplace_back(line);
  // Only the same code followed by a space or by nothing closes it: after "230-Hi", the line "230
  // Done" ends the reply.
  if (ReplyCode(line) == reply_.code && (line.size() == 3 || line[3] == ' ')) open_ = false;
  return !open_;
}

FtpReply ReplyParser::Take() {
  FtpReply reply = std::move(reply_);
  reply_ = FtpReply();
  open_ = false;
  return reply;
}

}  // namespace lf::net::ftp
