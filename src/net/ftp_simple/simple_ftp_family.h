#pragma once
// The simple FTP commands: "ftpget" downloads in the background; every other command connects,
// logs in, changes to a folder, does one thing and disconnects, showing its own failure message
// in a box when any step fails. Data connections are active until "ftpsetpassive".
#include <functional>
#include <string>

#include "net/ftp/ftp_client.h"
#include "net/ftp_simple/ftp_grabber.h"
#include "services/services.h"

namespace lf::bridge {
class CommandContext;
class CommandTable;
}  // namespace lf::bridge

namespace lf::net::ftp_simple {

class SimpleFtpFamily {
 public:
  SimpleFtpFamily(services::Services& services, services::PlayerControl& player, net::TransferDriver& driver);

  void RegisterCommands(bridge::CommandTable& table);
  bool Passive() const { return client_.Passive(); }

 private:
  struct Session {
    std::string host, user, password, folder;
  };
  static Session ReadSession(bridge::CommandContext& ctx);
  // Runs `operation` between log-in and QUIT; false (after the box) when a step failed.
  bool OneShot(bridge::CommandContext& ctx, const Session& session, const std::string& failure,
               const std::function<void(net::ftp::FtpClient&)>& operation);
  void FtpGet(bridge::CommandContext& ctx);
  void FileSize(bridge::CommandContext& ctx);
  void FileList(bridge::CommandContext& ctx);

  ftp::FtpClient client_;
  FtpGrabber grabber_;
};

}  // namespace lf::net::ftp_simple
