#pragma once
// The control connection: commands out, replies in, each exchange waiting with the event loop
// turning. Commands holding CR, LF or NUL are refused, so no outside text can add a command.
#include <QHostAddress>
#include <memory>
#include <string>

#include "net/ftp/ftp_reply.h"

class QTcpSocket;

namespace lf::net::ftp {

inline constexpr int kDefaultTimeoutMs = 30000;

class ControlChannel {
 public:
  ControlChannel();
  ~ControlChannel();

  // Connects and reads the greeting. Throws FtpError.
  FtpReply Connect(const std::string& host, int port, int timeoutMs = kDefaultTimeoutMs);
  void Send(const std::string& command);
  FtpReply ReadReply();
  FtpReply Command(const std::string& command) {
    Send(command);
    return ReadReply();
  }
  bool Connected() const;
  void Close();
  QHostAddress LocalAddress() const;
  QHostAddress PeerAddress() const;
  void SetTimeout(int ms) { timeoutMs_ = ms; }
  int Timeout() const { return timeoutMs_; }

 private:
  bool TakeLine(std::string& line);

  std::unique_ptr<QTcpSocket> socket_;
  ReplyParser parser_;
  int timeoutMs_ = kDefaultTimeoutMs;
};

}  // namespace lf::net::ftp
