/*
 * Runs libcurl transfers on its multi interface inside the Qt event loop. libcurl tells OnSocket
 * which descriptors to watch and OnTimer when to call back; the socket notifiers and the
 * single-shot timer then call Act, which drives curl_multi_socket_action and afterwards
 * FinishDone. Each Transfer owns its easy handle and the lists and MIME data attached to it, is
 * stored under its id in transfers_, and is reached from libcurl callbacks through the pointer
 * given as their user data. Callbacks returning false abort a transfer; FinishDone removes
 * finished transfers from the map before calling their onDone, with error texts stripped of the
 * passwords.
 */
#include "net/curl_driver.h"

#include <curl/curl.h>

#include <QSocketNotifier>
#include <cstring>
#include <stdexcept>

#include "services/qt_run_soon.h"

namespace lf::net {

// The explicit length puts the NUL into the set; a plain literal would end before it. A NUL would
// cut the c_str() seen by libcurl, and CR or LF would start another protocol line.
bool HasLineBreak(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != text.npos; }

namespace {

// 512 KiB.
constexpr long kReadBuffer = 512 * 1024;  // large reads: fewer callbacks per megabyte
constexpr long kMaxRedirects = 10;

// curl_global_init runs once; when it fails, every later driver construction throws too.
void EnsureGlobalInit() {
  static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  if (!done) throw std::runtime_error("the HTTP library could not be initialised");
}

// The cast to unsigned char keeps std::tolower defined for bytes above 127.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  }
  return true;
}

// Only trailing CR, LF and spaces are removed; leading spaces stay.
std::string TrimLine(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.remove_suffix(1);
  return std::string(line);
}

}  // namespace

// State of one transfer, kept alive by transfers_ until it finishes or is cancelled, since libcurl
// calls back with its address.
struct CurlDriver::Transfer {
  TransferId id = 0;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  curl_slist* recipients = nullptr;
  curl_mime* mime = nullptr;
  TransferCallbacks callbacks;
  Scheme scheme = Scheme::kHttp;
  ResponseHead head;
  bool headSent = false;
  bool requestReported = false;
  // Set when onHead or onData returned false; the transfer then ends with a libcurl error, but
  // FinishDone reports no error text for it.
  bool refused = false;  // a callback ended it
  // Bytes of HTTP request headers libcurl reported sending, counted in OnDebug.
  long long requestBytes = 0;
  std::string lastReply;
  std::vector<std::string> secrets;  // never shown in an error text
  char error[CURL_ERROR_SIZE] = {};

  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    curl_mime_free(mime);
    curl_slist_free_all(headers);
    curl_slist_free_all(recipients);
  }

  // Calls onRequestSent at most once, with the request bytes counted so far.
  void ReportRequest() {
    if (requestReported) return;
    requestReported = true;
    if (callbacks.onRequestSent) callbacks.onRequestSent(requestBytes);
  }

  // Delivers the response head once, on the first body data or at the finish for a response
  // without a body, and always after onRequestSent. A false from onHead marks the transfer
  // refused.
  bool DeliverHead() {
    if (headSent) return true;
    ReportRequest();
    headSent = true;
    curl_off_t length = -1;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &head.status);
    // contentLength is left as it was when libcurl cannot give the length.
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK) head.contentLength = length;
    if (callbacks.onHead && !callbacks.onHead(head)) return refused = true, false;
    return true;
  }

  static size_t OnWrite(char* data, size_t size, size_t count, void* self) {
    auto& t = *static_cast<Transfer*>(self);
    const size_t bytes = size * count;
    // Returning fewer bytes than offered makes libcurl abort the transfer.
    if (!t.DeliverHead()) return 0;
    if (t.callbacks.onData && !t.callbacks.onData(std::string_view(data, bytes))) {
      t.refused = true;
      return 0;
    }
    return bytes;
  }

  // Header lines of every response; a new status line starts a new response (after a redirect).
  static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
    auto& t = *static_cast<Transfer*>(self);
    const std::string_view line(data, size * count);
    if (t.scheme != Scheme::kHttp) return line.size();
    // Each status line resets rangeStart, so a Content-Range from a response before a redirect
    // does not carry over to the final one.
    if (StartsWithNoCase(line, "HTTP/")) {
      t.head.rangeStart = -1;
      // At most 256 bytes of the status line are kept.
      t.head.statusLine = TrimLine(line.substr(0, std::min<size_t>(line.size(), 256)));
    }
    if (StartsWithNoCase(line, "content-range:")) {
      // The 14 characters of the header name are dropped and the leading space stays:
      // "Content-Range: bytes 100-199/1000" leaves " bytes 100-199/1000", the text after "bytes "
      // starts at 7, and stoll reads 100.
      const std::string value = TrimLine(line.substr(14));
      const size_t bytes = value.find("bytes ");
      if (bytes != std::string::npos) {
        try {
          t.head.rangeStart = std::stoll(value.substr(bytes + 6));
        } catch (const std::exception&) {
          t.head.rangeStart = -1;
        }
      }
    }
    return line.size();
  }

  // Counts the request bytes sent and keeps the FTP server's last reply line.
  static int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* self) {
    auto& t = *static_cast<Transfer*>(self);
    if (type == CURLINFO_HEADER_OUT && t.scheme == Scheme::kHttp) t.requestBytes += static_cast<long long>(size);
    // For schemes other than HTTP, each incoming server line replaces the last, cut to 1024 bytes
    // and to its first line.
    if (type == CURLINFO_HEADER_IN && t.scheme != Scheme::kHttp) {
      std::string line = TrimLine(std::string_view(data, std::min<size_t>(size, 1024)));
      const size_t end = line.find_first_of("\r\n");
      if (end != std::string::npos) line.resize(end);
      if (!line.empty()) t.lastReply = line;
    }
    // libcurl expects 0 from a debug callback.
    return 0;
  }

  // Replaces each occurrence of a password with "***"; an empty secret is skipped, since find
  // would match it at 0 and the loop would never end.
  std::string Scrub(std::string text) const {
    for (const std::string& secret : secrets) {
      if (secret.empty()) continue;
      for (size_t at; (at = text.find(secret)) != std::string::npos;) text.replace(at, secret.size(), "***");
    }
    return text;
  }
};

