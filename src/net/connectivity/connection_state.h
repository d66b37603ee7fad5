#pragma once
// The machine's connection state as "checkconnection" and "checkconnection_adv" report it.
#include <string>

namespace lf::net::connectivity {

struct ConnectionState {
  bool connected = false;
  bool modem = false;  // the default route goes over a cellular or dial-up link
  bool proxy = false;  // a system or environment proxy is configured
};

// "Connected through LAN", "Connected through Modem", "Proxy server configured" or
// "Not connected".
std::string ConnectionText(const ConnectionState& state);

class ConnectionProbe {
 public:
  virtual ~ConnectionProbe() = default;
  virtual ConnectionState Query() = 0;
};

}  // namespace lf::net::connectivity
