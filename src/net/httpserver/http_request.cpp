/*
 * Parses a request from all the bytes a connection has received so far. It is called again as more
 * arrive. ParseRequest returns kIncomplete until the request line, the headers and the announced
 * body are all there. It returns kRefused with a status as soon as something is malformed or too
 * large. Once complete, RequestPieces splits the query and any form body into decoded parameters.
 * RefusalReason checks Host, Origin and Sec-Fetch-Site, and FormatResponse writes the reply in the
 * request's own version.
 */
#include "net/httpserver/http_request.h"

#include <arpa/inet.h>

#include <charconv>
#include <variant>

#include "platform/ascii.h"

namespace lf::net::httpserver {
namespace {

using State = ParseResult::State;

ParseResult Refuse(int status, std::string reason) {
  ParseResult r;
  r.state = State::kRefused;
  r.status = status;
  r.reason = std::move(reason);
  return r;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool IsToken(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (static_cast<unsigned char>(c) <= ' ' || c == ':' || static_cast<unsigned char>(c) >= 0x7F) return false;
  return true;
}

// Cuts the next line (without CR LF or LF) from `rest`; nullopt when no line end has come yet.
std::optional<std::string_view> NextLine(std::string_view& rest) {
  size_t lf = rest.find('\n');
  if (lf == std::string_view::npos) return std::nullopt;
  std::string_view line = rest.substr(0, lf);
  // A bare LF also ends a line.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  rest.remove_prefix(lf + 1);
  return line;
}

bool HasControlCharacter(std::string_view s) {
  for (char c : s)
    if ((static_cast<unsigned char>(c) < ' ' && c != '\t') || c == 0x7F) return true;
  return false;
}

std::optional<ParseResult> ReadRequestLine(std::string_view line, Request& request) {
  if (HasControlCharacter(line)) return Refuse(400, "Bad Request");
  std::vector<std::string_view> words;
  // `<=` lets the last word be taken. Runs of spaces give no empty words, so "GET  /x" yields two
  // words.
  for (size_t at = 0; at <= line.size();) {
    size_t space = line.find(' ', at);
    if (space == std::string_view::npos) space = line.size();
    if (space > at) words.push_back(line.substr(at, space - at));
    at = space + 1;
  }
  // Two words is an HTTP/0.9 request without a version.
  if (words.size() < 2 || words.size() > 3) return Refuse(400, "Bad Request");
  request.method = std::string(words[0]);
  request.target = std::string(words[1]);
  if (words.size() == 3) {
    if (words[2] != "HTTP/1.0" && words[2] != "HTTP/1.1") return Refuse(505, "HTTP Version Not Supported");
    request.version = std::string(words[2]);
  }
  // The version is checked first, so "PUT / HTTP/2" is answered 505, not 501.
  if (request.method != "GET" && request.method != "POST" && request.method != "HEAD")
    return Refuse(501, "Not Implemented");
  return std::nullopt;
}

std::optional<ParseResult> ReadHeader(std::string_view line, Request& request) {
  // Empty lines never reach here, so front() has a character. A line starting with a blank (folded
  // continuation) is refused rather than joined.
  if (line.front() == ' ' || line.front() == '\t' || HasControlCharacter(line)) return Refuse(400, "Bad Request");
  size_t colon = line.find(':');
  if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) return Refuse(400, "Bad Request");
  request.headers.emplace_back(platform::AsciiLowerCase(line.substr(0, colon)),
                               std::string(Trim(line.substr(colon + 1))));
  return std::nullopt;
}

// The body length the headers announce; a ParseResult when they announce it wrongly.
std::variant<size_t, ParseResult> BodyLength(const Request& request, const Limits& limits) {
  // Any Transfer-Encoding, chunked included, is refused. Only bodies sized by Content-Length are
  // read.
  if (request.Header("transfer-encoding")) return Refuse(501, "Not Implemented");
  std::optional<size_t> length;
  for (const auto& [name, value] : request.headers) {
    if (name != "content-length") continue;
    size_t n = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (value.empty() || ec == std::errc::result_out_of_range) return Refuse(413, "Payload Too Large");
    // Repeated Content-Length headers must agree. A sign, trailing characters or a non-number
    // gives 400.
    if (ec != std::errc() || end != value.data() + value.size() || (length && *length != n))
      return Refuse(400, "Bad Request");
    length = n;
  }
  // No Content-Length means an empty body.
  if (length.value_or(0) > limits.maxBody) return Refuse(413, "Payload Too Large");
  return length.value_or(0);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsIpLiteral(std::string_view host) {
  std::string h(host);
  unsigned char buffer[16];
  return inet_pton(AF_INET, h.c_str(), buffer) == 1 || inet_pton(AF_INET6, h.c_str(), buffer) == 1;
}

bool IsLoopback(std::string_view host) {
  if (platform::AsciiEqualNoCase(host, "localhost") || host == "::1") return true;
  std::string h(host);
  unsigned char v4[4];
  // Every 127.x.x.x address counts as loopback.
  return inet_pton(AF_INET, h.c_str(), v4) == 1 && v4[0] == 127;
}

// The host of "host", "host:port", "[v6]" or "[v6]:port".
std::string_view HostPart(std::string_view authority) {
  if (!authority.empty() && authority.front() == '[') {
    size_t close = authority.find(']');
    // An unclosed bracket yields the whole authority.
    return close == std::string_view::npos ? authority : authority.substr(1, close - 1);
  }
  size_t colon = authority.find(':');
  return colon == std::string_view::npos ? authority : authority.substr(0, colon);
}

const char* ReasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Error";
  }
}

}  // namespace

