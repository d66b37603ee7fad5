#pragma once
// Datagram messaging: one datagram sent to any host and port, and a listener whose datagrams
// set movie variables.
#include <QUdpSocket>
#include <memory>
#include <string>

namespace lf::services {
class PlayerControl;
}

namespace lf::net::udp {

// Sends `payload` as one datagram. Throws std::runtime_error when the host cannot be resolved
// or the datagram cannot be sent.
void SendDatagram(const std::string& host, int port, const std::string& payload);

class DatagramListener {
 public:
  explicit DatagramListener(services::PlayerControl& player) : player_(player) {}
  ~DatagramListener();

  // (Re)binds the port on the listen address. Throws std::runtime_error when it cannot.
  void Listen(int port);
  void Stop();
  bool Listening() const { return socket_ != nullptr; }
  quint16 Port() const;

 private:
  void ReadPending();

  services::PlayerControl& player_;
  std::unique_ptr<QUdpSocket> socket_;
};

}  // namespace lf::net::udp
