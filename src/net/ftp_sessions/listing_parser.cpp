/*
 * Turns the lines of a server's directory listing into ListingEntry records. The connection's
 * server type picks a parsing style through kServerTypes; type 0, or a value not in the table,
 * lets Detect guess the style line by line. Each style's parser splits the line with Words and
 * checks the columns it needs. A line it cannot read gives nullopt, and ParseListing drops it.
 * ServerTypeFromKeyword maps ftp_setservertype's keywords to type values.
 */
#include "net/ftp_sessions/listing_parser.h"

#include <algorithm>
#include <cctype>

namespace lf::net::ftp_sessions {

namespace {

// kAuto means the style is detected per line.
enum class Style { kAuto, kUnix, kDos, kVms, kNetware, kMvs, kVm };

struct TypeKeyword {
  const char* keyword;
  int value;
  Style style;
};

// In the order of the server type values; 1 and 19 have no keyword.
constexpr TypeKeyword kServerTypes[] = {
    {"AutoDetect", 0, Style::kAuto},  {"UNIX", 2, Style::kUnix},        {"ULTRIX", 3, Style::kUnix},
    {"Clix", 4, Style::kUnix},        {"Chameleon", 5, Style::kDos},    {"NCSA", 6, Style::kDos},
    {"QVT", 7, Style::kDos},          {"ftpstBSD", 8, Style::kUnix},    {"ftpstSunOS", 9, Style::kUnix},
    {"VmsMultinet", 10, Style::kVms}, {"VmsUcx", 11, Style::kVms},      {"MVS", 12, Style::kMvs},
    {"VM", 13, Style::kVm},           {"VMVPS", 14, Style::kVm},        {"MSFTP", 15, Style::kDos},
    {"NetTerm", 16, Style::kDos},     {"ServU", 17, Style::kUnix},      {"WFTPD", 18, Style::kUnix},
    {"Netware", 20, Style::kNetware}, {"NetPresenz", 21, Style::kUnix},
};

// Values 1 and 19, and any value not in the table, give kAuto, so those types are detected per
// line.
Style StyleOf(int serverType) {
  for (const TypeKeyword& type : kServerTypes) {
    if (type.value == serverType) return type.style;
  }
  return Style::kAuto;
}

// Whitespace-separated words; `rest` receives the text after word `keep` (with its blanks
// trimmed in front), since names may hold blanks.
std::vector<std::string_view> Words(std::string_view line, size_t keep, std::string_view* rest) {
  // For example, "a  b c d" with keep 1 gives words ["a"] and rest "b c d". Keep 0 gives no words
  // and the whole text from its first word.
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i >= line.size()) break;
    // The check comes before word `keep` is read, so the rest begins at that word and keeps any
    // blanks inside it.
    if (rest && words.size() == keep) {
      *rest = line.substr(i);
      return words;
    }
    const size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    words.push_back(line.substr(start, i - start));
  }
  // Reached when the line has no more than `keep` words, so the rest is empty and callers treat
  // the line as having no name.
  if (rest) *rest = std::string_view();
  return words;
}

// An empty text is not all digits; only ASCII 0 to 9 count.
bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An empty part at the front adds nothing, but an empty later part still adds a blank.
std::string Join(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) {
    if (!text.empty()) text += ' ';
    text += part;
  }
  return text;
}

// "drwxr-xr-x 2 owner group 4096 Jan 01 12:00 name"; servers that leave out the group have
// one column fewer, and a link's name is followed by " -> target".
std::optional<ListingEntry> ParseUnix(std::string_view line) {
  // First the layout with a group is tried: eight columns, then the name. For "-rw-r--r-- 1 me 123
  // Jan 01 12:00 a.txt", that try finds eight words and no rest. The second try with seven columns
  // gets rest "a.txt" and a digit column 3. An empty group is then inserted, so that words[4] is
  // "123" in both layouts.
  std::string_view rest;
  std::vector<std::string_view> words = Words(line, 8, &rest);
  if (words.size() < 8 || rest.empty()) {
    words = Words(line, 7, &rest);
    if (words.size() < 7 || rest.empty() || !AllDigits(words[3])) return std::nullopt;
    words.insert(words.begin() + 3, std::string_view());
  }
  // The mode must be at least ten characters and start with one of the listed type letters.
  if (words[0].size() < 10 || std::string_view("-dlbcps").find(words[0][0]) == std::string_view::npos) {
    return std::nullopt;
  }
  if (!AllDigits(words[4])) return std::nullopt;
  ListingEntry entry;
  entry.attributes = std::string(words[0]);
  entry.owner = std::string(words[2]);
  entry.group = std::string(words[3]);
  entry.size = std::string(words[4]);
  entry.date = Join({words[5], words[6], words[7]});
  // Only 'd' marks a folder; links and the other types count as files.
  entry.folder = words[0][0] == 'd';
  entry.name = std::string(rest);
  // A link's name is cut before " -> ", so "lnk -> /target" gives "lnk".
  if (words[0][0] == 'l') {
    const size_t arrow = entry.name.find(" -> ");
    if (arrow != std::string::npos) entry.name.resize(arrow);
  }
  return entry;
}

