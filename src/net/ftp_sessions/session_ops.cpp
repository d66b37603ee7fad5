// The operations a connection runs on its worker thread.
#include <QElapsedTimer>
#include <QFile>

#include "net/ftp/ftp_data.h"
#include "net/ftp_sessions/ftp_errors.h"
#include "net/ftp_sessions/session_worker.h"

namespace lf::net::ftp_sessions {

namespace {

std::string PortCommand(const ftp::PassiveTarget& target) {
  std::string command =
      "PORT " + target.host + "," + std::to_string(target.port / 256) + "," + std::to_string(target.port % 256);
  for (char& c : command) {
    if (c == '.') c = ',';
  }
  return command;
}

}  // namespace

// These progress setters write under mutex_, so State() on the main thread copies a consistent set
// of values.
void SessionWorker::SetProgress(long long bytes, long long resumePosition) {
  std::lock_guard<std::mutex> lock(session_.mutex_);
  session_.state_.bytes = bytes;
  session_.state_.resumePosition = resumePosition;
}

void SessionWorker::AddBytes(long long bytes) {
  std::lock_guard<std::mutex> lock(session_.mutex_);
  session_.state_.bytes += bytes;
}

void SessionWorker::SetTime(long long ms) {
  std::lock_guard<std::mutex> lock(session_.mutex_);
  session_.state_.timeMs = ms;
}

void SessionWorker::Simple(const SessionSettings& settings, const std::function<void(ftp::FtpClient&)>& body) {
  Prepare(settings);
  Run([&] { body(client_); });
}

void SessionWorker::ChangeDir(const SessionSettings& settings, const std::string& folder) {
  Prepare(settings);
  Run([&] {
    client_.ChangeDir(folder);
    const std::string current = client_.CurrentDir();
    std::lock_guard<std::mutex> lock(session_.mutex_);
    session_.state_.currentDir = current;
  });
}

void SessionWorker::Refresh(const SessionSettings& settings) {
  Prepare(settings);
  Run([&] {
    SetProgress(0, 0);
    const std::vector<std::string> lines = client_.List("", true);
    long long bytes = 0;
    std::vector<ListingEntry> files, folders;
    for (const std::string& line : lines) {
      // Each line counts its length plus 2 for the CRLF, so a 50-character line adds 52. Lines
      // that parse to no entry still count.
      bytes += static_cast<long long>(line.size()) + 2;
      std::optional<ListingEntry> entry = ParseListingLine(line, settings.serverType);
      if (!entry) continue;
      if (!entry->folder) {
        files.push_back(std::move(*entry));
      } else if (entry->name != "." && entry->name != "..") {
        folders.push_back(std::move(*entry));
      }
    }
    std::lock_guard<std::mutex> lock(session_.mutex_);
    // The lists are replaced only when the listing succeeded; a failure throws before this point
    // and the previous lists stay.
    session_.state_.files = std::move(files);
    session_.state_.folders = std::move(folders);
    session_.state_.bytes = bytes;
  });
}

void SessionWorker::Get(const SessionSettings& settings, const std::string& remote, const std::string& localPath) {
  Prepare(settings);
  if (remote.empty()) return Finish(false, kFtpFileNotFound);
  if (localPath.empty()) return Finish(false, kFtpFileOpen);
  QFile file(QString::fromStdString(localPath));
  // An existing local file is appended to, and the transfer resumes at its current size.
  const bool resume = file.exists();
  if (!file.open(resume ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::WriteOnly)) {
    return Finish(false, kFtpFileOpen);
  }
  const long long offset = resume ? file.size() : 0;
  QElapsedTimer clock;
  clock.start();
  const int error = Try([&] {
    SetProgress(0, 0);
    // The size check is made only in binary mode. With 1000 local bytes, a remote size of 1000
    // transfers nothing and succeeds. A remote size of 800 fails the resume. A remote size of
    // 1500, or an unknown one, retrieves from offset 1000.
    if (offset > 0 && settings.binary) {
      // Resuming onto a file that is already whole (or larger) would only damage it.
      const std::optional<long long> size = client_.Size(remote);
      if (size && *size == offset) return;
      if (size && *size < offset) throw Failed{kFtpTransferResumeFailed};
    }
    SetProgress(0, offset);
    client_.Retrieve(remote, offset, [&](const QByteArray& piece) {
      if (file.write(piece) != piece.size()) throw Failed{kFtpFileWrite};
      AddBytes(piece.size());
    });
  });
  SetTime(clock.elapsed());
  file.close();
  // A new file left empty by a failure is deleted. A file that was being appended to is always
  // kept.
  if (!resume && error != kFtpNone && file.size() == 0) file.remove();
  Finish(error == kFtpNone, error);
}

void SessionWorker::Put(const SessionSettings& settings, const std::string& localPath, const std::string& remote) {
  Prepare(settings);
  QFile file(QString::fromStdString(localPath));
  // Fails with kFtpFileOpen before anything is sent if the local file cannot be read.
  if (localPath.empty() || !file.open(QIODevice::ReadOnly)) return Finish(false, kFtpFileOpen);
  QElapsedTimer clock;
  clock.start();
  const int error = Try([&] {
    SetProgress(0, 0);
    client_.Store(file, remote, [this](long long sent) { AddBytes(sent); });
  });
  SetTime(clock.elapsed());
  Finish(error == kFtpNone, error);
}

void SessionWorker::Raw(const std::string& line) {
  Run([&] {
    const ftp::FtpReply reply = client_.Command(line);
    // Any reply of 400 or above ends the operation with the code RefusalCode maps it to.
    if (reply.code >= 400) throw Failed{RefusalCode(line, reply.code)};
  });
}

// The destination's server listens (PASV) and the source's server connects to it (PORT), so the
// file goes from server to server; this is the one place where a PASV reply's address is used.
void SessionWorker::TransferTo(FtpSession& destination, const std::string& sourceFile,
                               const std::string& destinationFile) {
  // TransferTo never calls Prepare, so both connections keep the timeouts and modes of their
  // previous operations.
  SessionWorker& other = *destination.worker_;
  QElapsedTimer clock;
  clock.start();
  bool storing = false;
  const int error = Try([&] {
    SetProgress(0, 0);
    // SIZE is only used for the final byte count, which is 0 when the server does not report a
    // size.
    const std::optional<long long> size = client_.Size(sourceFile);
    client_.SetType('I');
    net::ftp::PassiveTarget target;
    // Runs on the destination's own thread while this thread pumps its loop. The client is only
    // driven from its worker.
    other.RunAndWait([&](ftp::FtpClient& d) {
      d.SetType('I');
      target = net::ftp::ParsePassiveReply(d.Command("PASV"));
      // Sent without awaiting a reply, because the destination only answers STOR once the source's
      // server connects.
      d.Control().Send("STOR " + destinationFile);
    });
    storing = true;
    const ftp::FtpReply port = client_.Command(PortCommand(target));
    if (!port.Positive()) throw Failed{kFtpTransferPort};
    const ftp::FtpReply start = client_.Command("RETR " + sourceFile);
    if (!start.Preliminary()) throw Failed{kFtpTransferGet};
    other.RunAndWait([&](ftp::FtpClient& d) {
      net::ftp::FtpReply reply = d.Control().ReadReply();
      // Reads the preliminary reply first, then the final one.
      if (reply.Preliminary()) reply = d.Control().ReadReply();
      if (!reply.Positive()) throw Failed{kFtpTransferPut};
    });
    storing = false;
    const ftp::FtpReply end = client_.Control().ReadReply();
    // The source's own final reply comes last, after the destination has confirmed the store.
    if (!end.Positive()) throw Failed{kFtpTransferGet};
    SetProgress(size.value_or(0), 0);
  });
  if (storing) other.RunAndWait([](ftp::FtpClient& d) { d.AbortTransfer(); });
  SetTime(clock.elapsed());
  Finish(error == kFtpNone, error);
}

}  // namespace lf::net::ftp_sessions
