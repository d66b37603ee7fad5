/*
 * Implements both halves of a connection: the main-thread FtpSession, which checks and queues
 * operations, and the SessionWorker, which runs them on the session's own thread. Each operation
 * copies the settings into a job and goes through Start, which claims busy_ and posts the job. The
 * worker's Finish writes the outcome under mutex_, clears busy_ and posts a notice to the main
 * thread. state_ is shared under mutex_, while busy_, closed_, cancel_ and keepAliveSeconds_ are
 * atomics read on both sides. Log lines and finish notices both travel through PostToMain, so the
 * main thread sees them in the order the worker sent them.
 */
#include "net/ftp_sessions/session.h"

#include <QMetaObject>
#include <limits>

#include "net/ftp/pump.h"
#include "net/ftp_sessions/ftp_errors.h"
#include "net/ftp_sessions/session_worker.h"
#include "services/qt_run_soon.h"

namespace lf::net::ftp_sessions {

namespace {

// Hides the argument of a password or account command before it is logged, so "PASS secret"
// becomes "PASS ****". rfind at position 0 is a prefix test.
std::string Masked(const std::string& command) {
  for (const char* secret : {"PASS ", "ACCT "}) {
    if (command.rfind(secret, 0) == 0) return std::string(secret) + "****";
  }
  return command;
}

}  // namespace

// ---- main thread side ----

FtpSession::FtpSession() : mainContext_(std::make_unique<QObject>()) {
  // moveToThread makes every queued call on the worker, such as Post, run on thread_ rather than
  // on the main thread.
  worker_ = std::make_unique<SessionWorker>(*this);
  worker_->moveToThread(&thread_);
  thread_.start();
}

// The order matters. Close queues QUIT and sets cancel_. Shutdown queues the job that stops
// draining and quits the thread's loop. wait joins the thread, and only then is the worker
// destroyed, so no job can run against a freed worker.
FtpSession::~FtpSession() {
  Close();
  worker_->Shutdown();
  thread_.wait();
  worker_.reset();
}

// Returns a copy taken under the lock, so the caller gets a consistent snapshot while the worker
// keeps writing.
SessionState FtpSession::State() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_;
}

void FtpSession::SetLogSink(LogSink sink) {
  // logging_ lets the worker skip posting lines altogether; the sink itself is only called on the
  // main thread.
  logging_ = static_cast<bool>(sink);
  logSink_ = std::move(sink);
}

void FtpSession::PostToMain(std::function<void()> callback) {
  // The callback may write into the movie: it runs from a timer event, not the queued call.
  QObject* main = mainContext_.get();
  // Takes two hops: the queued call runs on mainContext_'s thread, and from there RunSoon defers
  // the callback further.
  QMetaObject::invokeMethod(
      main, [main, callback = std::move(callback)]() mutable { services::RunSoon(main, std::move(callback)); },
      Qt::QueuedConnection);
}

// Refuses when closed, when a connection is needed but absent, or when busy_ is already true. The
// compare-exchange tests and claims busy_ in one step, so two concurrent starts cannot both
// succeed. A refusal sets success to false and leaves busy_ as it was.
bool FtpSession::Start(bool needsConnection, Job job) {
  bool idle = false;
  // Read before taking the lock below, because State locks mutex_ itself.
  const bool connected = State().connected;
  if (closed_ || (needsConnection && !connected) || !busy_.compare_exchange_strong(idle, true)) {
    std::lock_guard<std::mutex> lock(mutex_);
    state_.success = false;
    return false;
  }
  // Counted for Settled, which waits until finishesSeen_ catches up with it.
  ++starts_;
  worker_->Post(std::move(job));
  return true;
}

bool FtpSession::Login() {
  // The copy means edits to Settings() after this call do not reach the running job.
  const SessionSettings s = settings_;
  return Start(false, [s](SessionWorker& w) { w.Login(s); });
}

bool FtpSession::ChangeDir(const std::string& folder) {
  const SessionSettings s = settings_;
  return Start(true, [s, folder](SessionWorker& w) { w.ChangeDir(s, folder); });
}

bool FtpSession::MakeDir(const std::string& folder) {
  const SessionSettings s = settings_;
  return Start(true,
               [s, folder](SessionWorker& w) { w.Simple(s, [folder](ftp::FtpClient& c) { c.MakeDir(folder); }); });
}

bool FtpSession::RemoveDir(const std::string& folder) {
  const SessionSettings s = settings_;
  return Start(true,
               [s, folder](SessionWorker& w) { w.Simple(s, [folder](ftp::FtpClient& c) { c.RemoveDir(folder); }); });
}

