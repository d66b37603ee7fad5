#pragma once
// One network transfer as the HTTP and FTP download commands see it: what to fetch, and the
// callbacks that receive the response. The driver (curl_driver.h) runs transfers on the main
// thread's event loop.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lf::net {

struct ProxySettings {
  std::string server;  // empty: no proxy
  int port = 0;        // 0: the proxy's default
  std::string user, password;
  bool basicAuth = false;  // send the proxy credentials
};

enum class Scheme { kHttp, kFtp, kSmtp };

// SMTP: the envelope and the MIME parts of one message; its header lines go in `headers`.
struct MailPart {
  std::string type;      // "text/plain; charset=utf-8", ...; empty for a file
  std::string text;      // the part's content, when it is not a file
  std::string filePath;  // a file attached under its own name
};

enum class MailTls { kTry, kRequire };

struct MailEnvelope {
  std::string from;
  std::vector<std::string> recipients;  // bare addresses
  std::vector<MailPart> parts;
  MailTls tls = MailTls::kTry;
  bool verifyPeer = true;  // false: opportunistic TLS, as mail exchangers speak among themselves
};

struct TransferRequest {
  std::string url;  // with its scheme
  Scheme scheme = Scheme::kHttp;
  bool http10 = false;
  std::string userAgent;
  std::vector<std::string> headers;  // "Name: value"
  std::string user, password;
  bool preemptiveAuth = true;  // send the credentials with the first request, not only on a challenge
  long long resumeFrom = -1;   // FTP: >= 0 asks for the bytes from there on
  ProxySettings proxy;
  MailEnvelope mail;  // SMTP only
};

// The final response's status line and the headers that matter here.
struct ResponseHead {
  long status = 0;
  std::string statusLine;        // "HTTP/1.1 404 Not Found"
  long long contentLength = -1;  // -1: not sent
  long long rangeStart = -1;     // the first byte of a Content-Range, -1 without one
};

struct TransferResult {
  bool ok = false;
  std::string error;        // what went wrong, without credentials
  std::string lastReply;    // FTP, SMTP: the server's last reply line
  bool tlsRefused = false;  // SMTP: TLS was required and the server offers no STARTTLS
};

// Called on the main thread. onHead and onData run inside the driver: they must not run the
// event loop, start or cancel transfers; returning false ends the transfer as failed. onDone runs
// outside it and may do anything.
struct TransferCallbacks {
  std::function<bool(const ResponseHead&)> onHead;
  std::function<bool(std::string_view)> onData;
  std::function<void(long long bytes)> onRequestSent;
  std::function<void(const TransferResult&)> onDone;
};

using TransferId = uint64_t;

class TransferDriver {
 public:
  virtual ~TransferDriver() = default;
  virtual TransferId Start(const TransferRequest& request, TransferCallbacks callbacks) = 0;
  // Ends a running transfer; none of its callbacks runs afterwards. Unknown ids are ignored.
  virtual void Cancel(TransferId id) = 0;
};

// CR, LF or NUL in a URL, header or credential would let outside text add request lines.
bool HasLineBreak(std::string_view text);

}  // namespace lf::net
