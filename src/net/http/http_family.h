#pragma once
// The HTTP client family: the simple download, the download with statistics, the blocking GET
// with its proxy, the ten download slots and the hand-off of an address to the desktop. All
// transfers run on one libcurl multi handle on the main thread's event loop.
#include <functional>
#include <memory>
#include <string>

#include "net/http/blocking_get.h"
#include "net/http/download_slots.h"
#include "net/http/downloads.h"
#include "net/transfer.h"
#include "services/player_control.h"
#include "services/services.h"

namespace lf::bridge {
class CommandContext;
class CommandTable;
}  // namespace lf::bridge

namespace lf::net::http {

class HttpFamily {
 public:
  // Opens an address with the desktop's handler for it.
  using UrlOpener = std::function<void(const std::string& url)>;

  HttpFamily(services::Services& services, services::PlayerControl& player, TransferDriver& driver);
  ~HttpFamily();

  void RegisterCommands(bridge::CommandTable& table);
  // Where "geturl" sends its address; the start does nothing with it.
  void SetUrlOpener(UrlOpener opener) { opener_ = std::move(opener); }

  DownloadSlots& Slots() { return slots_; }

 private:
  void HttpGet(bridge::CommandContext& ctx);
  void HttpGetAdvanced(bridge::CommandContext& ctx);
  void HttpGetAdvanced2(bridge::CommandContext& ctx);
  void SetProxy(bridge::CommandContext& ctx);
  void ProxyGet(bridge::CommandContext& ctx);
  void SlotOpen(bridge::CommandContext& ctx);
  void SlotGet(bridge::CommandContext& ctx, bool toMemory);
  void SlotProgress(bridge::CommandContext& ctx);

  services::Services& services_;
  std::string progressName_;  // the simple download's and the blocking GET's
  SimpleDownload simple_;
  StatisticsDownloads statistics_;
  BlockingGet blocking_;
  DownloadSlots slots_;
  UrlOpener opener_ = [](const std::string&) {};
};

}  // namespace lf::net::http