// "01-02-24  10:30AM       <DIR>          name" or the size instead of <DIR>.
std::optional<ListingEntry> ParseDos(std::string_view line) {
  std::string_view rest;
  const std::vector<std::string_view> words = Words(line, 3, &rest);
  // The date word must be at least eight characters, and the date and time must both start with a
  // digit; the rest after three columns is the name, blanks included.
  if (words.size() < 3 || rest.empty() || words[0].size() < 8 ||
      !std::isdigit(static_cast<unsigned char>(words[0][0])) ||
      !std::isdigit(static_cast<unsigned char>(words[1][0]))) {
    return std::nullopt;
  }
  ListingEntry entry;
  entry.date = Join({words[0], words[1]});
  entry.folder = words[2] == "<DIR>";
  if (!entry.folder && !AllDigits(words[2])) return std::nullopt;
  // Folders get size "0"; a file's size column must be all digits.
  entry.size = entry.folder ? "0" : std::string(words[2]);
  entry.name = std::string(rest);
  return entry;
}

// "NAME.EXT;1  4/9  1-JAN-2024 12:00:00  [GROUP,OWNER]  (RWED,RWED,RE,)"; folders are NAME.DIR;1.
std::optional<ListingEntry> ParseVms(std::string_view line) {
  // VMS names carry no blanks here, so the line is split into words only, with no rest.
  const std::vector<std::string_view> words = Words(line, 0, nullptr);
  if (words.size() < 4 || words[0].find(';') == std::string_view::npos) return std::nullopt;
  ListingEntry entry;
  // The version after ";" is dropped: "NAME.EXT;1" gives "NAME.EXT".
  std::string name(words[0].substr(0, words[0].find(';')));
  if (name.empty()) return std::nullopt;  // ";1 ..." names nothing
  // The ".DIR" test is case-sensitive and needs something before it, so ".DIR;1" alone stays a
  // file.
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".DIR") == 0) {
    entry.folder = true;
    name.resize(name.size() - 4);
  }
  entry.name = name;
  // Only the part before "/" is kept: "4/9" gives size "4".
  entry.size = std::string(words[1].substr(0, words[1].find('/')));
  entry.date = Join({words[2], words[3]});
  for (size_t i = 4; i < words.size(); ++i) {
    if (words[i].front() == '[') {
      // "[GROUP,OWNER]" gives group "GROUP" and owner "OWNER"; with no comma, as in "[OWNER]", the
      // whole text is the owner and the group stays empty.
      const std::string_view owner = words[i].substr(1, words[i].find(']') - 1);
      const size_t comma = owner.find(',');
      entry.group = std::string(comma == std::string_view::npos ? std::string_view() : owner.substr(0, comma));
      entry.owner = std::string(comma == std::string_view::npos ? owner : owner.substr(comma + 1));
    } else if (words[i].front() == '(') {
      entry.attributes = std::string(words[i]);
    }
  }
  return entry;
}

// "d [RWCEAFMS] owner   512 Jan 01 12:00 name".
std::optional<ListingEntry> ParseNetware(std::string_view line) {
  std::string_view rest;
  const std::vector<std::string_view> words = Words(line, 7, &rest);
  // Words[1] is not empty here, because every word holds at least one character.
  if (words.size() < 7 || rest.empty() || words[1].front() != '[' || !AllDigits(words[3])) return std::nullopt;
  ListingEntry entry;
  // Only a first column of exactly "d" marks a folder.
  entry.folder = words[0] == "d";
  entry.attributes = std::string(words[1]);
  entry.owner = std::string(words[2]);
  entry.size = std::string(words[3]);
  entry.date = Join({words[4], words[5], words[6]});
  entry.name = std::string(rest);
  return entry;
}

