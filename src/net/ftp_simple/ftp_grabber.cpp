/*
 * Runs one background FTP download at a time and writes its progress into a movie variable. Start
 * builds a transfer request, opens the local file and hands both to the driver. The driver's data
 * callback writes each chunk and reports the running byte count. OnDone then commits or discards
 * the file and posts the final status. The file_ and transfer_ members are set in Start and
 * cleared in OnDone, and Busy() depends on transfer_.
 */
#include "net/ftp_simple/ftp_grabber.h"

#include <strings.h>

#include "net/ftp/ftp_reply.h"

namespace lf::net::ftp_simple {

std::string FtpAddress(const std::string& address) {
  if (address.size() >= 6 && ::strncasecmp(address.c_str(), "ftp://", 6) == 0) return "ftp://" + address.substr(6);
  return "ftp://" + address;
}

FtpGrabber::FtpGrabber(net::TransferDriver& driver, services::EventLoop& loop, services::PlayerControl& player)
    : driver_(driver), writer_(loop, [this, &player](const ProgressWriter::Report& report) {
        // statusName_ is read each time a report is written, so calling SetStatusName while a
        // download runs redirects its remaining reports.
        player.SetVariable(statusName_, report.front());
      }) {}

FtpGrabber::~FtpGrabber() {
  if (transfer_) driver_.Cancel(transfer_);
}

void FtpGrabber::Start(const std::string& address, const std::string& path, const std::string& user,
                       const std::string& password) {
  if (Busy()) return;
  try {
    // If the file or the driver throws, the catch below drops the file and writes the exception
    // text into the status variable, and no transfer is recorded.
    file_ = DownloadFile::Create(path);
    net::TransferRequest request;
    request.scheme = net::Scheme::kFtp;
    request.url = FtpAddress(address);
    request.user = user;
    request.password = password;
    received_ = 0;
    net::TransferCallbacks callbacks;
    callbacks.onData = [this](std::string_view data) {
      // A failed local write returns false to the driver and leaves the byte count unchanged.
      if (!file_->Write(data)) return false;
      received_ += static_cast<long long>(data.size());
      writer_.Offer({std::to_string(received_)});
      return true;
    };
    callbacks.onDone = [this](const net::TransferResult& result) { OnDone(result); };
    transfer_ = driver_.Start(request, std::move(callbacks));
  } catch (const std::exception& e) {
    file_.reset();
    writer_.Commit({e.what()});
  }
}

void FtpGrabber::OnDone(const net::TransferResult& result) {
  transfer_ = 0;
  // The file is moved out so that file_ is empty before the next Start.
  std::unique_ptr<DownloadFile> file = std::move(file_);
  if (result.ok && file->Commit()) {
    writer_.Commit({"Done."});
  } else {
    file->Discard();
    // The server's refusal says most; without one (no connection) the library's text.
    const bool refused = net::ftp::ReplyCode(result.lastReply) >= 400;
    writer_.Commit({refused ? result.lastReply : result.error.empty() ? "Cannot write the local file." : result.error});
  }
  // Flush runs after every outcome, so the final status is pushed out whether the download
  // succeeded or failed.
  writer_.Flush();
}

}  // namespace lf::net::ftp_simple
