#pragma once
// The two background downloads into a local file: the simple download ("httpget", one at a time,
// a percentage into one variable) and the download with statistics ("httpget_adv", any number
// at once, bytes, total, remaining time and rate into four variables, resuming a partial file).
#include <list>
#include <memory>
#include <string>

#include "net/download_file.h"
#include "net/progress_writer.h"
#include "net/transfer.h"
#include "services/event_loop.h"
#include "services/player_control.h"

namespace lf::net::http {

// "host/path" and "http://host/path" alike become an address with a scheme.
std::string WithHttpScheme(const std::string& url);

class SimpleDownload {
 public:
  // Progress goes into the variable `progressName` names when it is written.
  SimpleDownload(TransferDriver& driver, services::EventLoop& loop, services::PlayerControl& player,
                 const std::string& progressName);
  ~SimpleDownload();

  // Starts unless a download is running; `path` is native. Failures are not reported.
  void Start(const std::string& url, const std::string& path);
  bool Busy() const { return transfer_ != 0; }

 private:
  bool OnHead(const ResponseHead& head);
  bool OnData(std::string_view data);
  void OnDone(const TransferResult& result);

  TransferDriver& driver_;
  ProgressWriter writer_;
  std::unique_ptr<DownloadFile> file_;
  TransferId transfer_ = 0;
  long long total_ = 0, received_ = 0;
};

// The names of the four variables of the download with statistics.
struct StatisticsNames {
  std::string bytes, remaining, rate, total;
};

class StatisticsDownloads {
 public:
  StatisticsDownloads(TransferDriver& driver, services::EventLoop& loop, services::PlayerControl& player);
  ~StatisticsDownloads();

  void SetNames(StatisticsNames names) { names_ = std::move(names); }
  // Starts a download into `path` (native), resuming when the file exists.
  void Start(const std::string& url, const std::string& user, const std::string& password, const std::string& path);
  size_t Running() const { return downloads_.size(); }

 private:
  struct Download;
  void Finish(Download& download, const TransferResult& result);

  TransferDriver& driver_;
  services::EventLoop& loop_;
  services::PlayerControl& player_;
  StatisticsNames names_;
  ProgressWriter writer_;
  std::list<std::unique_ptr<Download>> downloads_;
};

}  // namespace lf::net::http
