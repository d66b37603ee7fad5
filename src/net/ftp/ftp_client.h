#pragma once
// A small FTP client (RFC 959) on the control channel and data connections: log-in, folders,
// files, sizes, listings and transfers, with the raw reply of every step at hand. Every step
// waits with the event loop turning and throws FtpError when the server refuses it.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "net/ftp/ftp_control.h"
#include "net/ftp/ftp_login.h"

class QFile;

namespace lf::net::ftp {

inline constexpr long long kMaxListing = 16ll << 20;

struct Endpoint {
  std::string host;
  int port = 21;
};

// "host", "host:port", "[v6]:port".
Endpoint ParseEndpoint(const std::string& text);

class FtpClient {
 public:
  void SetPassive(bool passive) { passive_ = passive; }
  bool Passive() const { return passive_; }

  void Connect(const Endpoint& endpoint, const std::string& user, const std::string& password);
  // Connects and reads the greeting (which must be 2xx).
  void Greet(const Endpoint& endpoint, int timeoutMs);
  void Login(const LoginPlan& plan);
  void ChangeDir(const std::string& folder);
  void MakeDir(const std::string& folder);
  void RemoveDir(const std::string& folder);
  void Delete(const std::string& file);
  void Rename(const std::string& from, const std::string& to);
  // The folder PWD names, or "" when the reply holds none.
  std::string CurrentDir();
  // The SIZE reply: the size for 213, nullopt for any other reply.
  std::optional<long long> Size(const std::string& file);
  // `localPath` is native.
  void Store(const std::string& localPath, const std::string& remoteName);
  // Uploads `file` from where it stands; `sent` hears each piece's size.
  void Store(QFile& file, const std::string& remoteName, const std::function<void(long long)>& sent);
  // Downloads from `offset` (REST first when non-zero) into `sink`.
  void Retrieve(const std::string& remoteName, long long offset, const std::function<void(const QByteArray&)>& sink);
  // The lines of LIST (detailed) or NLST with `mask` as its argument.
  std::vector<std::string> List(const std::string& mask, bool detailed);
  // TYPE, sent only when it differs from the type last sent on this connection.
  void SetType(char type);
  // Binary ('I') or ASCII ('A') for the transfers; binary unless set.
  void SetTransferType(char type) { transferType_ = type; }
  // One raw command and its reply, whatever the reply is.
  FtpReply Command(const std::string& command);
  // ABOR after a cancelled transfer: reads what the server answers, briefly, and never throws.
  void AbortTransfer();
  // QUIT, then closes; never throws.
  void Quit();
  // Closes at once.
  void Abort() { control_.Close(); }
  const FtpReply& LastReply() const { return last_; }
  ControlChannel& Control() { return control_; }

 private:
  FtpReply Expect(const std::string& command);

  ControlChannel control_;
  FtpReply last_;
  bool passive_ = false;
  char lastType_ = 0;
  char transferType_ = 'I';
};

// Lines of a listing: split at LF (a CR before it dropped); a final line end adds no line.
std::vector<std::string> SplitListing(const std::string& text);

}  // namespace lf::net::ftp
