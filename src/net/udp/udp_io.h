#pragma once
// Reading every pending datagram of a socket, whole (QUdpSocket would cut one longer than the
// buffer it is given).
#include <QByteArray>
#include <QHostAddress>
#include <QUdpSocket>
#include <QVariant>
#include <string_view>

namespace lf::net::udp {

// Calls handle(bytes, sender, senderPort) for each pending datagram. Stops when `handle` returns
// false (it may have closed the socket).
template <typename Handler>
void ForEachDatagram(QUdpSocket& socket, Handler&& handle) {
  // Larger than any datagram can be, so that none is cut short without asking its size first.
  static QByteArray buffer(65536, Qt::Uninitialized);
  while (socket.hasPendingDatagrams()) {
    QHostAddress sender;
    quint16 senderPort = 0;
    const qint64 read = socket.readDatagram(buffer.data(), buffer.size(), &sender, &senderPort);
    if (read < 0) break;
    if (!handle(std::string_view(buffer.constData(), static_cast<size_t>(read)), sender, senderPort)) return;
  }
}

// Sets the socket's receive buffer when `bytes` is positive.
inline void ApplyReceiveBuffer(QUdpSocket& socket, int bytes) {
  if (bytes > 0) socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, QVariant(bytes));
}

}  // namespace lf::net::udp
