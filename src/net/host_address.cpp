/*
 * Turns movie-supplied host text, port numbers and the configured listen address into Qt
 * addresses, throwing std::runtime_error on bad input.
 */
#include "net/host_address.h"

#include <QHostInfo>
#include <stdexcept>

#include "platform/listen_address.h"

namespace lf::net {

QHostAddress ResolveHost(const std::string& host) {
  QHostAddress address;
  // A literal address is returned without a lookup. Only names reach QHostInfo::fromName, which
  // blocks until resolution ends.
  if (address.setAddress(QString::fromStdString(host))) return address;
  const QHostInfo info = QHostInfo::fromName(QString::fromStdString(host));
  if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
    throw std::runtime_error("Host not found: " + host);
  for (const QHostAddress& a : info.addresses())
    if (a.protocol() == QAbstractSocket::IPv4Protocol) return a;
  return info.addresses().first();
}

void RequirePort(int port) {
  // Zero is accepted, so only numbers outside 0 to 65535 throw.
  if (port < 0 || port > 65535) throw std::runtime_error("Invalid port number: " + std::to_string(port));
}

QHostAddress ListenHostAddress() {
  const std::string chosen = platform::ListenAddress();
  QHostAddress address;
  // Only a literal address is accepted here, because no name lookup is made.
  if (!address.setAddress(QString::fromStdString(chosen)))
    throw std::runtime_error("LUMENFORGE_LISTEN is not an address: " + chosen);
  return address;
}

}  // namespace lf::net
