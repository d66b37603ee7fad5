#pragma once
// One data connection (RFC 959 section 3.2): passive (PASV/EPSV, we dial the server) or active
// (PORT/EPRT, the server dials us). A passive connection goes to the control connection's peer
// whatever address the server names, and an active one takes only the server's own address.
#include <QByteArray>
#include <functional>
#include <memory>
#include <string>

#include "net/ftp/ftp_reply.h"

class QFile;
class QTcpServer;
class QTcpSocket;

namespace lf::net::ftp {

class ControlChannel;

// Host and port of a 227 reply "Entering Passive Mode (h1,h2,h3,h4,p1,p2)"; for handing one
// server's data port to another. Throws FtpError when the reply names none.
struct PassiveTarget {
  std::string host;
  int port = 0;
};
PassiveTarget ParsePassiveReply(const FtpReply& reply);

class DataConnection {
 public:
  // Sets up the connection before the transfer command. Throws FtpError.
  DataConnection(ControlChannel& control, bool passive);
  ~DataConnection();

  // After the transfer command's preliminary reply: waits for the connection to be there.
  void Open();
  // Receives until the server closes; `sink` takes each piece. More than `limit` bytes fails.
  void Receive(const std::function<void(const QByteArray&)>& sink, long long limit);
  // Sends the whole of `file` from where it stands, then closes; `sent` hears each piece's size.
  void Send(QFile& file, const std::function<void(long long)>& sent = {});
  // Drops the connection at once.
  void Drop();

 private:
  // Takes the first incoming connection from the server's address, as soon as it is accepted:
  // later the peer's address may already be gone (an empty listing closes at once).
  void TakeIncoming();

  ControlChannel& control_;
  std::unique_ptr<QTcpServer> listener_;
  std::unique_ptr<QTcpSocket> socket_;
};

}  // namespace lf::net::ftp
