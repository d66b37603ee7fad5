/*
 * Holds the two background HTTP downloads. SimpleDownload runs one transfer at a time through
 * member callbacks and reports a percentage. StatisticsDownloads keeps a list of Download records,
 * any number at once. Each record's callbacks open the file only once the response head is
 * accepted, and they report bytes, total, remaining time and rate through one shared writer.
 * Finish commits or discards the file and removes the record from the list.
 */
#include "net/http/downloads.h"

#include "net/http/progress_text.h"

namespace lf::net::http {

namespace {

const char* const kGrabberAgent = "Lumenforge HTTP grabber";
const char* const kStatisticsAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Win32)";

// Only 2xx statuses count as success.
bool IsSuccess(long status) { return status >= 200 && status < 300; }

}  // namespace

std::string WithHttpScheme(const std::string& url) {
  return url.find("://") == std::string::npos ? "http://" + url : url;
}

// --- the simple download ------------------------------------------------------------------

SimpleDownload::SimpleDownload(TransferDriver& driver, services::EventLoop& loop, services::PlayerControl& player,
                               const std::string& progressName)
    : driver_(driver), writer_(loop, [&player, &progressName](const ProgressWriter::Report& report) {
        player.SetVariable(progressName, report.front());
      }) {}

SimpleDownload::~SimpleDownload() {
  if (transfer_) driver_.Cancel(transfer_);
}

void SimpleDownload::Start(const std::string& url, const std::string& path) {
  if (Busy()) return;
  try {
    // Creating the file first means a failure to create it lands in the catch with no transfer
    // started.
    file_ = DownloadFile::Create(path);
    TransferRequest request;
    request.url = WithHttpScheme(url);
    request.http10 = true;
    request.userAgent = kGrabberAgent;
    request.headers = {"Pragma: no-cache", "Cache-Control: no-cache"};
    total_ = received_ = 0;
    transfer_ = driver_.Start(request, {[this](const ResponseHead& head) { return OnHead(head); },
                                        [this](std::string_view data) { return OnData(data); }, nullptr,
                                        [this](const TransferResult& result) { OnDone(result); }});
  } catch (const std::exception&) {
    file_.reset();  // nothing reports a failure to the movie
  }
}

// Without a length there is no percentage: such a response is not fetched at all.
bool SimpleDownload::OnHead(const ResponseHead& head) {
  // A zero length is accepted, which gives total_ 0.
  if (!IsSuccess(head.status) || head.contentLength < 0) return false;
  total_ = head.contentLength;
  return true;
}

bool SimpleDownload::OnData(std::string_view data) {
  if (!file_->Write(data)) return false;
  received_ += static_cast<long long>(data.size());
  const std::string percent = Percentage(received_, total_);
  if (percent != "100") writer_.Offer({percent});  // "100" only once the file is in place
  return true;
}

void SimpleDownload::OnDone(const TransferResult& result) {
  transfer_ = 0;
  std::unique_ptr<DownloadFile> file = std::move(file_);
  // received_ must equal total_, so a body cut short is discarded and the variable keeps the last
  // percentage below "100".
  if (result.ok && received_ == total_ && file->Commit()) {
    writer_.Commit({"100"});
  } else {
    file->Discard();
  }
  writer_.Flush();
}

// --- the download with statistics -----------------------------------------------------------

struct StatisticsDownloads::Download {
  TransferId id = 0;
  std::string path;
  long long existing = -1;  // the size of the file before, -1 when there was none
  long long offset = 0;     // bytes already in the file that count as received
  long long total = 0;
  long long received = 0;
  long long firstDataAt = -1;
  std::unique_ptr<DownloadFile> file;
};

StatisticsDownloads::StatisticsDownloads(TransferDriver& driver, services::EventLoop& loop,
                                         services::PlayerControl& player)
    : driver_(driver), loop_(loop), player_(player), writer_(loop, [this](const ProgressWriter::Report& report) {
        player_.SetVariable(names_.bytes, report[0]);
        player_.SetVariable(names_.total, report[1]);
        player_.SetVariable(names_.remaining, report[2]);
        player_.SetVariable(names_.rate, report[3]);
      }) {}