bool FtpSession::Delete(const std::string& file) {
  const SessionSettings s = settings_;
  return Start(true, [s, file](SessionWorker& w) { w.Simple(s, [file](ftp::FtpClient& c) { c.Delete(file); }); });
}

bool FtpSession::Rename(const std::string& from, const std::string& to) {
  const SessionSettings s = settings_;
  return Start(true,
               [s, from, to](SessionWorker& w) { w.Simple(s, [from, to](ftp::FtpClient& c) { c.Rename(from, to); }); });
}

bool FtpSession::Refresh() {
  const SessionSettings s = settings_;
  return Start(true, [s](SessionWorker& w) { w.Refresh(s); });
}

bool FtpSession::Get(const std::string& remote, const std::string& localPath) {
  const SessionSettings s = settings_;
  return Start(true, [s, remote, localPath](SessionWorker& w) { w.Get(s, remote, localPath); });
}

bool FtpSession::Put(const std::string& localPath, const std::string& remote) {
  const SessionSettings s = settings_;
  return Start(true, [s, localPath, remote](SessionWorker& w) { w.Put(s, localPath, remote); });
}

bool FtpSession::Raw(const std::string& line) {
  // Captures no settings and never calls Prepare, so the timeout and modes left by the previous
  // operation still apply.
  return Start(true, [line](SessionWorker& w) { w.Raw(line); });
}

bool FtpSession::TransferTo(const std::shared_ptr<FtpSession>& destination, const std::string& sourceFile,
                            const std::string& destinationFile) {
  bool idle = false;
  if (!destination || destination.get() == this || destination->closed_ || !destination->State().connected ||
      !destination->busy_.compare_exchange_strong(idle, true)) {
    std::lock_guard<std::mutex> lock(mutex_);
    state_.success = false;
    return false;
  }
  // The job holds the shared_ptr, which keeps the destination alive while the worker drives it. It
  // clears the destination's busy_ itself, because the steps run there through RunAndWait never
  // call that worker's Finish.
  const bool started = Start(true, [destination, sourceFile, destinationFile, this](SessionWorker& w) {
    w.TransferTo(*destination, sourceFile, destinationFile);
    destination->busy_ = false;
    // The last reference may not go on this thread: the session's objects belong to the main one.
    PostToMain([keep = destination] {});
  });
  if (!started) destination->busy_ = false;
  return started;
}

void FtpSession::Abort() {
  // Only acts while an operation runs. cancel_ is the control connection's cancel flag and also
  // ends the log-in retry wait.
  if (!busy_) return;
  ++aborts_;
  cancel_ = true;
}

void FtpSession::Close() {
  // exchange makes only the first call act.
  if (closed_.exchange(true)) return;
  cancel_ = true;
  // Runs as an ordinary job after any current one, with default settings, so Prepare resets the
  // timeout. Its Finish clears busy_.
  worker_->Post([](SessionWorker& w) { w.Simple(SessionSettings(), [](ftp::FtpClient& c) { c.Control().Quit(); }); });
}

// ---- worker side ----

SessionWorker::SessionWorker(FtpSession& session) : session_(session) {
  // Every command and reply passes through Sent and Received, which log them and keep lastCommand_
  // and lastReply.
  client_.Control().SetObserver(this);
  // Points the control connection straight at the session's flag, so Abort on the main thread
  // takes effect without going through the queue.
  client_.Control().SetCancelFlag(&session_.cancel_);
}

SessionWorker::~SessionWorker() = default;

void SessionWorker::Post(FtpSession::Job job) {
  // Queued on this object, which lives on thread_, so queue_ is only ever touched on the worker's
  // thread.
  QMetaObject::invokeMethod(
      this,
      [this, job = std::move(job)] {
        queue_.push_back(job);
        Drain();
      },
      Qt::QueuedConnection);
}

// A job that pumps the event loop lets queued lambdas run; they push onto queue_ and call Drain,
// which returns at once, and the outer loop picks them up. This keeps jobs strictly one after
// another.
void SessionWorker::Drain() {
  if (draining_) return;  // a job is turning the event loop; it comes back here when done
  draining_ = true;
  while (!queue_.empty() && !stopping_) {
    FtpSession::Job job = std::move(queue_.front());
    queue_.pop_front();
    // Clears a previous abort so it cannot cancel this job. After Close it stays set, so the
    // pending work is still interrupted.
    if (!session_.closed_) session_.cancel_ = false;
    job(*this);
  }
  draining_ = false;
}

