/*
 * Lists folders, matches Windows-style wildcards and sorts names case-insensitively over ASCII.
 * ReadPattern splits a movie pattern at its last separator into a native folder, a mask and the
 * whole native path; FindFirst, FindRecursive and ShellCopy work from that NativePattern. Entries
 * are classed as folders by following links, and RecursiveSearch remembers each visited folder's
 * device and inode so a looping link is entered once. Results are sorted with LessNoCase: in a
 * listing, in a recursive folder's matches and subfolders, and when FindFirst picks the smallest
 * match.
 */
#include "system/files/listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <utility>

#include "platform/ascii.h"
#include "platform/paths.h"
#include "system/files/attributes.h"

namespace lf::system::files {

namespace {

using platform::AsciiLower;

// Continuation bytes have the form 10xxxxxx.
bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Plain wildcard matching: "*" any run, "?" one (UTF-8) character.
bool GlobMatches(std::string_view mask, std::string_view name) {
  size_t m = 0, n = 0;
  size_t starMask = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '?') {
      ++m;
      ++n;
      while (n < name.size() && IsUtf8Continuation(name[n])) ++n;
    } else if (m < mask.size() && mask[m] == '*') {
      starMask = m++;
      starName = n;
    } else if (m < mask.size() && AsciiLower(mask[m]) == AsciiLower(name[n])) {
      ++m;
      ++n;
    } else if (starMask != std::string_view::npos) {
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

bool IsDotName(std::string_view name) { return name == "." || name == ".."; }

// Whether the entry is a folder; links are followed, an unknown type is asked for.
bool EntryIsFolder(int dirFd, const dirent& entry) {
  if (entry.d_type == DT_DIR) return true;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  struct stat info {};
  // Flags 0 follow a link, so a link to a folder counts as a folder here.
  return fstatat(dirFd, entry.d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

std::vector<FolderEntry> ReadOpenFolder(DIR* dir) {
  std::vector<FolderEntry> entries;
  const int fd = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    if (IsDotName(entry->d_name)) continue;
    entries.push_back({entry->d_name, EntryIsFolder(fd, *entry)});
  }
  return entries;
}

std::string Joined(const std::string& folder, std::string_view name) {
  // An empty folder gives the bare name, relative to the current folder.
  if (folder.empty()) return std::string(name);
  return folder.back() == '/' ? folder + std::string(name) : folder + "/" + std::string(name);
}

std::string FolderToOpen(const std::string& folder) { return folder.empty() ? "." : folder; }

// One step of the recursive search: the matches of the open folder `fd`, then its subfolders.
class RecursiveSearch {
 public:
  explicit RecursiveSearch(std::string_view mask) : mask_(mask) {}

  // Owns fd and closes it on every path, through closedir once the stream is open. Matches of a
  // folder come first in sorted order, then each subfolder depth-first in sorted order.
  void Walk(int fd, const std::string& prefix) {
    struct stat self {};
    // A folder already seen by device and inode is skipped, which ends loops through links.
    if (fstat(fd, &self) != 0 || !visited_.insert({self.st_dev, self.st_ino}).second) {
      close(fd);
      return;
    }
    DIR* dir = fdopendir(fd);
    if (!dir) {
      close(fd);
      return;
    }
    std::vector<FolderEntry> entries = ReadOpenFolder(dir);
    std::vector<std::string> matches, folders;
    for (FolderEntry& e : entries) {
      if (MaskMatches(mask_, e.name)) matches.push_back(e.name);
      // A folder that matches is both listed and searched.
      if (e.isFolder) folders.push_back(std::move(e.name));
    }
    SortNoCase(matches);
    SortNoCase(folders);
    for (const std::string& name : matches) found_.push_back(prefix + name);
    for (const std::string& name : folders) {
      // Opened without O_NOFOLLOW, so links to folders are entered; the visited set keeps that
      // finite.
      const int child = openat(dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (child >= 0) Walk(child, prefix + name + "/");
    }
    closedir(dir);
  }

  std::vector<std::string> TakeFound() { return std::move(found_); }

 private:
  // Only a view, so the mask must outlive the search.
  std::string_view mask_;
  std::set<std::pair<dev_t, ino_t>> visited_;
  std::vector<std::string> found_;
};

}  // namespace

bool HasWildcards(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

bool MaskMatches(std::string_view mask, std::string_view name) {
  if (GlobMatches(mask, name)) return true;
  // "name.*" also matches "name" without an extension, and "*.*" matches every name through the
  // plain "*".
  if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*") {
    return GlobMatches(mask.substr(0, mask.size() - 2), name);
  }
  // A trailing "." matches only names with no dot: "readme." matches "readme".
  if (!mask.empty() && mask.back() == '.' && name.find('.') == std::string_view::npos) {
    return GlobMatches(mask.substr(0, mask.size() - 1), name);
  }
  return false;
}

// Every name, the last included, is followed by CR LF; an empty list gives "".
std::string JoinLines(const std::vector<std::string>& names) {
  size_t total = 0;
  for (const auto& n : names) total += n.size() + 2;
  std::string out;
  out.reserve(total);
  for (const auto& n : names) {
    out += n;
    out += "\r\n";
  }
  return out;
}

// The separator goes only between names.
std::string JoinSeparated(const std::vector<std::string>& names, std::string_view separator) {
  size_t total = 0;
  for (const auto& n : names) total += n.size() + separator.size();
  std::string out;
  out.reserve(total);
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += separator;
    out += names[i];
  }
  return out;
}

bool LessNoCase(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char x = AsciiLower(a[i]), y = AsciiLower(b[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  // A name that is a prefix of another ignoring case comes first.
  if (a.size() != b.size()) return a.size() < b.size();
  // Names equal but for case fall back to byte order, so "ABC" sorts before "abc" and the order
  // stays strict.
  return a < b;
}

void SortNoCase(std::vector<std::string>& names) {
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return LessNoCase(a, b); });
}

std::optional<std::vector<FolderEntry>> ReadFolder(const std::string& folder) {
  // nullopt when the folder cannot be opened.
  DIR* dir = opendir(FolderToOpen(folder).c_str());
  if (!dir) return std::nullopt;
  std::vector<FolderEntry> entries = ReadOpenFolder(dir);
  closedir(dir);
  return entries;
}

bool NativePattern::HasWildcards() const { return files::HasWildcards(mask); }

NativePattern ReadPattern(std::string_view moviePattern) {
  const size_t cut = moviePattern.find_last_of("\\/:");
  std::string_view folder = cut == std::string_view::npos ? std::string_view() : moviePattern.substr(0, cut + 1);
  const std::string_view mask = cut == std::string_view::npos ? moviePattern : moviePattern.substr(cut + 1);
  // A native folder passes the translation unchanged, so the backslash that joined it to the
  // mask goes here.
  if (!folder.empty() && folder.front() == '/' && folder.back() == '\\') folder.remove_suffix(1);
  // The third member translates the whole pattern, used when there are no wildcards.
  return {platform::NativePath(folder), std::string(mask), platform::NativePath(moviePattern)};
}

std::vector<std::string> ListFiles(const std::string& nativeFolder, std::string_view mask) {
  std::vector<std::string> names;
  DIR* dir = opendir(FolderToOpen(nativeFolder).c_str());
  if (!dir) return names;
  const int fd = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    // The mask first: most entries of a large folder fail it, and then need no type.
    if (IsDotName(entry->d_name) || !MaskMatches(mask, entry->d_name)) continue;
    if (!EntryIsFolder(fd, *entry)) names.emplace_back(entry->d_name);
  }
  closedir(dir);
  SortNoCase(names);
  return names;
}

std::vector<std::string> ListFolders(const std::string& nativeFolder) {
  std::vector<std::string> names;
  const auto entries = ReadFolder(nativeFolder);
  if (!entries) return names;
  for (const FolderEntry& e : *entries) {
    // Dotted folders and those carrying an H or S letter are hidden from the list.
    if (!e.isFolder || e.name[0] == '.') continue;
    const std::string letters = StoredAttributeLetters(Joined(FolderToOpen(nativeFolder), e.name));
    if (letters.find_first_of("HS") != std::string::npos) continue;
    names.push_back(e.name);
  }
  SortNoCase(names);
  return names;
}

std::optional<FoundEntry> FindFirst(const NativePattern& pattern) {
  std::string path;
  if (!pattern.HasWildcards()) {
    path = pattern.path;
  } else {
    const std::string& folder = pattern.folder;
    std::string first;
    if (const auto entries = ReadFolder(folder)) {
      for (const FolderEntry& e : *entries)
        if (MaskMatches(pattern.mask, e.name) && (first.empty() || LessNoCase(e.name, first))) first = e.name;
    }
    // No entry can have an empty name, so "" means nothing matched.
    if (first.empty()) return std::nullopt;
    path = Joined(folder, first);
  }
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return std::nullopt;
  struct stat target {};
  // A working link reports its target's type and size; a dangling one keeps its own.
  if (S_ISLNK(info.st_mode) && stat(path.c_str(), &target) == 0) info = target;  // a dangling link is itself
  const bool folder = S_ISDIR(info.st_mode);
  return FoundEntry{path, folder, folder ? 0 : static_cast<uint64_t>(info.st_size)};
}

std::vector<std::string> FindRecursive(const NativePattern& pattern) {
  std::string folder = pattern.folder;
  const int fd = open(FolderToOpen(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {};
  // The prefix makes results read relative to the given folder, e.g. "data/" + "sub/x.txt"; with
  // no folder they are relative to the current one.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  RecursiveSearch search(pattern.mask);
  search.Walk(fd, folder);
  return search.TakeFound();
}

}  // namespace lf::system::files
