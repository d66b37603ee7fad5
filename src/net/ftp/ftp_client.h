#pragma once
// A small FTP client (RFC 959) on the control channel and data connections: log-in, folders,
// files, sizes and listings, with the raw reply of every step at hand. Every step waits with the
// event loop turning and throws FtpError when the server refuses it.
#include <optional>
#include <string>
#include <vector>

#include "net/ftp/ftp_control.h"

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
  void ChangeDir(const std::string& folder);
  void MakeDir(const std::string& folder);
  void RemoveDir(const std::string& folder);
  void Delete(const std::string& file);
  void Rename(const std::string& from, const std::string& to);
  // The SIZE reply: the size for 213, nullopt for any other reply.
  std::optional<long long> Size(const std::string& file);
  // `localPath` is native.
  void Store(const std::string& localPath, const std::string& remoteName);
  // The lines of LIST (detailed) or NLST with `mask` as its argument.
  std::vector<std::string> List(const std::string& mask, bool detailed);
  void SetType(char type);
  // QUIT, then closes; never throws.
  void Quit();
  // Closes at once.
  void Abort() { control_.Close(); }
  const FtpReply& LastReply() const { return last_; }

 private:
  FtpReply Command(const std::string& command);
  FtpReply Expect(const std::string& command);

  ControlChannel control_;
  FtpReply last_;
  bool passive_ = false;
};

// Lines of a listing: split at LF (a CR before it dropped); a final line end adds no line.
std::vector<std::string> SplitListing(const std::string& text);

}  // namespace lf::net::ftp
