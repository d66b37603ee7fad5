/*
 * Owns the control socket and the ReplyParser that assembles its replies. Every wait goes through
 * WaitFor, which turns the event loop until a condition holds, timeoutMs_ passes or the cancel
 * flag is set. ReadReply takes whole lines from the socket and feeds the parser until a reply is
 * complete; Close drops the socket and any half-read reply.
 */
#include "net/ftp/ftp_control.h"

#include <QTcpSocket>

#include "net/ftp/pump.h"

namespace lf::net::ftp {

ControlChannel::ControlChannel() = default;
ControlChannel::~ControlChannel() { Close(); }

void ControlChannel::WaitFor(const std::function<bool()>& done, const std::string& message, Failure failure) {
  // A cancel wins even when `done` also became true.
  const bool ready = PumpUntil([&] { return Cancelled() || done(); }, timeoutMs_);
  if (Cancelled()) throw FtpError("The operation was aborted.", Failure::kAborted);
  if (!ready) throw FtpError(message, failure);
}

FtpReply ControlChannel::Connect(const std::string& host, int port, int timeoutMs) {
  Close();
  timeoutMs_ = timeoutMs;
  socket_ = std::make_unique<QTcpSocket>();
  socket_->connectToHost(QString::fromStdString(host), static_cast<quint16>(port));
  QTcpSocket* socket = socket_.get();
  const std::string where = host + ":" + std::to_string(port);
  try {
    // Ends once the socket is connected or has gone back to unconnected after a failure; a
    // time-out or cancel closes the socket and rethrows.
    WaitFor(
        [socket] {
          return socket->state() == QAbstractSocket::ConnectedState ||
                 socket->state() == QAbstractSocket::UnconnectedState;
        },
        "Cannot connect to " + where + ": timed out", Failure::kConnectTimeout);
  } catch (const FtpError&) {
    Close();
    throw;
  }
  if (socket->state() != QAbstractSocket::ConnectedState) {
    // The message is built before Close, which destroys the socket the text is read from.
    const FtpError error("Cannot connect to " + where + ": " + socket->errorString().toStdString(), Failure::kSocket,
                         static_cast<int>(socket->error()));
    Close();
    throw error;
  }
  return ReadReply();
}

void ControlChannel::Send(const std::string& command) {
  // The length argument keeps the NUL, where a plain literal would end.
  if (command.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
    throw FtpError("Line breaks are not allowed in an FTP command or name.", Failure::kProtocol);
  }
  if (!Connected()) throw FtpError("Not connected.", Failure::kClosed);
  if (observer_) observer_->Sent(command);
  socket_->write((command + "\r\n").c_str(), static_cast<qint64>(command.size() + 2));
}

bool ControlChannel::TakeLine(std::string& line) {
  if (!socket_->canReadLine()) {
    // A buffer past kMaxReplyLine with no line end can never form a valid line, so it fails
    // instead of growing.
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
  if (!socket_) throw FtpError("Not connected.", Failure::kClosed);
  std::string line;
  while (true) {
    while (TakeLine(line)) {
      if (parser_.Feed(line)) {
        FtpReply reply = parser_.Take();
        if (observer_) observer_->Received(reply);
        return reply;
      }
    }
    QTcpSocket* socket = socket_.get();
    // Wakes on a full line, a dropped connection or an over-long buffer, which the next TakeLine
    // rejects.
    WaitFor(
        [socket] {
          return socket->canReadLine() || socket->state() != QAbstractSocket::ConnectedState ||
                 socket->bytesAvailable() > static_cast<qint64>(kMaxReplyLine);
        },
        "The server did not answer in time.");
    if (!socket_->canReadLine() && socket_->state() != QAbstractSocket::ConnectedState) {
      throw FtpError("The server closed the connection.", Failure::kClosed);
    }
  }
}

bool ControlChannel::Connected() const { return socket_ && socket_->state() == QAbstractSocket::ConnectedState; }

void ControlChannel::Close() {
  if (socket_) socket_->abort();
  socket_.reset();
  // Discards a partial reply so the next connection starts clean.
  parser_.Take();
}

void ControlChannel::Quit() {
  if (Connected()) {
    if (observer_) observer_->Sent("QUIT");
    // QUIT is written directly, and its reply is never read.
    socket_->write("QUIT\r\n");
    socket_->flush();
    socket_->disconnectFromHost();
  }
  Close();
}

QHostAddress ControlChannel::LocalAddress() const { return socket_ ? socket_->localAddress() : QHostAddress(); }
QHostAddress ControlChannel::PeerAddress() const { return socket_ ? socket_->peerAddress() : QHostAddress(); }

}  // namespace lf::net::ftp