namespace {

// Restricts each scheme to its protocols, so a URL or redirect of another kind is refused.
void SetCommonOptions(CURL* easy, const TransferRequest& request) {
  // NOSIGNAL keeps libcurl from using signals, which matters since it runs on the main thread.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReadBuffer);
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  if (request.scheme == Scheme::kHttp) {
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, request.http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
    if (!request.userAgent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, request.userAgent.c_str());
  } else if (request.scheme == Scheme::kSmtp) {
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "smtp");
    curl_easy_setopt(easy, CURLOPT_USE_SSL,
                     request.mail.tls == MailTls::kRequire ? long{CURLUSESSL_ALL} : long{CURLUSESSL_TRY});
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);  // a server that stops answering ends it
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);  // QUIT after each message
  } else {
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(easy, CURLOPT_FTP_SKIP_PASV_IP, 1L);
  }
  // Peer and host checks are always on for HTTP and FTP; only a mail request can turn them off.
  const bool verify = request.scheme != Scheme::kSmtp || request.mail.verifyPeer;
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, verify ? 1L : 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, verify ? 2L : 0L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 30L);
  if (!request.user.empty() || !request.password.empty()) {
    curl_easy_setopt(easy, CURLOPT_USERNAME, request.user.c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, request.password.c_str());
    if (request.scheme == Scheme::kHttp) {
      // With Basic alone the credentials go with the first request; offering Digest as well lets
      // libcurl ask the server first which one it wants.
      curl_easy_setopt(easy, CURLOPT_HTTPAUTH,
                       request.preemptiveAuth ? CURLAUTH_BASIC : (CURLAUTH_BASIC | CURLAUTH_DIGEST));
    }
  }
  // A resume offset is applied only to FTP here; -1 or any negative value means none.
  if (request.resumeFrom >= 0 && request.scheme == Scheme::kFtp)
    curl_easy_setopt(easy, CURLOPT_RESUME_FROM_LARGE, curl_off_t{request.resumeFrom});
  const ProxySettings& proxy = request.proxy;
  if (!proxy.server.empty()) {
    curl_easy_setopt(easy, CURLOPT_PROXY, proxy.server.c_str());
    if (proxy.port > 0) curl_easy_setopt(easy, CURLOPT_PROXYPORT, long{proxy.port});
    if (proxy.basicAuth) {
      curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxy.user.c_str());
      curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, proxy.password.c_str());
      curl_easy_setopt(easy, CURLOPT_PROXYAUTH, CURLAUTH_BASIC);
    }
  } else {
    // An empty proxy overrides proxy variables in the environment.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");  // no proxy from the environment either
  }
}

// Throws before any handle exists when a string that reaches libcurl holds CR, LF or NUL.
void CheckRequest(const TransferRequest& request) {
  bool bad = HasLineBreak(request.url) || HasLineBreak(request.userAgent) || HasLineBreak(request.user) ||
             HasLineBreak(request.password) || HasLineBreak(request.proxy.server) || HasLineBreak(request.proxy.user) ||
             HasLineBreak(request.proxy.password);
  for (const std::string& header : request.headers) bad = bad || HasLineBreak(header);
  bad = bad || HasLineBreak(request.mail.from);
  for (const std::string& recipient : request.mail.recipients) bad = bad || HasLineBreak(recipient);
  if (bad) throw std::runtime_error("line breaks are not allowed in an address, header or credential");
}

