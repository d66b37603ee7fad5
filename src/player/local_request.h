#pragma once
// The loopback server's request handling without sockets: reading a request head
// from the bytes received so far, and deciding what a request path may reach.
#include <cstddef>
#include <set>
#include <string>
#include <string_view>

namespace lf::player::http {

// Bounds on what a client may send before the server gives up on it.
inline constexpr size_t kMaxRequestLine = 8 * 1024;
inline constexpr size_t kMaxRequestHead = 16 * 1024;
inline constexpr size_t kMaxHeaderLines = 100;

struct RequestHead {
  std::string method;  // "GET", "HEAD", ...
  std::string path;    // percent-decoded, without query or fragment; starts with "/"
};

enum class ParseOutcome {
  kNeedMore,    // the head has not ended yet
  kRequest,     // `head` holds a request; `consumed` bytes belong to it
  kBadRequest,  // malformed: answer 400 and close
  kTooLarge,    // over the bounds: answer 431 and close
};

struct ParseResult {
  ParseOutcome outcome = ParseOutcome::kNeedMore;
  RequestHead head;
  size_t consumed = 0;
};

// Reads the first request head from `buffered`. Requests carry no body: one that
// announces a body is a bad request, since its bytes would be read as the next request.
ParseResult ParseRequestHead(std::string_view buffered);

// Where a request goes: fixed bytes, a file under a served folder, or an error status.
struct Route {
  enum class Kind { kStatus, kBytes, kFile };
  Kind kind = Kind::kStatus;
  int status = 404;       // for kStatus: 403, 404 or 405
  std::string name;       // kBytes: the fixed path; kFile: the folder's prefix
  std::string relative;   // kFile: the file's path inside the folder
  bool headOnly = false;  // a HEAD request
};

// The paths the server answers under its secret token.
class RouteTable {
 public:
  explicit RouteTable(std::string token) : token_(std::move(token)) {}

  void AddFixed(const std::string& path) { fixed_.insert(path); }
  // `prefix` is one path segment; files below it come from a folder.
  void AddFolder(const std::string& prefix) { folders_.insert(prefix); }

  // Only GET and HEAD; only below the token; no empty, "." or ".." segments and no
  // names that start with a dot or hold a backslash.
  Route Decide(const RequestHead& request) const;

 private:
  std::string token_;
  std::set<std::string> fixed_;
  std::set<std::string> folders_;
};

// The reason phrase of the statuses the server sends.
const char* ReasonPhrase(int status);

// Whether a file name carries a hash of its content (a run of at least 16 hexadecimal digits
// between dots, as in "core.ruffle.c80159b526e567babaf5.js"): such a file never changes under
// its name, so the browser may keep it, and the compiled code of a module with it.
bool IsContentHashedName(std::string_view relativePath);

}  // namespace lf::player::http
