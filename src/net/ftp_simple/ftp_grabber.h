#pragma once
// "ftpget": one download at a time from an "ftp://host/path" address into a local file, in the
// background. The status variable receives the running byte count, then "Done." once the file is
// in place, or the error text (the server's own reply where there is one).
#include <memory>
#include <string>

#include "net/download_file.h"
#include "net/progress_writer.h"
#include "net/transfer.h"
#include "services/event_loop.h"
#include "services/player_control.h"

namespace lf::net::ftp_simple {

class FtpGrabber {
 public:
  FtpGrabber(net::TransferDriver& driver, services::EventLoop& loop, services::PlayerControl& player);
  ~FtpGrabber();

  void SetStatusName(std::string name) { statusName_ = std::move(name); }
  // Ignored while a download runs. `path` is native.
  void Start(const std::string& address, const std::string& path, const std::string& user, const std::string& password);
  bool Busy() const { return transfer_ != 0; }

 private:
  void OnDone(const net::TransferResult& result);

  net::TransferDriver& driver_;
  std::string statusName_;
  ProgressWriter writer_;
  std::unique_ptr<DownloadFile> file_;
  net::TransferId transfer_ = 0;
  long long received_ = 0;
};

// "ftp://host/path" with any case of the scheme, or "host/path": the address with its scheme.
std::string FtpAddress(const std::string& address);

}  // namespace lf::net::ftp_simple
