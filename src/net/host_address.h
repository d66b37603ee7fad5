#pragma once
// Host names, ports and the listen address as the network families take them from a movie.
#include <QHostAddress>
#include <string>

namespace lf::net {

// A host name or address; an IPv4 address when the name has one. Throws std::runtime_error
// when the name cannot be resolved.
QHostAddress ResolveHost(const std::string& host);

// Throws std::runtime_error for a number that is not a port.
void RequirePort(int port);

// A QHostAddress for the listen address, or a runtime_error naming it.
QHostAddress ListenHostAddress();

}  // namespace lf::net
