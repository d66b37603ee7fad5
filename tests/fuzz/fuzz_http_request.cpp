// Fuzzes the embedded HTTP server's request reader, parameter decoding, refusal check, reply
// rules and answer writer: whatever a client sends, the reader stays within its bounds and the
// answer announces the length it has.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "net/httpserver/http_operations.h"
#include "net/httpserver/http_request.h"

namespace {

namespace http = lf::net::httpserver;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// Movie variables are kept in a map; the navigation calls do nothing, so operations can read and
// set variables without a player.
class Movie : public http::Movie {
 public:
  std::optional<std::string> Get(const std::string& name) override {
    auto it = vars_.find(name);
    return it == vars_.end() ? std::nullopt : std::optional(it->second);
  }
  void Set(const std::string& name, const std::string& value) override { vars_[name] = value; }
  void GotoFrame(const std::string&) override {}
  void GotoLabel(const std::string&) override {}
  void Play() override {}

 private:
  std::map<std::string, std::string> vars_;
};

void CheckAnswer(const http::Request& request, int status, const std::string& body) {
  const std::string answer = http::FormatResponse(request, status, body);
  // A request without a version is answered with the bare body and no headers.
  if (request.version.empty()) return Check(answer == body);
  const std::string length = "Content-Length: " + std::to_string(body.size()) + "\r\n";
  Check(answer.find(length) != std::string::npos);
  const size_t end = answer.find("\r\n\r\n");
  Check(end != std::string::npos);
  // Everything after the blank line is the body. A 5-byte body leaves 5 bytes under GET and none
  // under HEAD, though Content-Length still says 5.
  Check(answer.size() - end - 4 == (request.method == "HEAD" ? 0 : body.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The limits are small so that the fuzzer reaches the head and body bounds easily.
  const http::Limits limits{512, 256};
  const http::ParseResult parsed = http::ParseRequest(input, limits);
  if (parsed.state == http::ParseResult::State::kRefused) {
    Check(parsed.status >= 400 && parsed.status < 600);
    return 0;
  }
  if (parsed.state == http::ParseResult::State::kIncomplete) {
    // An incomplete request may be no longer than both limits together plus 1024 bytes of margin.
    Check(input.size() <= limits.maxHead + limits.maxBody + 1024);
    return 0;
  }
  const http::Request& request = parsed.request;
  Check(request.body.size() <= limits.maxBody);
  Check(request.method == "GET" || request.method == "POST" || request.method == "HEAD");
  for (const auto& [name, value] : request.headers)
    for (char c : name) Check(!(c >= 'A' && c <= 'Z'));
  // The result is not used; the call is made only to run the check over the input.
  http::RefusalReason(request, "127.0.0.1");
  const auto pieces = http::RequestPieces(request);
  Check(!pieces.empty());
  for (const std::string& piece : pieces) Check(piece.find('\0') == std::string::npos);
  Movie movie;
  const http::Answer answer = http::RunOperation(pieces, movie, "response");
  // An answer may wait or fail, but never both at once.
  Check(!(answer.waits && answer.failed));
  CheckAnswer(request, answer.failed ? 500 : 200, answer.body);
  return 0;
}
