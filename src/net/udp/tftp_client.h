#pragma once
// The TFTP client: one upload or download at a time, on the main thread's event loop. A transfer
// blocks its caller in a local event loop, so timers, input and other movie commands go on.
#include <functional>
#include <memory>
#include <string>

namespace lf::net::udp {

struct ClientSettings {
  int timeoutMs = 4000;  // with no answer for this long, the transfer fails
  int blockSize = 512;   // asked of the server; other than 512 it is sent as the blksize option
  bool netascii = false;
  int receiveBuffer = 0;  // socket receive buffer in bytes; 0 leaves the system's
};

// Size and progress of the current or last transfer, as the movie reads them.
struct TransferCounts {
  long long size = 0;
  long long progress = 0;
};

class ClientTransfer;

class Client {
 public:
  Client();
  ~Client();

  ClientSettings& Settings() { return settings_; }
  const TransferCounts& Counts() const { return counts_; }

  // Each throws std::runtime_error when the transfer fails: the server answers with an error,
  // does not answer within the time-out, the local file cannot be read or written, or Abort ends
  // it. A failed download leaves the local file as it was.
  void Put(const std::string& host, int port, const std::string& localFile, const std::string& remoteName);
  void Get(const std::string& host, int port, const std::string& remoteName, const std::string& localFile);

  // Ends the running transfer, if any, with an error.
  void Abort();

 private:
  void Run(ClientTransfer& transfer);

  ClientSettings settings_;
  TransferCounts counts_;
  ClientTransfer* running_ = nullptr;
};

}  // namespace lf::net::udp