// The envelope and the MIME parts of an SMTP transfer; text parts go quoted-printable, files
// base64.
void SetMailOptions(CurlDriver::Transfer& transfer, const MailEnvelope& mail);

}  // namespace

// Throws when the global or the multi initialisation fails.
CurlDriver::CurlDriver() {
  EnsureGlobalInit();
  multi_ = curl_multi_init();
  if (!multi_) throw std::runtime_error("the HTTP library could not be initialised");
  curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlDriver::OnSocket);
  curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlDriver::OnTimer);
  curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
  timer_.setSingleShot(true);
  // The timer firing tells libcurl that its timeout has passed.
  connect(&timer_, &QTimer::timeout, this, [this] { Act(CURL_SOCKET_TIMEOUT, 0); });
}

CurlDriver::~CurlDriver() {
  // Each easy handle leaves the multi handle before the Transfer destructor cleans it up, and all
  // of them before the multi handle itself goes.
  for (auto& [id, transfer] : transfers_) curl_multi_remove_handle(multi_, transfer->easy);
  transfers_.clear();
  curl_multi_cleanup(multi_);
  for (auto& [fd, watch] : watches_) {
    delete watch.read;
    delete watch.write;
  }
}

// Throws std::runtime_error for a request with line breaks or when libcurl cannot create or add
// the handle; the Transfer is then freed by its unique_ptr. No callback runs before Start returns.
TransferId CurlDriver::Start(const TransferRequest& request, TransferCallbacks callbacks) {
  CheckRequest(request);
  auto transfer = std::make_unique<Transfer>();
  transfer->id = nextId_++;
  transfer->callbacks = std::move(callbacks);
  transfer->scheme = request.scheme;
  // These passwords are removed from any error and reply text this transfer reports.
  transfer->secrets = {request.password, request.proxy.password};
  transfer->easy = curl_easy_init();
  if (!transfer->easy) throw std::runtime_error("the HTTP library could not start a transfer");
  CURL* easy = transfer->easy;
  SetCommonOptions(easy, request);
  for (const std::string& header : request.headers)
    transfer->headers = curl_slist_append(transfer->headers, header.c_str());
  if (transfer->headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
  if (request.scheme == Scheme::kSmtp) SetMailOptions(*transfer, request.mail);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnWrite);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
  curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &Transfer::OnDebug);
  curl_easy_setopt(easy, CURLOPT_DEBUGDATA, transfer.get());
  curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);  // feeds OnDebug; nothing is printed
  // FinishDone finds the Transfer again from the easy handle through this pointer.
  curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
  if (curl_multi_add_handle(multi_, easy) != CURLM_OK)
    throw std::runtime_error("the HTTP library could not start a transfer");
  const TransferId id = transfer->id;
  transfers_[id] = std::move(transfer);
  return id;
}

// An unknown or finished id is ignored; a cancelled transfer gets no onDone.
void CurlDriver::Cancel(TransferId id) {
  auto it = transfers_.find(id);
  if (it == transfers_.end()) return;
  // Removal comes before the erase, so the multi handle no longer refers to the easy handle when
  // the Transfer destructor frees it.
  curl_multi_remove_handle(multi_, it->second->easy);
  transfers_.erase(it);
}

int CurlDriver::OnSocket(CURL*, int fd, int what, void* self, void*) {
  auto* driver = static_cast<CurlDriver*>(self);
  if (what == CURL_POLL_REMOVE) {
    driver->DropWatch(fd);
  } else {
    driver->WatchSocket(fd, what);
  }
  return 0;
}

// A negative timeout means libcurl wants no timer; 0 fires on the next pass of the event loop.
int CurlDriver::OnTimer(CURLM*, long timeoutMs, void* self) {
  auto* driver = static_cast<CurlDriver*>(self);
  if (timeoutMs < 0) {
    driver->timer_.stop();
  } else {
    driver->timer_.start(static_cast<int>(timeoutMs));
  }
  return 0;
}