// "Volume Unit Referred Ext Used Recfm Lrecl BlkSz Dsorg Dsname": the name is the last column,
// partitioned data sets (PO) are the folders.
std::optional<ListingEntry> ParseMvs(std::string_view line) {
  const std::vector<std::string_view> words = Words(line, 0, nullptr);
  // The header line starting with "Volume" is skipped.
  if (words.size() < 2 || words[0] == "Volume") return std::nullopt;
  ListingEntry entry;
  entry.name = std::string(words.back());
  // Lines with fewer than ten columns yield only a name (their last word), and size is always "0".
  if (words.size() >= 10) {
    entry.date = std::string(words[2]);
    entry.attributes = std::string(words[5]);
    entry.folder = words[8] == "PO" || words[8] == "PO-E";
  }
  entry.size = "0";
  return entry;
}

// "NAME EXT F 80 3 1 2024-01-01 12:00:00 OWNER"; DIR in the format column marks a folder.
std::optional<ListingEntry> ParseVm(std::string_view line) {
  const std::vector<std::string_view> words = Words(line, 0, nullptr);
  if (words.size() < 8) return std::nullopt;
  ListingEntry entry;
  entry.folder = words[2] == "DIR";
  // Name and extension are joined with ".": "PROFILE EXEC ..." gives "PROFILE.EXEC". A folder or
  // an extension of "-" keeps only the first word.
  entry.name =
      entry.folder || words[1] == "-" ? std::string(words[0]) : std::string(words[0]) + "." + std::string(words[1]);
  entry.attributes = std::string(words[2]);
  // A size column that is not all digits gives "0".
  entry.size = AllDigits(words[4]) ? std::string(words[4]) : "0";
  entry.date = Join({words[6], words[7]});
  if (words.size() > 8) entry.owner = std::string(words[8]);
  return entry;
}

// The checks run in order and the first match decides, so Detect returns Netware, DOS, VMS or
// Unix, and never kAuto. For example, "01-02-24  10:30AM ..." has "-" at position 2 and is read as
// DOS, while "d [RWCEAFMS] ..." is read as Netware.
Style Detect(std::string_view line) {
  if (line.size() > 2 && line[1] == ' ' && line[2] == '[') return Style::kNetware;
  if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])) && line.size() > 8 &&
      (line[2] == '-' || line[2] == '/')) {
    return Style::kDos;
  }
  const size_t firstBlank = line.find(' ');
  // With no blank in the line, the whole line counts as the first word.
  if (line.substr(0, firstBlank).find(';') != std::string_view::npos) return Style::kVms;
  return Style::kUnix;
}

}  // namespace

// Keywords match exactly, including case: "unix" finds nothing, and ftp_setservertype then keeps
// the old type.
std::optional<int> ServerTypeFromKeyword(std::string_view keyword) {
  for (const TypeKeyword& type : kServerTypes) {
    if (keyword == type.keyword) return type.value;
  }
  return std::nullopt;
}

std::optional<ListingEntry> ParseListingLine(std::string_view line, int serverType) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
  if (line.empty() || line.rfind("total ", 0) == 0) return std::nullopt;
  Style style = StyleOf(serverType);
  if (style == Style::kAuto) style = Detect(line);
  switch (style) {
    case Style::kDos: return ParseDos(line);
    case Style::kVms: return ParseVms(line);
    case Style::kNetware: return ParseNetware(line);
    case Style::kMvs: return ParseMvs(line);
    case Style::kVm: return ParseVm(line);
    case Style::kUnix:
    case Style::kAuto: break;
  }
  // kUnix ends up here, and so does kAuto, which Detect has already replaced.
  return ParseUnix(line);
}

std::vector<ListingEntry> ParseListing(const std::vector<std::string>& lines, int serverType) {
  std::vector<ListingEntry> entries;
  for (const std::string& line : lines) {
    // Unreadable lines are dropped, and the rest keep the server's order.
    if (std::optional<ListingEntry> entry = ParseListingLine(line, serverType)) entries.push_back(std::move(*entry));
  }
  return entries;
}

}  // namespace lf::net::ftp_sessions