// error is captured by reference. That is only sound because this function does not return before
// done is set. An int-max limit leaves the wait effectively unbounded.
void SessionWorker::RunAndWait(const std::function<void(ftp::FtpClient&)>& step) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::exception_ptr error;
  Post([&, done](SessionWorker& w) {
    try {
      step(w.client_);
    } catch (...) {
      error = std::current_exception();
    }
    *done = true;
  });
  PumpUntil([done] { return done->load(); }, std::numeric_limits<int>::max());
  if (error) std::rethrow_exception(error);
}

void SessionWorker::Shutdown() {
  // Runs as a job, so it waits for the current one. stopping_ makes Drain drop anything still
  // queued. The timer is reset on its own thread, and quit lets the destructor's wait return.
  Post([](SessionWorker& w) {
    w.stopping_ = true;
    w.keepAlive_.reset();
    w.client_.Control().Close();
    QThread::currentThread()->quit();
  });
}

void SessionWorker::Sent(const std::string& command) {
  // Kept so RefusalCode can map a failure's reply code to the command that received it.
  lastCommand_ = command;
  Log(Masked(command));
}

void SessionWorker::Received(const ftp::FtpReply& reply) {
  if (!reply.lines.empty()) {
    std::lock_guard<std::mutex> lock(session_.mutex_);
    // A multi-line reply keeps only its last line, the one that carries the final status.
    session_.state_.lastReply = reply.lines.back();
  }
  for (const std::string& line : reply.lines) Log(line);
}

void SessionWorker::Log(const std::string& line) {
  if (!session_.logging_) return;
  FtpSession* session = &session_;
  session_.PostToMain([session, line] {
    // The sink is checked again here, because it may have been cleared while the line was on its
    // way.
    if (session->logSink_) session->logSink_(line);
  });
}

// Ends every operation. It records the outcome, takes connected from the control connection and
// clears resumePosition, then frees busy_. Finally it re-arms the keep-alive timer so the idle
// interval counts from now.
void SessionWorker::Finish(bool success, int error) {
  {
    std::lock_guard<std::mutex> lock(session_.mutex_);
    session_.state_.success = success;
    session_.state_.error = error;
    session_.state_.connected = client_.Control().Connected();
    session_.state_.resumePosition = 0;
  }
  session_.busy_ = false;
  // Wakes a wait on the main thread, after the log lines posted before it.
  FtpSession* session = &session_;
  session_.PostToMain([session] { ++session->finishesSeen_; });
  if (!keepAlive_) {
    // Created lazily inside a job, so the timer belongs to the worker's thread.
    keepAlive_ = std::make_unique<QTimer>();
    keepAlive_->setSingleShot(true);
    QObject::connect(keepAlive_.get(), &QTimer::timeout, [this] { KeepAlive(); });
  }
  const int seconds = session_.keepAliveSeconds_;
  // With 30 seconds the single-shot timer fires after 30000 ms. A zero interval or a dropped
  // connection stops it instead.
  if (seconds > 0 && client_.Control().Connected()) {
    keepAlive_->start(seconds * 1000);
  } else {
    keepAlive_->stop();
  }
}

void SessionWorker::KeepAlive() {
  // Checked once when the timer fires and again inside the job, because an operation may have
  // started in between.
  if (session_.busy_ || session_.closed_ || session_.keepAliveSeconds_ <= 0 || !client_.Control().Connected()) return;
  Post([](SessionWorker& w) {
    if (w.session_.busy_ || !w.client_.Control().Connected()) return;
    try {
      w.client_.Command("NOOP");
    } catch (const std::exception&) {
      // A failed NOOP drops the connection and marks it disconnected without calling Finish, so
      // success and error keep their last values. The timer is not re-armed.
      w.client_.Abort();
      std::lock_guard<std::mutex> lock(w.session_.mutex_);
      w.session_.state_.connected = false;
      return;
    }
    if (w.session_.keepAliveSeconds_ > 0) w.keepAlive_->start(w.session_.keepAliveSeconds_ * 1000);
  });
}

void SessionWorker::Prepare(const SessionSettings& settings) {
  // The timeout is capped at one day, 86,400,000 ms, and zero or negative also means one day. For
  // example, 20 s gives 20000 ms. The 1000LL keeps a large seconds value from overflowing int.
  constexpr int kDay = 24 * 3600 * 1000;
  client_.Control().SetTimeout(settings.timeoutSeconds > 0 ? std::min(settings.timeoutSeconds * 1000LL, 1LL * kDay)
                                                           : kDay);
  client_.SetPassive(settings.passive);
  client_.SetTransferType(settings.binary ? 'I' : 'A');
}

