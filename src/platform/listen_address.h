#pragma once
// Where the player's own servers (datagram listener, TFTP server, HTTP server) listen.
#include <string>

namespace lf::platform {

// 127.0.0.1, unless the process was started with LUMENFORGE_LISTEN=ADDRESS (for example
// 0.0.0.0 to serve other machines). Read from the process's own environment, which a movie
// cannot change.
std::string ListenAddress();

}  // namespace lf::platform
