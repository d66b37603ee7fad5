#include "net/udp/datagrams.h"

#include <QHostInfo>
#include <QNetworkDatagram>
#include <stdexcept>

#include "net/host_address.h"
#include "net/udp/variable_datagram.h"
#include "platform/listen_address.h"
#include "platform/text_codec.h"
#include "services/player_control.h"

namespace lf::net::udp {
void SendDatagram(const std::string& host, int port, const std::string& payload) {
  RequirePort(port);
  const QHostAddress address = ResolveHost(host);
  QUdpSocket socket;
  const qint64 sent =
      socket.writeDatagram(payload.data(), static_cast<qint64>(payload.size()), address, static_cast<quint16>(port));
  if (sent != static_cast<qint64>(payload.size()))
    throw std::runtime_error("Cannot send to " + host + " port " + std::to_string(port) + ": " +
                             socket.errorString().toStdString());
}

DatagramListener::~DatagramListener() { socket_.reset(); }

void DatagramListener::Listen(int port) {
  Stop();
  RequirePort(port);
  auto socket = std::make_unique<QUdpSocket>();
  const QHostAddress address = ListenHostAddress();
  if (!socket->bind(address, static_cast<quint16>(port)))
    throw std::runtime_error("Cannot listen on " + address.toString().toStdString() + " port " + std::to_string(port) +
                             ": " + socket->errorString().toStdString());
  QObject::connect(socket.get(), &QUdpSocket::readyRead, [this] { ReadPending(); });
  socket_ = std::move(socket);
}

void DatagramListener::Stop() {
  // Deleted later: a command run from a variable's change may stop the listener while it reads.
  if (socket_) socket_.release()->deleteLater();
}

quint16 DatagramListener::Port() const { return socket_ ? socket_->localPort() : 0; }

void DatagramListener::ReadPending() {
  // The listener may be stopped or rebound by a command that a variable change sets off.
  QUdpSocket* socket = socket_.get();
  while (socket && socket == socket_.get() && socket->hasPendingDatagrams()) {
    const qint64 size = socket->pendingDatagramSize();
    if (size < 0 || size > static_cast<qint64>(kMaxVariableDatagram)) {
      socket->receiveDatagram(0);  // dropped unread; reading it into a small buffer would cut it short
      continue;
    }
    const QNetworkDatagram datagram = socket->receiveDatagram(size);
    const QByteArray bytes = datagram.data();
    const std::string text = platform::AnsiBytesToText(std::string_view(bytes.constData(), bytes.size()));
    try {
      for (const auto& [name, value] : ParseVariableDatagram(text)) player_.SetVariable(name, value);
    } catch (const std::exception&) {
      // A movie that cannot take the variable loses the datagram, nothing more.
    }
  }
}

}  // namespace lf::net::udp
