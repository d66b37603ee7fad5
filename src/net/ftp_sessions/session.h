#pragma once
// One FTP connection of the movie: its settings, its state, and a worker thread that owns the
// client and runs the connection's operations one after another. Commands start operations from
// the main thread and read the state at any time; the worker reports back (state, log lines,
// "finished") through the main thread's event loop.
#include <QObject>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/ftp/ftp_login.h"
#include "net/ftp_sessions/listing_parser.h"

namespace lf::net::ftp {
class FtpClient;
}

namespace lf::net::ftp_sessions {

class SessionWorker;

inline constexpr const char* kGuestPassword = "guest@";
inline constexpr int kRetries = 3;
inline constexpr int kRetryDelayMs = 15000;

struct SessionSettings {
  std::string server;
  int port = 21;
  std::string user = "anonymous", password = kGuestPassword, account;
  bool passive = false;
  bool binary = true;
  int timeoutSeconds = 20;
  std::string initialDir;
  ftp::ProxyType proxyType = ftp::ProxyType::kNone;
  std::string proxyServer;
  int proxyPort = 21;
  std::string proxyUser, proxyPassword;
  int serverType = kAutoDetect;
};

struct SessionState {
  bool connected = false;
  bool success = false;
  bool supportsResume = false;
  int error = 0;
  std::string lastReply;
  std::string currentDir;
  long long bytes = 0;
  long long timeMs = 0;
  long long resumePosition = 0;
  std::vector<ListingEntry> files, folders;
};

class FtpSession {
 public:
  using LogSink = std::function<void(const std::string& line)>;

  FtpSession();
  ~FtpSession();
  FtpSession(const FtpSession&) = delete;
  FtpSession& operator=(const FtpSession&) = delete;

  // Main thread only; each operation takes a copy when it starts.
  SessionSettings& Settings() { return settings_; }
  bool Asynchronous() const { return async_; }
  void SetAsynchronous(bool async) { async_ = async; }
  void SetKeepAlive(int seconds) { keepAliveSeconds_ = seconds; }
  int KeepAlive() const { return keepAliveSeconds_; }

  SessionState State() const;
  bool Busy() const { return busy_; }
  // Main thread: the last operation has ended and what it handed to the main thread (its log
  // lines) has arrived there.
  bool Settled() const { return !busy_ && finishesSeen_ == starts_; }
  bool Closed() const { return closed_; }
  int Aborts() const { return aborts_; }

  // Protocol lines of this connection go to `sink` on the main thread; an empty sink stops them.
  void SetLogSink(LogSink sink);

  // Each starts one operation and returns at once; false (success "false", nothing sent) when the
  // connection is busy, or, except for Login, not connected.
  bool Login();
  bool ChangeDir(const std::string& folder);
  bool MakeDir(const std::string& folder);
  bool RemoveDir(const std::string& folder);
  bool Delete(const std::string& file);
  bool Rename(const std::string& from, const std::string& to);
  bool Refresh();
  bool Get(const std::string& remote, const std::string& localPath);
  bool Put(const std::string& localPath, const std::string& remote);
  bool Raw(const std::string& line);
  // Server-to-server: `destination` receives `sourceFile` from this connection's server.
  bool TransferTo(const std::shared_ptr<FtpSession>& destination, const std::string& sourceFile,
                  const std::string& destinationFile);

  // Stops the running operation (or the log-in retries).
  void Abort();
  // Ends the connection; the worker stops, and any wait on this session ends.
  void Close();

 private:
  friend class SessionWorker;
  using Job = std::function<void(SessionWorker&)>;
  bool Start(bool needsConnection, Job job);
  void PostToMain(std::function<void()> callback);

  SessionSettings settings_;
  bool async_ = false;
  std::atomic<int> keepAliveSeconds_{30};
  std::atomic<bool> busy_{false};
  int starts_ = 0;        // main thread: operations started
  int finishesSeen_ = 0;  // main thread: their ends, as the main thread has seen them
  std::atomic<bool> closed_{false};
  std::atomic<bool> cancel_{false};
  std::atomic<bool> logging_{false};
  std::atomic<int> aborts_{0};
  mutable std::mutex mutex_;
  SessionState state_;
  LogSink logSink_;
  QThread thread_;
  std::unique_ptr<QObject> mainContext_;
  std::unique_ptr<SessionWorker> worker_;
};

}  // namespace lf::net::ftp_sessions