StatisticsDownloads::~StatisticsDownloads() {
  // Only the driver transfers are cancelled here, and their partial files are left to each
  // Download's destruction.
  for (auto& download : downloads_) driver_.Cancel(download->id);
}

void StatisticsDownloads::Start(const std::string& url, const std::string& user, const std::string& password,
                                const std::string& path) {
  auto download = std::make_unique<Download>();
  download->path = path;
  // A size of -1 means there is no file, and only a size above 0 asks for a resume.
  download->existing = ExistingFileSize(path);
  TransferRequest request;
  request.url = WithHttpScheme(url);
  request.userAgent = kStatisticsAgent;
  request.headers = {"Content-Type: application/x-www-form-urlencoded", "Cache-Control: no-cache"};
  // For example, an existing file of 1000 bytes sends "Range: bytes=1000-".
  if (download->existing > 0) request.headers.push_back("Range: bytes=" + std::to_string(download->existing) + "-");
  request.user = user;
  request.password = password;
  request.preemptiveAuth = false;
  Download* d = download.get();
  auto onHead = [this, d](const ResponseHead& head) {
    if (!IsSuccess(head.status)) return false;
    // Only a partial answer that starts where the file ends may be appended.
    const bool resumes = d->existing > 0 && head.status == 206 && head.rangeStart == d->existing;
    // If the server answers 200 to a range request it ignores the range, so the file is recreated
    // from scratch. A 206 that does not start at the file's end is refused.
    if (head.status == 206 && !resumes) return false;
    try {
      // Opening the file only here means a refused response leaves an existing file untouched.
      d->file = resumes ? DownloadFile::Append(d->path) : DownloadFile::Create(d->path);
    } catch (const std::exception&) {
      return false;
    }
    d->offset = resumes ? d->existing : 0;
    // For example, a resume at 1000 with a Content-Length of 500 gives offset 1000 and total 1500.
    // An unknown length gives total 0.
    d->total = head.contentLength >= 0 ? d->offset + head.contentLength : 0;
    writer_.Commit({std::to_string(d->offset), std::to_string(d->total), "", ""});
    return true;
  };
  auto onData = [this, d](std::string_view data) {
    if (!d->file->Write(data)) return false;
    const long long now = loop_.Now();
    if (d->firstDataAt < 0) d->firstDataAt = now;
    d->received += static_cast<long long>(data.size());
    // Time counts from the first chunk, so connection setup does not lower the rate. The first
    // chunk always has an elapsed time of 0.
    const long long elapsed = now - d->firstDataAt;
    const long long bytes = d->offset + d->received;
    writer_.Offer({std::to_string(bytes), std::to_string(d->total),
                   RemainingText(d->received, d->total - bytes, elapsed, d->total), RateText(d->received, elapsed)});
    return true;
  };
  d->id = driver_.Start(request, {onHead, onData, nullptr, [this, d](const TransferResult& r) { Finish(*d, r); }});
  downloads_.push_back(std::move(download));
}

void StatisticsDownloads::Finish(Download& d, const TransferResult& result) {
  const long long bytes = d.offset + d.received;
  // d.file is empty when the head was refused, so such a download can never count as complete.
  const bool complete = result.ok && d.file && (d.total == 0 || bytes == d.total);
  if (complete && d.file->Commit()) {
    // With no announced length, the final total is reported as the bytes actually received.
    writer_.Commit({std::to_string(bytes), std::to_string(d.total == 0 ? bytes : d.total), "", ""});
  } else if (d.file) {
    d.file->Discard();
  }
  // The record is destroyed here, so d must not be used after this line.
  downloads_.remove_if([&d](const std::unique_ptr<Download>& p) { return p.get() == &d; });
  writer_.Flush();
}

}  // namespace lf::net::http
