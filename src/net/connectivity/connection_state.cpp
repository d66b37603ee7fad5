/*
 * Turns a state into report text. When connected, a configured proxy outranks a modem link, and a
 * modem link outranks LAN.
 */
#include "net/connectivity/connection_state.h"

namespace lf::net::connectivity {

std::string ConnectionText(const ConnectionState& state) {
  if (!state.connected) return "Not connected";
  if (state.proxy) return "Proxy server configured";
  if (state.modem) return "Connected through Modem";
  return "Connected through LAN";
}

}  // namespace lf::net::connectivity
