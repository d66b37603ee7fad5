/*
 * Turns a variable datagram into ordered name/value pairs. Line ends are first normalised to CRLF,
 * the text is cut at each "&", and each piece is split at its first "@eq@".
 */
#include "net/udp/variable_datagram.h"

namespace lf::net::udp {
namespace {

constexpr std::string_view kEquals = "@eq@";

std::string WithCrlfLineEnds(std::string_view payload) {
  std::string text;
  text.reserve(payload.size() + 2);
  size_t i = 0;
  while (i < payload.size()) {
    // A CRLF pair counts as one break, so "a\r\nb" gives "a\r\nb\r\n" with no extra empty line.
    size_t end = payload.find_first_of("\r\n", i);
    if (end == std::string_view::npos) end = payload.size();
    text.append(payload.substr(i, end - i)).append("\r\n");
    if (end < payload.size() && payload[end] == '\r' && end + 1 < payload.size() && payload[end + 1] == '\n') ++end;
    i = end + 1;
  }
  return text;
}

std::string_view TrimBlanksAndControls(std::string_view s) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> SplitPieces(std::string_view text) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (size_t amp; (amp = text.find('&', start)) != std::string_view::npos; start = amp + 1)
    pieces.push_back(text.substr(start, amp - start));
  if (start < text.size()) pieces.push_back(text.substr(start));  // an empty last piece is dropped
  return pieces;
}

}  // namespace

VariableAssignments ParseVariableDatagram(std::string_view payload) {
  const std::string text = WithCrlfLineEnds(payload);
  VariableAssignments assignments;
  for (std::string_view piece : SplitPieces(text)) {
    size_t eq = piece.find(kEquals);
    // A piece without the marker stops parsing, so "x@eq@1&junk&y@eq@2" yields only x.
    if (eq == std::string_view::npos) break;
    std::string_view rest = piece.substr(eq + kEquals.size());
    // A second marker cuts the value there. Trimming drops the CRLF that the last piece always
    // carries, so "x@eq@5&y@eq@6" gives (x,5),(y,6).
    std::string_view value = rest.substr(0, rest.find(kEquals));
    assignments.emplace_back(std::string(piece.substr(0, eq)), std::string(TrimBlanksAndControls(value)));
  }
  return assignments;
}

}  // namespace lf::net::udp
