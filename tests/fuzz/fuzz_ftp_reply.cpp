// The FTP reply parser and the passive-reply reader over arbitrary server text: lines are fed
// one by one; a completed reply must hold its code and at least one line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/ftp/ftp_data.h"
#include "net/ftp/ftp_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  lf::net::ftp::ReplyParser parser;
  size_t start = 0;
  try {
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      if (parser.Feed(std::string_view(text).substr(start, end - start))) {
        const lf::net::ftp::FtpReply reply = parser.Take();
        if (reply.lines.empty() || reply.code < 100 || reply.code > 999) __builtin_trap();
        try {
          lf::net::ftp::ParsePassiveReply(reply);
        } catch (const lf::net::ftp::FtpError&) {
        }
      }
      start = end + 1;
    }
  } catch (const lf::net::ftp::FtpError&) {
  }
  return 0;
}
