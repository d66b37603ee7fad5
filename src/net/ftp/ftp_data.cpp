/*
 * Sets up and runs one data connection beside a ControlChannel, whose WaitFor gives every wait
 * here its time-out and cancel check. The constructor negotiates the mode: passive reads a port
 * from the PASV/EPSV reply and dials the control peer, while active listens on the control's local
 * address and announces it with PORT/EPRT. After the transfer command's 1xx reply, Open waits for
 * the connection, then Receive or Send moves bytes in kChunk pieces. The destructor drops whatever
 * remains open.
 */
#include "net/ftp/ftp_data.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <regex>

#include "net/ftp/ftp_control.h"
#include "net/ftp/pump.h"

namespace lf::net::ftp {

namespace {

constexpr qint64 kChunk = 256 * 1024;

// The port of a 227 reply "Entering Passive Mode (h1,h2,h3,h4,p1,p2)" or a 229 reply "(|||port|)".
int PassivePort(const FtpReply& reply) {
  const std::string text = reply.FirstLine();
  std::smatch match;
  // A 229 reply holds the port alone: "(|||50021|)" gives 50021.
  if (reply.code == 229 && std::regex_search(text, match, std::regex(R"(\(\|\|\|(\d{1,5})\|\))"))) {
    return std::stoi(match[1]);
  }
  if (reply.code == 227 &&
      std::regex_search(text, match, std::regex(R"((\d{1,3}),(\d{1,3}),(\d{1,3}),(\d{1,3}),(\d{1,3}),(\d{1,3}))"))) {
    // Only p1 and p2 count: (192,168,1,2,19,137) gives 19*256+137 = 5001, and the connection goes
    // to the control peer anyway.
    return std::stoi(match[5]) * 256 + std::stoi(match[6]);
  }
  throw FtpError(text.empty() ? "The server refused passive mode." : text, reply.code);
}

constexpr Failure kData = Failure::kDataConnection;

void Expect(const FtpReply& reply) {
  if (!reply.Positive()) throw FtpError(reply.FirstLine(), reply.code);
}

}  // namespace

PassiveTarget ParsePassiveReply(const FtpReply& reply) {
  std::smatch match;
  const std::string text = reply.FirstLine();
  if (reply.code != 227 ||
      !std::regex_search(text, match, std::regex(R"((\d{1,3}),(\d{1,3}),(\d{1,3}),(\d{1,3}),(\d{1,3}),(\d{1,3}))"))) {
    throw FtpError(text.empty() ? "The server refused passive mode." : text, reply.code ? reply.code : 500);
  }
  int parts[6];
  for (int i = 0; i < 6; ++i) {
    parts[i] = std::stoi(match[i + 1].str());
    if (parts[i] > 255) throw FtpError("The server named no usable data port.", kData);
  }
  PassiveTarget target;
  target.host = std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]) + "." +
                std::to_string(parts[3]);
  target.port = parts[4] * 256 + parts[5];
  return target;
}

DataConnection::DataConnection(ControlChannel& control, bool passive) : control_(control) {
  // IPv4 also covers an IPv6 address that maps one; only then are PASV and PORT used.
  const bool v4 =
      control.PeerAddress().protocol() == QAbstractSocket::IPv4Protocol || control.PeerAddress().toIPv4Address() != 0;
  if (passive) {
    const int port = PassivePort(control.Command(v4 ? "PASV" : "EPSV"));
    // A 229 port may exceed 65535 and a 227 port may be 0, so both are checked.
    if (port <= 0 || port > 65535) throw FtpError("The server named no usable data port.", kData);
    socket_ = std::make_unique<QTcpSocket>();
    socket_->connectToHost(control.PeerAddress(), static_cast<quint16>(port));
    return;
  }
  listener_ = std::make_unique<QTcpServer>();
  QObject::connect(listener_.get(), &QTcpServer::newConnection, [this] { TakeIncoming(); });
  if (!listener_->listen(control.LocalAddress(), 0)) throw FtpError("Cannot listen for the data connection.", kData);
  const int port = listener_->serverPort();
  std::string command;
  if (v4) {
    const quint32 ip = control.LocalAddress().toIPv4Address();
    command = "PORT " + std::to_string(ip >> 24) + "," + std::to_string((ip >> 16) & 255) + "," +
              std::to_string((ip >> 8) & 255) + "," + std::to_string(ip & 255) + "," + std::to_string(port / 256) +
              "," + std::to_string(port % 256);
  } else {
    command = "EPRT |2|" + control.LocalAddress().toString().toStdString() + "|" + std::to_string(port) + "|";
  }
  Expect(control.Command(command));
}

