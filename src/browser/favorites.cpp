/*
 * Reads and writes favourites as .url shortcut files in one folder and formats them as command
 * text. Listing scans the folder without recursion and parses the URL line of each file's
 * [InternetShortcut] section. Adding turns the title into a usable file name, strips line breaks
 * from the address and writes a two-line CRLF file.
 */
#include "browser/favorites.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace lf::browser {
namespace {

namespace fs = std::filesystem;

// Longest name in bytes, leaving room for ".url" within the usual 255-byte limit.
constexpr size_t kMaxNameBytes = 200;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The name needs more than four characters, so a file named just ".url" is skipped.
bool EndsWithUrl(const std::string& name) { return name.size() > 4 && Lower(name.substr(name.size() - 4)) == ".url"; }

std::string Trimmed(const std::string& text, const char* characters) {
  const size_t first = text.find_first_not_of(characters);
  if (first == std::string::npos) return "";
  // Both ends are trimmed by the same character set; for example, "  a b " with " " gives "a b".
  return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

bool ForbiddenInName(unsigned char c) {
  return c < 0x20 || c == 0x7f || std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string::npos;
}

// Cuts `text` to at most `bytes` bytes without splitting a UTF-8 sequence.
std::string CutUtf8(const std::string& text, size_t bytes) {
  if (text.size() <= bytes) return text;
  size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::vector<Favorite> ReadFavorites(const std::string& folder) {
  std::vector<Favorite> out;
  if (folder.empty()) return out;
  std::error_code error;
  // An error from opening or advancing ends the loop quietly and returns what was collected so
  // far.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    std::error_code kindError;
    if (!EndsWithUrl(name) || !it->is_regular_file(kindError)) continue;
    out.push_back({name, ShortcutAddress(ReadFile(it->path()))});
  }
  return out;
}

std::string FavoritesText(const std::vector<Favorite>& favorites) {
  std::string out;
  for (const Favorite& favorite : favorites) {
    std::string name = favorite.fileName;
    // Only the first match is erased, so "a.url.b.url" becomes "a.b.url".
    if (const size_t at = Lower(name).find(".url"); at != std::string::npos) name.erase(at, 4);
    if (!out.empty()) out += ",";
    out += name + ";" + favorite.address;
  }
  return out;
}

std::string ShortcutAddress(const std::string& text) {
  std::istringstream lines(text);
  bool inSection = false;
  for (std::string line; std::getline(lines, line);) {
    line = Trimmed(line, " \t\r");
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[') {
      // Any other section header ends the match, so URL lines count only inside
      // [InternetShortcut]; the first one found wins.
      inSection = Lower(line) == "[internetshortcut]";
      continue;
    }
    const size_t equals = line.find('=');
    if (inSection && equals != std::string::npos && Lower(Trimmed(line.substr(0, equals), " \t")) == "url")
      return Trimmed(line.substr(equals + 1), " \t");
  }
  return "";
}

std::string FavoriteFileName(const std::string& title) {
  std::string name = title;
  for (char& c : name)
    if (ForbiddenInName(static_cast<unsigned char>(c))) c = '_';
  // Trimming before the cut makes the byte limit count useful characters. Trimming again after it
  // removes a space or dot the cut may leave at the end.
  name = Trimmed(CutUtf8(Trimmed(name, " ."), kMaxNameBytes), " .");
  return name;
}

void AddFavorite(const std::string& folder, const std::string& title, const std::string& address) {
  const std::string name = FavoriteFileName(title);
  if (name.empty() || folder.empty()) throw std::runtime_error("The favourite needs a name");
  // A line break in the address would start further lines of the shortcut file.
  std::string url = address;
  std::erase_if(url, [](char c) { return c == '\r' || c == '\n'; });
  std::error_code error;
  // A failure here is ignored; it shows up as the write error below.
  fs::create_directories(folder, error);
  std::ofstream out(fs::path(folder) / (name + ".url"), std::ios::binary | std::ios::trunc);
  out << "[InternetShortcut]\r\nURL=" << url << "\r\n";
  out.close();
  if (!out) throw std::runtime_error("Cannot write the favourite " + name + ".url");
}

}  // namespace lf::browser