std::optional<std::string> Request::Header(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (n == name) return v;
  return std::nullopt;
}

ParseResult ParseRequest(std::string_view received, const Limits& limits) {
  std::string_view rest = received;
  ParseResult result;
  Request& request = result.request;
  // Counts the bytes already cut as lines, so the limit covers the request line and headers.
  auto tooLong = [&] { return received.size() - rest.size() > limits.maxHead; };
  auto line = NextLine(rest);
  // Without a full first line, only the waiting bytes count. A request with 8 KiB and no line end
  // is refused 431 instead of waited on forever.
  if (!line) return rest.size() > limits.maxHead ? Refuse(431, "Request Header Fields Too Large") : result;
  if (tooLong()) return Refuse(431, "Request Header Fields Too Large");
  if (auto refused = ReadRequestLine(*line, request)) return *refused;
  if (request.version.empty()) {
    result.state = State::kComplete;  // HTTP/0.9: the request line is all
    return result;
  }
  while (true) {
    line = NextLine(rest);
    // The body cannot have begun before the blank line, so the whole buffer is the head so far.
    if (!line) return received.size() > limits.maxHead ? Refuse(431, "Request Header Fields Too Large") : ParseResult{};
    if (tooLong()) return Refuse(431, "Request Header Fields Too Large");
    if (line->empty()) break;
    if (auto refused = ReadHeader(*line, request)) return *refused;
  }
  auto length = BodyLength(request, limits);
  if (auto* refused = std::get_if<ParseResult>(&length)) return *refused;
  const size_t bodyLength = std::get<size_t>(length);
  // The body has not all arrived yet. Bytes beyond the announced length are ignored.
  if (rest.size() < bodyLength) return ParseResult{};
  request.body = std::string(rest.substr(0, bodyLength));
  result.state = State::kComplete;
  return result;
}

std::string UrlDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c != '%') {
      if (c != '\0') out.push_back(c);  // a movie's text cannot hold a NUL, however it was sent
    } else if (i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      const char byte = static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      if (byte != '\0') out.push_back(byte);
      i += 2;
    }
  }
  return out;
}

std::vector<std::string> RequestPieces(const Request& request) {
  const size_t question = request.target.find('?');
  // Everything after the first "?" is the query. A target without one gives no query.
  std::string parameters = question == std::string::npos ? std::string() : request.target.substr(question + 1);
  const auto type = request.Header("content-type");
  // The media type is compared case-insensitively after cutting parameters such as ";
  // charset=utf-8".
  if (request.method == "POST" && type &&
      platform::AsciiLowerCase(Trim(std::string_view(*type).substr(0, type->find(';')))) ==
          "application/x-www-form-urlencoded") {
    // The body comes first, so in a form POST the operation keyword is taken from the body.
    parameters = request.body + "&" + parameters;
  }
  std::vector<std::string> pieces;
  // The loop pushes before it can break, so there is always at least one piece. An empty query
  // gives one empty piece, and a trailing "&" adds an empty last piece.
  for (size_t at = 0;;) {
    size_t amp = parameters.find('&', at);
    pieces.push_back(UrlDecode(std::string_view(parameters).substr(at, amp == std::string::npos ? amp : amp - at)));
    if (amp == std::string::npos) break;
    at = amp + 1;
  }
  return pieces;
}

std::optional<std::string> RefusalReason(const Request& request, std::string_view listenAddress) {
  if (auto host = request.Header("host")) {
    // A name other than localhost may have been pointed at this machine by someone else's DNS.
    std::string_view name = HostPart(*host);
    // A request without Host passes. So does any IP literal, whatever machine it names.
    if (!IsIpLiteral(name) && !platform::AsciiEqualNoCase(name, "localhost")) return "Host not allowed";
  }
  if (auto origin = request.Header("origin")) {
    std::string_view o = *origin;
    size_t scheme = o.find("://");
    std::string_view host = scheme == std::string_view::npos ? std::string_view() : HostPart(o.substr(scheme + 3));
    // The Origin's port is ignored: only its host must be loopback or equal to the listen address.
    if (!IsLoopback(host) && host != listenAddress) return "Origin not allowed";
  }
  // Only the value "cross-site" is refused; same-origin, same-site and none pass.
  if (auto site = request.Header("sec-fetch-site"); site && *site == "cross-site") return "Cross-site request";
  return std::nullopt;
}

std::string FormatResponse(const Request& request, int status, std::string_view body) {
  // HTTP/0.9 gets the bare body with no status line or headers.
  if (request.version.empty()) return std::string(body);
  const char* reason = ReasonPhrase(status);
  std::string out = request.version + " " + std::to_string(status) + " " + reason +
                    "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
                    "\r\nConnection: close\r\n\r\n";
  // A HEAD reply still announces the body's length but leaves the body out.
  if (request.method != "HEAD") out.append(body);
  return out;
}

}  // namespace lf::net::httpserver
