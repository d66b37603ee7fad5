#pragma once
// Logging in, directly or through an FTP proxy. Each proxy type names a different way of telling
// the proxy which server to reach; after it the password, and the account when the server asks
// for one, follow as for a direct login.
#include <functional>
#include <string>

#include "net/ftp/ftp_reply.h"

namespace lf::net::ftp {

enum class ProxyType { kNone = 0, kHost = 1, kHostUser = 2, kOpen = 3, kSite = 4, kUserSite = 5 };

struct LoginPlan {
  ProxyType proxy = ProxyType::kNone;
  std::string host;  // the target server, as the proxy is to reach it
  int port = 21;
  std::string user, password, account;
  std::string proxyUser, proxyPassword;
};

using CommandFn = std::function<FtpReply(const std::string&)>;

// Runs the log-in after the greeting; returns the final 230/202 reply, throws FtpError with the
// refusing reply otherwise.
FtpReply RunLogin(const LoginPlan& plan, const CommandFn& command);

}  // namespace lf::net::ftp
