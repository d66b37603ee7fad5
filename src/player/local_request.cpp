/*
 * Handles HTTP/1.x request heads for the loopback server, working on plain bytes without sockets.
 * ParseRequestHead enforces the size bounds first, then checks the request line and each header,
 * then percent-decodes the path. It reports how many bytes the head used, so the caller can drop
 * them and parse the next pipelined request from what follows. RouteTable::Decide turns the
 * decoded path into a fixed body, a file below a registered folder, or an error status.
 * IsContentHashedName and ReasonPhrase give the response headers their caching and status text.
 */
#include "player/local_request.h"

#include <algorithm>

#include <optional>
#include <vector>

namespace lf::player::http {

namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// Allows 1 to 16 upper-case ASCII letters. A method that passes here but is not GET or HEAD still
// reaches Decide, which answers 405.
bool IsMethod(std::string_view method) {
  if (method.empty() || method.size() > 16) return false;
  for (const char c : method)
    if (c < 'A' || c > 'Z') return false;
  return true;
}

bool IsTarget(std::string_view target) {
  if (target.empty() || target.front() != '/') return false;
  for (const unsigned char c : target)
    if (IsControl(c) || c == ' ' || c >= 0x80) return false;
  return true;
}

// Folds ASCII letters only.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A header line is "name: value"; a line that announces a body makes the request bad.
bool IsAcceptableHeader(std::string_view line) {
  const size_t colon = line.find(':');
  // A colon at position 0 means an empty header name.
  if (colon == std::string_view::npos || colon == 0) return false;
  const std::string_view name = line.substr(0, colon);
  for (const unsigned char c : name)
    if (IsControl(c) || c == ' ' || c == '\t') return false;
  const std::string_view value = line.substr(colon + 1);
  // Tabs may appear in the value; any other control byte makes the line bad.
  for (const unsigned char c : value)
    if (IsControl(c) && c != '\t') return false;
  if (EqualsIgnoringCase(name, "transfer-encoding")) return false;
  // A zero length is still accepted after trimming spaces and tabs: "Content-Length:  0 " passes,
  // but "00" does not.
  if (EqualsIgnoringCase(name, "content-length") && Trim(value) != "0") return false;
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path part of the target, percent-decoded; nothing for a broken escape or a NUL.
std::optional<std::string> DecodePath(std::string_view target) {
  // The query and fragment are cut off before decoding, so an encoded "%3F" survives as a literal
  // "?" inside the path.
  target = target.substr(0, target.find_first_of("?#"));
  std::string out;
  out.reserve(target.size());
  for (size_t i = 0; i < target.size(); ++i) {
    if (target[i] != '%') {
      out += target[i];
      continue;
    }
    // Two characters must follow the '%', so "/a%4" is refused.
    if (i + 2 >= target.size()) return std::nullopt;
    const int high = HexDigit(target[i + 1]);
    const int low = HexDigit(target[i + 2]);
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
    // For example, "%41" gives 4*16+1 = 65, which is 'A'.
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

// n separators give n+1 parts, with empty parts kept: "a//b" gives "a", "", "b", and "" gives one
// empty part. With npos as the end, substr takes the rest of the text.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// This refuses empty segments (from "//" or a trailing "/"), ".", "..", any other name starting
// with a dot, and any name holding a backslash.
bool IsServableSegment(std::string_view segment) {
  return !segment.empty() && segment.front() != '.' && segment.find('\\') == std::string_view::npos;
}

std::string Join(const std::vector<std::string_view>& parts, size_t from) {
  std::string out;
  for (size_t i = from; i < parts.size(); ++i) {
    if (i > from) out += '/';
    out += parts[i];
  }
  return out;
}

Route StatusRoute(int status, bool headOnly) {
  Route route;
  route.status = status;
  route.headOnly = headOnly;
  return route;
}

ParseResult Outcome(ParseOutcome outcome) {
  ParseResult result;
  result.outcome = outcome;
  return result;
}

}  // namespace

ParseResult ParseRequestHead(std::string_view buffered) {
  const size_t lineEnd = buffered.find("\r\n");
  // A request line still unterminated past its bound is refused before the rest of the head
  // arrives.
  if (lineEnd == std::string_view::npos)
    return Outcome(buffered.size() > kMaxRequestLine ? ParseOutcome::kTooLarge : ParseOutcome::kNeedMore);
  if (lineEnd > kMaxRequestLine) return Outcome(ParseOutcome::kTooLarge);
  const size_t headEnd = buffered.find("\r\n\r\n");
  if (headEnd == std::string_view::npos)
    return Outcome(buffered.size() > kMaxRequestHead ? ParseOutcome::kTooLarge : ParseOutcome::kNeedMore);
  // The bound covers the head including its closing blank line.
  if (headEnd + 4 > kMaxRequestHead) return Outcome(ParseOutcome::kTooLarge);
  // An empty first line, as with a leading CRLF, is a bad request.
  if (lineEnd == 0) return Outcome(ParseOutcome::kBadRequest);

  // Splitting on single spaces means a doubled space yields an empty part and a failed count.
  const std::vector<std::string_view> parts = Split(buffered.substr(0, lineEnd), ' ');
  if (parts.size() != 3 || !IsMethod(parts[0]) || !IsTarget(parts[1]) ||
      (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0"))
    return Outcome(ParseOutcome::kBadRequest);

  // When headEnd equals lineEnd there are no headers. Otherwise, for "GET / HTTP/1.1\r\nA: 1\r\nB:
  // 2\r\n\r\n" the block is "A: 1\r\nB: 2", which splits into "A: 1\r" and "B: 2". A bare "\n"
  // inside a line leaves a piece without "\r" and is rejected.
  if (headEnd > lineEnd) {
    const std::vector<std::string_view> headers = Split(buffered.substr(lineEnd + 2, headEnd - lineEnd - 2), '\n');
    // The line count is checked before any line is validated.
    if (headers.size() > kMaxHeaderLines) return Outcome(ParseOutcome::kTooLarge);
    for (size_t i = 0; i < headers.size(); ++i) {
      std::string_view line = headers[i];
      if (i + 1 < headers.size()) {  // every line but the last still ends in "\r"
        if (line.empty() || line.back() != '\r') return Outcome(ParseOutcome::kBadRequest);
        line.remove_suffix(1);
      }
      if (!IsAcceptableHeader(line)) return Outcome(ParseOutcome::kBadRequest);
    }
  }

  std::optional<std::string> path = DecodePath(parts[1]);
  if (!path) return Outcome(ParseOutcome::kBadRequest);
  ParseResult result;
  result.outcome = ParseOutcome::kRequest;
  result.head.method = std::string(parts[0]);
  result.head.path = std::move(*path);
  // This counts through the blank line; since bodies are refused, the next byte starts the next
  // request.
  result.consumed = headEnd + 4;
  return result;
}

Route RouteTable::Decide(const RequestHead& request) const {
  const bool headOnly = request.method == "HEAD";
  // Other methods get 405 with a body, since headOnly is false for them.
  if (request.method != "GET" && !headOnly) return StatusRoute(405, false);
  if (request.path.empty() || request.path.front() != '/') return StatusRoute(404, headOnly);
  const std::vector<std::string_view> segments = Split(std::string_view(request.path).substr(1), '/');
  // Split always returns at least one part, so front() is safe. "/token" alone gives a single
  // segment and a 404.
  if (segments.front() != token_ || segments.size() < 2) return StatusRoute(404, headOnly);
  // "/token/" splits into "token" and "", which is a 404 rather than the 403 an empty segment
  // would get below.
  if (segments.size() == 2 && segments[1].empty()) return StatusRoute(404, headOnly);
  // The token segment itself is exempt from the name checks.
  for (size_t i = 1; i < segments.size(); ++i)
    if (!IsServableSegment(segments[i])) return StatusRoute(403, headOnly);

  Route route;
  route.headOnly = headOnly;
  route.status = 200;
  const std::string relative = Join(segments, 1);
  // Fixed paths match the whole rest of the path and are tried before folders, so they win over a
  // folder with the same first segment.
  if (fixed_.count(relative)) {
    route.kind = Route::Kind::kBytes;
    route.name = relative;
    return route;
  }
  // A folder prefix needs at least one segment below it; "/token/prefix" alone falls through to
  // 404.
  if (segments.size() >= 3 && folders_.count(std::string(segments[1]))) {
    route.kind = Route::Kind::kFile;
    route.name = std::string(segments[1]);
    route.relative = Join(segments, 2);
    return route;
  }
  return StatusRoute(404, headOnly);
}

// Only the last path component is examined, part by part between dots. For
// "core.ruffle.c80159b526e567babaf5.js" the parts "core" and "ruffle" fail, and
// "c80159b526e567babaf5" has 20 lower-case hex digits followed by a dot, so the name counts.
// "0123456789abcdef" with no dot does not, and upper-case hex never does.
bool IsContentHashedName(std::string_view relativePath) {
  const size_t slash = relativePath.rfind('/');
  std::string_view name = slash == std::string_view::npos ? relativePath : relativePath.substr(slash + 1);
  while (!name.empty()) {
    const size_t dot = name.find('.');
    const std::string_view part = name.substr(0, dot);
    const bool hex = part.size() >= 16 && std::all_of(part.begin(), part.end(), [](char c) {
                       return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                     });
    // The last part is the extension, never the hash.
    if (hex && dot != std::string_view::npos) return true;
    if (dot == std::string_view::npos) break;
    name.remove_prefix(dot + 1);
  }
  return false;
}

const char* ReasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    // Any status not listed gets the text "Error".
    default: return "Error";
  }
}

}  // namespace lf::player::http
