#pragma once
// The worker side of an FtpSession: lives on the session's thread, owns the client, runs jobs
// strictly one after another (a job that turns the event loop never lets another job in), and
// sends NOOP when the connection has been idle for the keep-alive interval.
#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "net/ftp/ftp_client.h"
#include "net/ftp_sessions/session.h"

namespace lf::net::ftp_sessions {

// Thrown inside a job to end it with a code of its own.
struct Failed {
  int code;
};

class SessionWorker : public QObject, public ftp::ControlObserver {
 public:
  explicit SessionWorker(FtpSession& session);
  ~SessionWorker() override;

  // From any thread: queues `job` to run on the worker's thread.
  void Post(FtpSession::Job job);
  // From another thread: runs `step` on this worker's thread (after what is queued) and waits for
  // it, turning the calling thread's event loop; rethrows what it threw.
  void RunAndWait(const std::function<void(ftp::FtpClient&)>& step);
  // Ends the connection and the thread, after the job that runs.
  void Shutdown();

  void Sent(const std::string& command) override;
  void Received(const ftp::FtpReply& reply) override;

  // Jobs.
  void Login(const SessionSettings& settings);
  void Simple(const SessionSettings& settings, const std::function<void(ftp::FtpClient&)>& body);
  void ChangeDir(const SessionSettings& settings, const std::string& folder);
  void Refresh(const SessionSettings& settings);
  void Get(const SessionSettings& settings, const std::string& remote, const std::string& localPath);
  void Put(const SessionSettings& settings, const std::string& localPath, const std::string& remote);
  void Raw(const std::string& line);
  void TransferTo(FtpSession& destination, const std::string& sourceFile, const std::string& destinationFile);

 private:
  void Drain();
  void Prepare(const SessionSettings& settings);
  void Attempt(const SessionSettings& settings);
  // Runs `body`; the error code of its failure, or 0.
  int Try(const std::function<void()>& body);
  // Runs `body`, then records success or the failure's code and ends the operation.
  void Run(const std::function<void()>& body) {
    const int error = Try(body);
    Finish(error == 0, error);
  }
  void Finish(bool success, int error);
  void Log(const std::string& line);
  void KeepAlive();
  void SetProgress(long long bytes, long long resumePosition);
  void AddBytes(long long bytes);
  void SetTime(long long ms);

  FtpSession& session_;
  ftp::FtpClient client_;
  std::deque<FtpSession::Job> queue_;
  bool draining_ = false;
  bool stopping_ = false;
  std::string lastCommand_;
  std::unique_ptr<QTimer> keepAlive_;
};

}  // namespace lf::net::ftp_sessions
