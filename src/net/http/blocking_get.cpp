/*
 * Performs a GET that blocks the command but not the player. Get starts the transfer and then runs
 * a nested QEventLoop until the driver's done callback quits it. Timers and network events keep
 * running during the wait. The callbacks fill a stack-held Outcome, and after the wait the body's
 * completeness decides whether the file is committed or discarded. Proxy and credential settings
 * persist on the object between calls.
 */
#include "net/http/blocking_get.h"

#include <QEventLoop>
#include <stdexcept>

#include "net/download_file.h"
#include "net/http/downloads.h"
#include "net/progress_writer.h"

namespace lf::net::http {

namespace {

const char* const kAgent = "Mozilla/3.0 (compatible; Lumenforge)";

// Lives on Get's stack, and the callbacks capture it by reference. This holds because Get returns
// only after onDone has run.
struct Outcome {
  bool done = false;
  TransferResult result;
  std::string refusal;  // why the response was refused
  long long contentLength = -1;
  long long received = 0;
};

}  // namespace

BlockingGet::BlockingGet(TransferDriver& driver, services::EventLoop& loop, services::PlayerControl& player,
                         const std::string& progressName)
    : driver_(driver), loop_(loop), player_(player), progressName_(progressName) {}

void BlockingGet::Get(const std::string& url, const std::string& path) {
  // The nested wait lets other commands run, so a second Get during the wait is refused here.
  if (busy_) throw std::runtime_error("The HTTP client is busy with another request.");
  busy_ = true;
  // The destructor clears busy_ on every exit from Get, including the throws below.
  struct Release {
    bool& busy;
    ~Release() { busy = false; }
  } release{busy_};

  std::unique_ptr<DownloadFile> file = DownloadFile::Create(path);
  ProgressWriter writer(loop_, [this](const ProgressWriter::Report& r) { player_.SetVariable(progressName_, r[0]); });
  TransferRequest request;
  request.url = WithHttpScheme(url);
  request.userAgent = kAgent;
  request.headers = {"Accept: text/html, */*"};
  request.user = user_;
  request.password = password_;
  request.preemptiveAuth = false;
  request.proxy = proxy_;

  Outcome outcome;
  QEventLoop wait;
  TransferCallbacks callbacks;
  callbacks.onRequestSent = [&writer](long long bytes) {
    writer.Commit({std::to_string(bytes)});
    writer.Commit({"OK"});
  };
  callbacks.onHead = [&outcome](const ResponseHead& head) {
    outcome.contentLength = head.contentLength;
    if (head.status >= 200 && head.status < 300) return true;
    // For example, a 404 with no status line gives "HTTP error 404".
    outcome.refusal = head.statusLine.empty() ? "HTTP error " + std::to_string(head.status) : head.statusLine;
    return false;
  };
  callbacks.onData = [&](std::string_view data) {
    // The comma expression records the reason and then returns false.
    if (!file->Write(data)) return outcome.refusal = "Cannot write file \"" + path + "\".", false;
    outcome.received += static_cast<long long>(data.size());
    writer.Offer({std::to_string(outcome.received)});
    return true;
  };
  callbacks.onDone = [&](const TransferResult& result) {
    outcome.done = true;
    outcome.result = result;
    wait.quit();
  };
  const TransferId id = driver_.Start(request, std::move(callbacks));
  // onDone can run during driver_.Start itself. Entering exec only when it has not keeps the loop
  // from waiting for a quit that already happened.
  if (!outcome.done) wait.exec();
  (void)id;

  // An unknown length (-1) counts as complete. Otherwise the received byte count must equal the
  // announced length exactly.
  const bool complete = outcome.contentLength < 0 || outcome.received == outcome.contentLength;
  if (!outcome.result.ok || !complete) {
    file->Discard();
    writer.Flush();
    // A refusal recorded by a callback takes precedence over the driver's own error text.
    if (!outcome.refusal.empty()) throw std::runtime_error(outcome.refusal);
    throw std::runtime_error(outcome.result.error.empty() ? "The response ended before the whole body arrived."
                                                          : outcome.result.error);
  }
  if (!file->Commit()) throw std::runtime_error("Cannot create file \"" + path + "\".");
  writer.Commit({"OK"});
  writer.Flush();
}

std::string JoinHostAndUrl(const std::string& host, const std::string& url) {
  if (host.empty() || url.find("://") != std::string::npos || url.empty() || url.front() != '/') return url;
  return "http://" + host + url;
}

}  // namespace lf::net::http
