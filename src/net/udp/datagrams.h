#pragma once
// Datagram messaging: one datagram sent to any host and port, and a listener whose datagrams
// set movie variables.
#include <QUdpSocket>
#include <memory>
#include <string>

namespace lf::player {
class PlayerControl;
}

namespace lf::net {

// Sends `payload` as one datagram. Throws std::runtime_error when the host cannot be resolved
// or the datagram cannot be sent.
void SendDatagram(const std::string& host, int port, const std::string& payload);

// A host name or address; an IPv4 address when the name has one. Throws std::runtime_error
// when the name cannot be resolved.
QHostAddress ResolveHost(const std::string& host);

// Throws std::runtime_error for a number that is not a port.
void RequirePort(int port);

// A QHostAddress for the listen address, or a runtime_error naming it.
QHostAddress ListenHostAddress();

class DatagramListener {
 public:
  explicit DatagramListener(player::PlayerControl& player) : player_(player) {}
  ~DatagramListener();

  // (Re)binds the port on the listen address. Throws std::runtime_error when it cannot.
  void Listen(int port);
  void Stop();
  bool Listening() const { return socket_ != nullptr; }
  quint16 Port() const;

 private:
  void ReadPending();

  player::PlayerControl& player_;
  std::unique_ptr<QUdpSocket> socket_;
};

}  // namespace lf::net
