#pragma once
// One echo request to a host and the wait for its reply: through an unprivileged ping socket,
// else a raw socket (root or CAP_NET_RAW), else the system's ping program.
#include <optional>
#include <stdexcept>
#include <string>

namespace lf::net::connectivity {

enum class PingMethod { kPingSocket, kRawSocket, kPingProgram };

// The host name did not resolve, or no way of pinging is open to this process.
class PingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// True when `host` answered within `timeoutMs`. Throws PingError when the host cannot be
// resolved or no method can send.
bool Ping(const std::string& host, int timeoutMs);

// One method only: nullopt when this method cannot send here (no rights, no program).
std::optional<bool> PingWith(PingMethod method, const std::string& host, int timeoutMs);

}  // namespace lf::net::connectivity
