#include "net/ftp/ftp_control.h"

#include <QTcpSocket>

#include "net/ftp/pump.h"

namespace lf::net::ftp {

ControlChannel::ControlChannel() = default;
ControlChannel::~ControlChannel() { Close(); }

FtpReply ControlChannel::Connect(const std::string& host, int port, int timeoutMs) {
  Close();
  timeoutMs_ = timeoutMs;
  socket_ = std::make_unique<QTcpSocket>();
  socket_->connectToHost(QString::fromStdString(host), static_cast<quint16>(port));
  QTcpSocket* socket = socket_.get();
  const bool settled = PumpUntil(
      [socket] {
        return socket->state() == QAbstractSocket::ConnectedState ||
               socket->state() == QAbstractSocket::UnconnectedState;
      },
      timeoutMs_);
  if (!settled || socket->state() != QAbstractSocket::ConnectedState) {
    const std::string why = settled ? socket->errorString().toStdString() : "timed out";
    Close();
    throw FtpError("Cannot connect to " + host + ":" + std::to_string(port) + ": " + why);
  }
  return ReadReply();
}

void ControlChannel::Send(const std::string& command) {
  if (command.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
    throw FtpError("Line breaks are not allowed in an FTP command or name.");
  }
  if (!Connected()) throw FtpError("Not connected.");
  socket_->write((command + "\r\n").c_str(), static_cast<qint64>(command.size() + 2));
}

bool ControlChannel::TakeLine(std::string& line) {
  if (!socket_->canReadLine()) {
    if (socket_->bytesAvailable() > static_cast<qint64>(kMaxReplyLine)) {
      throw FtpError("The server's reply line is too long.");
    }
    return false;
  }
  QByteArray bytes = socket_->readLine(kMaxReplyLine + 2);
  while (bytes.endsWith('\n') || bytes.endsWith('\r')) bytes.chop(1);
  line = bytes.toStdString();
  return true;
}

FtpReply ControlChannel::ReadReply() {
  if (!socket_) throw FtpError("Not connected.");
  std::string line;
  while (true) {
    while (TakeLine(line)) {
      if (parser_.Feed(line)) return parser_.Take();
    }
    QTcpSocket* socket = socket_.get();
    const bool ready = PumpUntil(
        [socket] { return socket->canReadLine() || socket->state() != QAbstractSocket::ConnectedState ||
                          socket->bytesAvailable() > static_cast<qint64>(kMaxReplyLine); },
        timeoutMs_);
    if (!ready) throw FtpError("The server did not answer in time.");
    if (!socket_->canReadLine() && socket_->state() != QAbstractSocket::ConnectedState) {
      throw FtpError("The server closed the connection.");
    }
  }
}

bool ControlChannel::Connected() const { return socket_ && socket_->state() == QAbstractSocket::ConnectedState; }

void ControlChannel::Close() {
  if (socket_) socket_->abort();
  socket_.reset();
  parser_.Take();
}

QHostAddress ControlChannel::LocalAddress() const { return socket_ ? socket_->localAddress() : QHostAddress(); }
QHostAddress ControlChannel::PeerAddress() const { return socket_ ? socket_->peerAddress() : QHostAddress(); }

}  // namespace lf::net::ftp