// Notifiers are created the first time a direction is wanted and only disabled when it is not, so
// a descriptor that switches between reading and writing reuses them.
void CurlDriver::WatchSocket(int fd, int what) {
  Watch& watch = watches_[fd];
  auto ensure = [&](QSocketNotifier*& notifier, QSocketNotifier::Type type, int event, bool wanted) {
    if (!wanted) {
      if (notifier) notifier->setEnabled(false);
      return;
    }
    if (!notifier) {
      notifier = new QSocketNotifier(fd, type, this);
      connect(notifier, &QSocketNotifier::activated, this, [this, fd, event] { Act(fd, event); });
    }
    notifier->setEnabled(true);
  };
  // CURL_POLL_INOUT wants both notifiers; CURL_POLL_IN or CURL_POLL_OUT disables the other one.
  ensure(watch.read, QSocketNotifier::Read, CURL_CSELECT_IN, what == CURL_POLL_IN || what == CURL_POLL_INOUT);
  ensure(watch.write, QSocketNotifier::Write, CURL_CSELECT_OUT, what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
}

void CurlDriver::DropWatch(int fd) {
  auto it = watches_.find(fd);
  if (it == watches_.end()) return;
  for (QSocketNotifier* notifier : {it->second.read, it->second.write}) {
    if (!notifier) continue;
    notifier->setEnabled(false);
    notifier->deleteLater();  // it may be the one whose signal is running
  }
  watches_.erase(it);
}

void CurlDriver::Act(int fd, int events) {
  // A call that arrives while curl_multi_socket_action runs, for example from a nested event loop
  // in a callback, is queued and repeated later.
  if (depth_ > 0) {  // never re-enter libcurl; try again from the loop
    services::RunSoon(this, [this, fd, events] { Act(fd, events); });
    return;
  }
  ++depth_;
  int running = 0;
  curl_multi_socket_action(multi_, fd, events, &running);
  --depth_;
  // FinishDone runs after depth_ is back to 0, so callbacks in onDone may start or cancel
  // transfers.
  FinishDone();
}

// Hands each finished transfer to its onDone, outside libcurl.
void CurlDriver::FinishDone() {
  // All finished handles are collected before any onDone runs, so those callbacks do not run while
  // messages are still being read.
  std::vector<std::pair<CURL*, CURLcode>> done;
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    if (message->msg == CURLMSG_DONE) done.emplace_back(message->easy_handle, message->data.result);
  }
  for (auto [easy, code] : done) {
    Transfer* raw = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &raw);
    auto it = raw ? transfers_.find(raw->id) : transfers_.end();
    // A transfer already cancelled or finished has no entry and is skipped.
    if (it == transfers_.end()) continue;
    // The Transfer leaves the map before onDone, so cancelling its own id there does nothing, and
    // it lives until the end of this iteration.
    std::unique_ptr<Transfer> transfer = std::move(it->second);
    transfers_.erase(it);
    curl_multi_remove_handle(multi_, easy);
    TransferResult result;
    result.ok = code == CURLE_OK && !transfer->refused;
    // A transfer that completed without body data delivers its head here; a refusal by onHead
    // still makes the result fail.
    if (result.ok && !transfer->DeliverHead()) result.ok = false;
    if (code != CURLE_OK && !transfer->refused) {
      // libcurl's detailed message is preferred, with its generic text for the code when the
      // buffer stayed empty.
      result.error = transfer->Scrub(transfer->error[0] ? transfer->error : curl_easy_strerror(code));
    }
    result.lastReply = transfer->Scrub(transfer->lastReply);
    // Set when TLS was required and could not be used.
    result.tlsRefused = code == CURLE_USE_SSL_FAILED;
    // A transfer that sent its request but failed before any response still reports onRequestSent
    // once.
    if (transfer->requestBytes > 0) transfer->ReportRequest();
    if (transfer->callbacks.onDone) transfer->callbacks.onDone(result);
  }
}

namespace {

// The sender and each recipient are sent in angle brackets; the lists and MIME data are owned by
// the Transfer and freed in its destructor.
void SetMailOptions(CurlDriver::Transfer& transfer, const MailEnvelope& mail) {
  CURL* easy = transfer.easy;
  curl_easy_setopt(easy, CURLOPT_MAIL_FROM, ("<" + mail.from + ">").c_str());
  for (const std::string& to : mail.recipients) {
    transfer.recipients = curl_slist_append(transfer.recipients, ("<" + to + ">").c_str());
  }
  curl_easy_setopt(easy, CURLOPT_MAIL_RCPT, transfer.recipients);
  transfer.mime = curl_mime_init(easy);
  for (const MailPart& part : mail.parts) {
    curl_mimepart* mimePart = curl_mime_addpart(transfer.mime);
    // A part with a file path is read from that file and encoded base64; its text and type are
    // then not used.
    if (!part.filePath.empty()) {
      curl_mime_filedata(mimePart, part.filePath.c_str());
      curl_mime_encoder(mimePart, "base64");
    } else {
      curl_mime_data(mimePart, part.text.data(), part.text.size());
      curl_mime_type(mimePart, part.type.c_str());
      curl_mime_encoder(mimePart, "quoted-printable");
    }
  }
  curl_easy_setopt(easy, CURLOPT_MIMEPOST, transfer.mime);
}

}  // namespace

}  // namespace lf::net
