#pragma once
// The control connection: commands out, replies in, each exchange waiting with the event loop
// turning. Commands holding CR, LF or NUL are refused, so no outside text can add a command.
// An observer sees every command sent and every reply received; a cancel flag, set from any
// thread, ends the current wait with Failure::kAborted.
#include <QHostAddress>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "net/ftp/ftp_reply.h"

class QTcpSocket;

namespace lf::net::ftp {

inline constexpr int kDefaultTimeoutMs = 30000;

class ControlObserver {
 public:
  virtual ~ControlObserver() = default;
  virtual void Sent(const std::string& command) = 0;
  virtual void Received(const FtpReply& reply) = 0;
};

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
  // Sends QUIT without waiting for its reply, then closes.
  void Quit();
  QHostAddress LocalAddress() const;
  QHostAddress PeerAddress() const;
  void SetTimeout(int ms) { timeoutMs_ = ms; }
  int Timeout() const { return timeoutMs_; }

  void SetObserver(ControlObserver* observer) { observer_ = observer; }
  void SetCancelFlag(const std::atomic<bool>* cancel) { cancel_ = cancel; }
  const std::atomic<bool>* CancelFlag() const { return cancel_; }
  bool Cancelled() const { return cancel_ && cancel_->load(); }
  // Turns the event loop until `done`; throws kAborted when cancelled and `failure` (with
  // `message`) after the time-out.
  void WaitFor(const std::function<bool()>& done, const std::string& message, Failure failure = Failure::kTimeout);

 private:
  bool TakeLine(std::string& line);

  std::unique_ptr<QTcpSocket> socket_;
  ReplyParser parser_;
  int timeoutMs_ = kDefaultTimeoutMs;
  ControlObserver* observer_ = nullptr;
  const std::atomic<bool>* cancel_ = nullptr;
};

}  // namespace lf::net::ftp