// Turns the body's outcome into a code: kFtpNone on success, a Failed's own code, an FtpError
// mapped through FailureCode and RefusalCode, or kFtpInternalError for anything else.
int SessionWorker::Try(const std::function<void()>& body) {
  try {
    body();
    return kFtpNone;
  } catch (const Failed& failed) {
    // A local write failure aborts the transfer, so the server stops sending and the reply stream
    // stays in step.
    if (failed.code == kFtpFileWrite) client_.AbortTransfer();
    return failed.code;
  } catch (const ftp::FtpError& error) {
    // A transfer that broke off may still owe its final reply: ABOR brings the replies back in step.
    if (error.Kind() == ftp::Failure::kAborted || error.Kind() == ftp::Failure::kTimeout ||
        error.Kind() == ftp::Failure::kDataConnection) {
      client_.AbortTransfer();
    }
    // After a protocol error the connection is dropped rather than reused.
    if (error.Kind() == ftp::Failure::kProtocol) client_.Abort();  // the reply stream can no longer be trusted
    return FailureCode(error, RefusalCode(lastCommand_, error.Code()));
  } catch (const std::exception&) {
    return kFtpInternalError;
  }
}

void SessionWorker::Login(const SessionSettings& settings) {
  Prepare(settings);
  if (settings.server.empty()) {
    Finish(false, kFtpNoServer);
    return;
  }
  int error = kFtpNone;
  // Makes up to kRetries + 1 = 4 attempts, waiting kRetryDelayMs between them. The wait breaks out
  // when the pump returns true for cancel_. Timeouts, connection errors and 4xx replies are
  // retried; the error of the last attempt is the one reported.
  for (int attempt = 0; attempt <= kRetries; ++attempt) {
    if (attempt > 0) {
      Log("Retrying in " + std::to_string(kRetryDelayMs / 1000) + " seconds");
      if (PumpUntil([this] { return session_.cancel_.load(); }, kRetryDelayMs)) break;
    }
    try {
      Attempt(settings);
      Finish(true, kFtpNone);
      return;
    } catch (const ftp::FtpError& failure) {
      client_.Abort();
      error = FailureCode(failure, RefusalCode(lastCommand_, failure.Code()));
      // A refused log-in is not retried: trying a wrong password again only locks accounts.
      if (failure.Kind() == ftp::Failure::kAborted || (failure.Kind() == ftp::Failure::kReply && failure.Code() >= 500))
        break;
    } catch (const std::exception&) {
      client_.Abort();
      error = kFtpInternalError;
      break;
    }
  }
  Finish(false, error);
}

void SessionWorker::Attempt(const SessionSettings& s) {
  // The proxy is used only when both a proxy type and a proxy server are set. The plan still
  // carries the real host and port, so the log-in can name them through the proxy.
  const bool viaProxy = s.proxyType != ftp::ProxyType::kNone && !s.proxyServer.empty();
  const ftp::Endpoint endpoint = viaProxy ? ftp::Endpoint{s.proxyServer, s.proxyPort} : ftp::Endpoint{s.server, s.port};
  Log("Connecting to " + endpoint.host + ":" + std::to_string(endpoint.port));
  client_.Greet(endpoint, client_.Control().Timeout());
  net::ftp::LoginPlan plan;
  plan.proxy = viaProxy ? s.proxyType : ftp::ProxyType::kNone;
  plan.host = s.server;
  plan.port = s.port;
  plan.user = s.user;
  plan.password = s.password;
  plan.account = s.account;
  plan.proxyUser = s.proxyUser;
  plan.proxyPassword = s.proxyPassword;
  client_.Login(plan);
  // Servers refuse restarts in ASCII type, so the probe is made in binary type.
  bool resume = false;
  try {
    client_.SetType('I');
    // Only a 350 reply to REST 0 counts as resume support.
    resume = client_.Command("REST 0").code == 350;
  } catch (const ftp::FtpError& refused) {
    // A refusal reply just leaves resume false. Any other failure propagates, so Login treats it
    // as a failed attempt.
    if (refused.Kind() != ftp::Failure::kReply) throw;
  }
  std::string folder = client_.CurrentDir();
  if (!s.initialDir.empty()) {
    client_.ChangeDir(s.initialDir);
    folder = client_.CurrentDir();
  }
  // Written only after the whole log-in succeeds, so a failed attempt leaves the previous
  // currentDir in place.
  std::lock_guard<std::mutex> lock(session_.mutex_);
  session_.state_.supportsResume = resume;
  session_.state_.currentDir = folder;
}

}  // namespace lf::net::ftp_sessions
