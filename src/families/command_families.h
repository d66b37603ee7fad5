#pragma once
// The command families and their wiring. CommandFamilies owns one object per family that keeps
// state; BridgeWiring builds the command table, the families and the bridge in one place, for
// the player's main window and for the headless console alike.
#include <QMetaObject>
#include <memory>

#include "activex/activex_family.h"
#include "bridge/bridge.h"
#include "bridge/command_table.h"
#include "bridge/host.h"
#include "browser/browser_family.h"
#include "data/ado_family.h"
#include "data/mysql_family.h"
#include "display/display_family.h"
#include "media/media_families.h"
#include "net/connectivity/connectivity_family.h"
#include "net/curl_driver.h"
#include "net/ftp_sessions/ftp_sessions_family.h"
#include "net/ftp_simple/simple_ftp_family.h"
#include "net/http/http_family.h"
#include "net/httpserver/httpserver_family.h"
#include "net/mail/mail_family.h"
#include "net/udp/udp_family.h"
#include "services/services.h"
#include "system/dialogs.h"
#include "system/files/files_family.h"
#include "system/images/images_family.h"
#include "system/processes.h"
#include "system/registry/registry_family.h"
#include "system/serial/serial_family.h"
#include "system/system_info.h"
#include "system/text/text_family.h"
#include "window/input_filter.h"
#include "window/menus.h"
#include "window/window_commands.h"
#include "window/window_lifecycle.h"

namespace lf::services {
class PlayerControl;
}

namespace lf::families {

// What the families are built on.
struct FamilyEnvironment {
  services::PlayerControl& player;
  bridge::BridgeHost& host;
  services::Services& services;
  bridge::BridgeState& bridgeState;
  window::RecordReader readRecord;
};

class CommandFamilies {
 public:
  explicit CommandFamilies(const FamilyEnvironment& env);

  // Takes what the settings record asks of the families, once, at the window's creation.
  void Configure(const projector::WindowSettings& settings, const std::string& title);

  window::WindowLifecycle& Lifecycle() { return lifecycle_; }
  window::Menus& Menus() { return menus_; }
  window::InputFilter& Input() { return input_; }
  window::WindowCommands& Window() { return window_; }
  system::files::FilesFamily& Files() { return files_; }
  system::DialogsFamily& Dialogs() { return dialogs_; }
  system::registry::RegistryFamily& Registry() { return registry_; }
  system::SystemInfoFamily& System() { return system_; }
  system::ProcessesFamily& Processes() { return processes_; }
  system::text::TextFamily& Text() { return text_; }
  net::http::HttpFamily& Http() { return http_; }
  net::ftp_simple::SimpleFtpFamily& SimpleFtp() { return simpleFtp_; }
  system::images::ImagesFamily& Images() { return images_; }
  display::DisplayFamily& Display() { return display_; }
  data::AdoFamily& Ado() { return ado_; }
  data::MysqlFamily& Mysql() { return mysql_; }
  net::ftp_sessions::FtpSessionsFamily& FtpSessions() { return ftpSessions_; }
  net::udp::UdpFamily& Udp() { return udp_; }
  net::httpserver::HttpServerFamily& HttpServer() { return httpServer_; }
  media::MediaFamilies& Media() { return media_; }
  system::serial::SerialPortFamily& Serial() { return serial_; }
  net::connectivity::ConnectivityFamily& Connectivity() { return connectivity_; }
  net::mail::MailFamily& Mail() { return mail_; }
  browser::BrowserFamily& Browser() { return browser_; }
  activex::ActiveXFamily& ActiveX() { return activex_; }

 private:
  // Shared by the HTTP, simple FTP and mail families: one libcurl multi handle for all transfers.
  net::CurlDriver transfers_;
  window::WindowLifecycle lifecycle_;
  window::Menus menus_;
  window::InputFilter input_;
  window::WindowCommands window_;
  system::files::FilesFamily files_;
  system::DialogsFamily dialogs_;
  system::registry::RegistryFamily registry_;
  system::SystemInfoFamily system_;
  system::ProcessesFamily processes_;
  system::text::TextFamily text_;
  net::http::HttpFamily http_;
  net::ftp_simple::SimpleFtpFamily simpleFtp_;
  system::images::ImagesFamily images_;
  display::DisplayFamily display_;
  data::AdoFamily ado_;
  data::MysqlFamily mysql_;
  net::ftp_sessions::FtpSessionsFamily ftpSessions_;
  net::udp::UdpFamily udp_;
  net::httpserver::HttpServerFamily httpServer_;
  media::MediaFamilies media_;
  system::serial::SerialPortFamily serial_;
  net::connectivity::ConnectivityFamily connectivity_;
  net::mail::MailFamily mail_;
  browser::BrowserFamily browser_;
  activex::ActiveXFamily activex_;
};

// Registers every family's commands.
void RegisterAllCommands(bridge::CommandTable& table, CommandFamilies& families);

class BridgeWiring {
 public:
  // The player's FSCommand event is connected to the bridge. Everything passed in must outlive
  // the wiring.
  BridgeWiring(services::PlayerControl& player, bridge::BridgeHost& host, services::Services& services,
               window::RecordReader readRecord);
  ~BridgeWiring();

  bridge::Bridge& Bridge() { return bridge_; }
  CommandFamilies& Families() { return *families_; }
  const bridge::CommandTable& Table() const { return table_; }
  // For tests, benchmarks and fuzzing, which add commands of their own.
  bridge::CommandTable& Table() { return table_; }

 private:
  services::PlayerControl& player_;
  bridge::CommandTable table_;
  bridge::Bridge bridge_;
  std::unique_ptr<CommandFamilies> families_;
  QMetaObject::Connection loopWatch_;
};

}  // namespace lf::families
