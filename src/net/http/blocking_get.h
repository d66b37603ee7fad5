#pragma once
// The blocking GET ("httpget_adv2", "http2_proxyget") and its proxy settings ("http2_setproxy"):
// the command returns when the body is saved or the request failed, while the event loop keeps
// turning so the movie plays on and the progress variable is updated. Progress counts bytes per
// phase (the request sent, then the response read), each phase ending with "OK".
#include <string>

#include "net/transfer.h"
#include "services/event_loop.h"
#include "services/player_control.h"

namespace lf::net::http {

class BlockingGet {
 public:
  BlockingGet(TransferDriver& driver, services::EventLoop& loop, services::PlayerControl& player,
              const std::string& progressName);

  void SetCredentials(std::string user, std::string password) {
    user_ = std::move(user);
    password_ = std::move(password);
  }
  ProxySettings& Proxy() { return proxy_; }

  // Fetches `url` into `path` (native). Throws std::runtime_error when the request fails, the
  // server answers with an error status or the body is cut short; no file is written then.
  void Get(const std::string& url, const std::string& path);

 private:
  TransferDriver& driver_;
  services::EventLoop& loop_;
  services::PlayerControl& player_;
  const std::string& progressName_;
  std::string user_, password_;
  ProxySettings proxy_;
  bool busy_ = false;
};

// "http2_proxyget"'s address: `url` itself, or joined to `host` when it names no host.
std::string JoinHostAndUrl(const std::string& host, const std::string& url);

}  // namespace lf::net::http
