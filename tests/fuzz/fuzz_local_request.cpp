// Fuzzes the loopback server's request reader and its path decision: every head it
// accepts must have been bounded, and every route it gives must stay below the token
// in plain segments.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "player/local_request.h"

namespace {

using namespace lf::player::http;

constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// No segment of a path handed to the file system may climb, hide or be empty.
void CheckRelative(std::string_view relative) {
  Check(!relative.empty());
  size_t start = 0;
  while (true) {
    const size_t end = relative.find('/', start);
    const std::string_view segment = relative.substr(start, end - start);
    Check(!segment.empty() && segment.front() != '.' && segment.find('\\') == std::string_view::npos);
    if (end == std::string_view::npos) return;
    start = end + 1;
  }
}

const RouteTable& Routes() {
  static const RouteTable routes = [] {
    RouteTable table(kToken);
    table.AddFixed("index.html");
    table.AddFixed("movie/m.swf");
    table.AddFolder("ruffle");
    table.AddFolder("base");
    return table;
  }();
  return routes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view buffered(reinterpret_cast<const char*>(data), size);
  // Pipelined requests: read heads one after the other as the server does.
  while (true) {
    const ParseResult parsed = ParseRequestHead(buffered);
    if (parsed.outcome != ParseOutcome::kRequest) {
      if (parsed.outcome == ParseOutcome::kNeedMore) Check(buffered.size() <= kMaxRequestHead);
      return 0;
    }
    Check(parsed.consumed > 0 && parsed.consumed <= buffered.size() && parsed.consumed <= kMaxRequestHead);
    Check(!parsed.head.path.empty() && parsed.head.path.front() == '/');
    Check(parsed.head.path.find('\0') == std::string::npos);
    const Route route = Routes().Decide(parsed.head);
    if (route.kind == Route::Kind::kStatus) {
      Check(route.status == 403 || route.status == 404 || route.status == 405);
    } else {
      Check(parsed.head.method == "GET" || parsed.head.method == "HEAD");
      Check(parsed.head.path.rfind(std::string("/") + kToken + "/", 0) == 0);
      if (route.kind == Route::Kind::kFile) {
        Check(route.name == "ruffle" || route.name == "base");
        CheckRelative(route.relative);
      } else {
        Check(route.name == "index.html" || route.name == "movie/m.swf");
      }
    }
    buffered.remove_prefix(parsed.consumed);
  }
}
