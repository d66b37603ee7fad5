/*
 * Converts between the comma-separated item texts the movie sends and the texts the connections
 * return. SplitItems turns an argument into items. NameList and DetailList build their output
 * through InListOrder, which applies the same rotated order to both formats. MoveTarget builds the
 * remote path a file is moved to.
 */
#include "net/ftp_sessions/item_lists.h"

#include <functional>

namespace lf::net::ftp_sessions {

namespace {

std::string InListOrder(const std::vector<ListingEntry>& entries, const char* separator,
                        const std::function<std::string(const ListingEntry&)>& text) {
  const size_t n = entries.size();
  // An empty listing gives "." rather than an empty text.
  if (n == 0) return ".";
  std::string list;
  // The loop counts down from n-2 to 0, and the last entry is appended at the end. For entries e0,
  // e1, e2 this gives "e1,e0,e2"; for one entry it gives just "e0".
  for (size_t i = n - 1; i-- > 0;) {
    list += text(entries[i]);
    list += separator;
  }
  return list + text(entries[n - 1]);
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

// Trace of "a,b,": "a" is taken, then "b", then start becomes 4, which equals the size, so no
// empty last item is added. For "a,,b" the middle step takes the empty text between the two
// commas.
std::vector<std::string> SplitItems(const std::string& text) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start < text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    items.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return items;
}

std::string NameList(const std::vector<ListingEntry>& entries) {
  return InListOrder(entries, ",", [](const ListingEntry& entry) { return entry.name; });
}

std::string DetailList(const std::vector<ListingEntry>& entries) {
  return InListOrder(entries, ";", [](const ListingEntry& e) {
    return e.name + "," + e.date + "," + e.size + "," + e.attributes + "," + e.owner + "," + e.group;
  });
}

std::string MoveTarget(const std::string& file, const std::string& folder) {
  std::string target = Trimmed(folder);
  // "/in" becomes "/in/", "/in/" stays as it is, and an empty or all-blank folder becomes "/".
  if (target.empty() || target.back() != '/') target += '/';
  // Only "\" and ":" are cut points: "C:a.txt" and "dir\a.txt" both give "a.txt", while "x/a.txt"
  // is kept whole.
  const size_t cut = file.find_last_of("\\:");
  return target + (cut == std::string::npos ? file : file.substr(cut + 1));
}

}  // namespace lf::net::ftp_sessions
