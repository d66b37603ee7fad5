#pragma once
// ConnectionProbe on QNetworkInformation (the NetworkManager backend, else GLib's network
// monitor) and Qt's system proxy settings. Without either backend, a running interface other
// than the loopback that has an address counts as a connection.
#include "net/connectivity/connection_state.h"

namespace lf::net::connectivity {

class QtConnectionProbe : public ConnectionProbe {
 public:
  ConnectionState Query() override;
};

}  // namespace lf::net::connectivity
