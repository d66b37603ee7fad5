#pragma once
// Splitting the lines of a LIST reply into entries. Servers format their listings differently;
// the server type says which format to expect, and auto-detection looks at each line.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lf::net::ftp_sessions {

struct ListingEntry {
  std::string name, date, size, attributes, owner, group;
  bool folder = false;
};

inline constexpr int kAutoDetect = 0;

// The server type value for a keyword ("UNIX", "MSFTP", ...), compared with regard to case.
std::optional<int> ServerTypeFromKeyword(std::string_view keyword);

// One listing line, or nullopt for a line that names no entry (a "total" line, a header, junk).
std::optional<ListingEntry> ParseListingLine(std::string_view line, int serverType);

// Every entry of a listing, in the server's order.
std::vector<ListingEntry> ParseListing(const std::vector<std::string>& lines, int serverType);

}  // namespace lf::net::ftp_sessions
