#pragma once
// Reading an HTTP request from the bytes a connection has received so far, and writing the
// answer. Plain C++: the server feeds it, the fuzz target too.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lf::net::httpserver {

struct Limits {
  size_t maxHead = 8 * 1024;  // request line and headers
  size_t maxBody = 64 * 1024;
};

struct Request {
  std::string method;   // GET, POST or HEAD
  std::string target;   // as sent
  std::string version;  // "HTTP/1.0", "HTTP/1.1"; empty for a request without one (HTTP/0.9)
  std::vector<std::pair<std::string, std::string>> headers;  // names lower-cased, values trimmed
  std::string body;

  // The first header of that (lower-case) name.
  std::optional<std::string> Header(std::string_view name) const;
};

struct ParseResult {
  enum class State { kIncomplete, kComplete, kRefused } state = State::kIncomplete;
  Request request;
  int status = 0;  // kRefused: the status to answer with
  std::string reason;
};

ParseResult ParseRequest(std::string_view received, const Limits& limits = {});

// "+" is a blank, "%" and two hexadecimal digits the byte they give; "%00", a raw NUL and a "%"
// without two hexadecimal digits after it are dropped.
std::string UrlDecode(std::string_view text);

// The request's parameters, decoded: the query (for a form POST, the body, "&", then the query)
// cut at every "&".
std::vector<std::string> RequestPieces(const Request& request);

// Why the request must be refused (a page in a browser sending it on its own, or a name that
// was made to point at this machine), or nullopt. `listenAddress` is the address the server
// listens on.
std::optional<std::string> RefusalReason(const Request& request, std::string_view listenAddress);

// The bytes of the answer: a status line, Content-Type, Content-Length and Connection: close,
// then the body (not for HEAD); for a request without a version the body alone.
std::string FormatResponse(const Request& request, int status, std::string_view body);

}  // namespace lf::net::httpserver