DataConnection::~DataConnection() { Drop(); }

void DataConnection::Drop() {
  if (socket_) socket_->abort();
  if (listener_) listener_->close();
}

void DataConnection::TakeIncoming() {
  const QHostAddress server = control_.PeerAddress();
  while (listener_->hasPendingConnections()) {
    std::unique_ptr<QTcpSocket> incoming(listener_->nextPendingConnection());
    // nextPendingConnection parents the socket to the server; clearing that parent leaves the
    // unique_ptr as its only owner.
    incoming->setParent(nullptr);
    // Only the first connection from the control peer is kept; any other is aborted.
    if (!socket_ && incoming->peerAddress().isEqual(server, QHostAddress::TolerantConversion)) {
      socket_ = std::move(incoming);
    } else {
      incoming->abort();
    }
  }
}

void DataConnection::Open() {
  if (listener_) {
    control_.WaitFor([this] { return socket_ != nullptr; }, "The server did not open the data connection.", kData);
    // Stops listening once a connection is kept, so no more are accepted.
    listener_->close();
    return;
  }
  QTcpSocket* socket = socket_.get();
  control_.WaitFor(
      [socket] {
        return socket->state() != QAbstractSocket::ConnectingState &&
               socket->state() != QAbstractSocket::HostLookupState;
      },
      "Cannot open the data connection.", kData);
  // A short transfer (an empty listing) may be over before we look: connected, sent, closed.
  const bool alreadyDone = socket->error() == QAbstractSocket::RemoteHostClosedError || socket->bytesAvailable() > 0;
  // Passive mode accepts a socket that is connected or already finished; anything else failed to
  // connect.
  if (socket->state() != QAbstractSocket::ConnectedState && !alreadyDone) {
    throw FtpError("Cannot open the data connection.", kData);
  }
}

void DataConnection::Receive(const std::function<void(const QByteArray&)>& sink, long long limit) {
  QTcpSocket* socket = socket_.get();
  long long received = 0;
  while (true) {
    // Buffered data is drained before the state is checked, so bytes sent just before the server
    // closed are kept.
    if (socket->bytesAvailable() > 0) {
      const QByteArray piece = socket->read(kChunk);
      received += piece.size();
      // The piece that crosses the limit is not passed on: with limit 10, pieces of 8 and 4 bytes
      // throw on the second.
      if (received > limit) throw FtpError("The transfer is larger than allowed.", Failure::kProtocol);
      sink(piece);
      continue;
    }
    if (socket->state() != QAbstractSocket::ConnectedState) return;
    control_.WaitFor(
        [socket] { return socket->bytesAvailable() > 0 || socket->state() != QAbstractSocket::ConnectedState; },
        "The data connection stalled.");
  }
}

void DataConnection::Send(QFile& file, const std::function<void(long long)>& sent) {
  QTcpSocket* socket = socket_.get();
  while (!file.atEnd()) {
    const QByteArray piece = file.read(kChunk);
    if (piece.isEmpty()) throw FtpError("Cannot read the local file.", Failure::kLocalFile);
    socket->write(piece);
    // Waits until less than one chunk is still queued, which bounds the socket's buffer.
    control_.WaitFor(
        [socket] { return socket->bytesToWrite() < kChunk || socket->state() != QAbstractSocket::ConnectedState; },
        "The data connection stalled.");
    if (socket->state() != QAbstractSocket::ConnectedState) throw FtpError("The data connection broke off.", kData);
    if (sent) sent(piece.size());
  }
  // Everything must be sent before closing, since the close tells the server the file has ended.
  control_.WaitFor(
      [socket] { return socket->bytesToWrite() == 0 || socket->state() != QAbstractSocket::ConnectedState; },
      "The data connection stalled.");
  socket->disconnectFromHost();
  // The result is ignored; the final reply decides the upload.
  PumpUntil([socket] { return socket->state() == QAbstractSocket::UnconnectedState; }, control_.Timeout());
}

}  // namespace lf::net::ftp
