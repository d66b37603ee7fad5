/*
 * Picks the listen address: LUMENFORGE_LISTEN when set and non-empty, else 127.0.0.1.
 */
#include "platform/listen_address.h"

#include <cstdlib>

namespace lf::platform {

std::string ListenAddress() {
  const char* chosen = std::getenv("LUMENFORGE_LISTEN");
  return chosen && *chosen ? chosen : "127.0.0.1";
}

}  // namespace lf::platform
