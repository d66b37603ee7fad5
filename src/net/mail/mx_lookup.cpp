/*
 * Builds a DNS query for a domain's MX records, parses the reply into preference and host pairs,
 * and orders them; DomainOf takes the domain from an address. The parser checks each offset
 * against the packet size and gives nullopt or an answer without records instead of reading past
 * the end.
 */
#include "net/mail/mx_lookup.h"

#include <algorithm>
#include <cctype>

namespace lf::net::mail {

namespace {

constexpr uint16_t kTypeMx = 15;
constexpr uint16_t kClassIn = 1;
constexpr int kNxDomain = 3;

uint16_t Read16(std::string_view p, size_t at) {
  return static_cast<uint16_t>((static_cast<uint8_t>(p[at]) << 8) | static_cast<uint8_t>(p[at + 1]));
}

void Append16(std::string& out, uint16_t value) {
  out += static_cast<char>(value >> 8);
  out += static_cast<char>(value & 0xff);
}

// Reads a possibly compressed name at `at`; moves `at` past it. nullopt when it is malformed.
std::optional<std::string> ReadName(std::string_view p, size_t& at) {
  std::string name;
  size_t pos = at;
  bool jumped = false;
  // A name may jump through compression pointers. The 64-hop cap ends pointer loops with nullopt,
  // and `at` moves past only the first pointer's two bytes.
  for (int hops = 0; hops < 64; ++hops) {
    if (pos >= p.size()) return std::nullopt;
    const uint8_t length = static_cast<uint8_t>(p[pos]);
    if (length == 0) {
      if (!jumped) at = pos + 1;
      return name;
    }
    if ((length & 0xc0) == 0xc0) {
      if (pos + 1 >= p.size()) return std::nullopt;
      if (!jumped) at = pos + 2;
      jumped = true;
      pos = Read16(p, pos) & 0x3fff;
      continue;
    }
    // Prefixes 0x40 to 0xbf are not plain labels and make the name malformed.
    if (length > 63 || pos + 1 + length > p.size()) return std::nullopt;
    if (!name.empty()) name += '.';
    name.append(p.substr(pos + 1, length));
    pos += 1 + length;
  }
  return std::nullopt;
}

}  // namespace

std::string BuildMxQuery(uint16_t id, std::string_view domain) {
  while (!domain.empty() && domain.back() == '.') domain.remove_suffix(1);
  if (domain.empty() || domain.size() > 253) return "";
  std::string packet;
  Append16(packet, id);
  // Header: id, flags, one question, and no answer, authority or additional records.
  Append16(packet, 0x0100);  // recursion desired
  Append16(packet, 1);
  Append16(packet, 0);
  Append16(packet, 0);
  Append16(packet, 0);
  size_t start = 0;
  // Each label gets a length byte: "a.bc" becomes 1 "a" 2 "bc" 0. An empty label, as in "a..b", or
  // one over 63 bytes gives an empty query.
  while (start <= domain.size()) {
    size_t dot = domain.find('.', start);
    if (dot == std::string_view::npos) dot = domain.size();
    const size_t length = dot - start;
    if (length == 0 || length > 63) return "";
    packet += static_cast<char>(length);
    packet.append(domain.substr(start, length));
    start = dot + 1;
  }
  packet += '\0';
  Append16(packet, kTypeMx);
  Append16(packet, kClassIn);
  return packet;
}

std::optional<MxAnswer> ParseMxResponse(std::string_view p, uint16_t id) {
  // Only a response (top bit of byte 2) carrying the query's id is accepted.
  if (p.size() < 12 || Read16(p, 0) != id || !(static_cast<uint8_t>(p[2]) & 0x80)) return std::nullopt;
  MxAnswer answer;
  const int rcode = static_cast<uint8_t>(p[3]) & 0x0f;
  if (rcode == kNxDomain) return answer.outcome = MxOutcome::kNoDomain, answer;
  // Any other error code returns the answer as constructed, with no records.
  if (rcode != 0) return answer;
  const int questions = Read16(p, 4);
  const int answers = Read16(p, 6);
  size_t at = 12;
  for (int i = 0; i < questions; ++i) {
    if (!ReadName(p, at) || at + 4 > p.size()) return answer;
    at += 4;
  }
  for (int i = 0; i < answers; ++i) {
    // Each answer holds name, type, class, TTL and data length (10 bytes after the name), then the
    // data; MX data is a 16-bit preference followed by a host name.
    if (!ReadName(p, at) || at + 10 > p.size()) return answer;
    const uint16_t type = Read16(p, at);
    const size_t length = Read16(p, at + 8);
    at += 10;
    if (at + length > p.size()) return answer;
    if (type == kTypeMx && length >= 3) {
      size_t nameAt = at + 2;
      auto host = ReadName(p, nameAt);
      if (!host) return answer;
      answer.records.push_back({Read16(p, at), *host});
    }
    at += length;
  }
  // A single MX whose host is the root name means the domain accepts no mail.
  if (answer.records.size() == 1 && answer.records[0].host.empty()) {
    answer.records.clear();
    answer.outcome = MxOutcome::kNoDomain;
    return answer;
  }
  answer.outcome = answer.records.empty() ? MxOutcome::kNoRecords : MxOutcome::kFound;
  return answer;
}

void SortExchangers(std::vector<MxRecord>& records) {
  auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  std::stable_sort(records.begin(), records.end(), [&](const MxRecord& a, const MxRecord& b) {
    // Lower preference comes first, and ties are ordered by case-insensitive host name.
    if (a.preference != b.preference) return a.preference < b.preference;
    return lower(a.host) < lower(b.host);
  });
}

std::string DomainOf(std::string_view address) {
  const size_t at = address.find('@');
  // Returns the text after the first "@", or the whole text when there is none.
  return std::string(at == std::string_view::npos ? address : address.substr(at + 1));
}

}  // namespace lf::net::mail
