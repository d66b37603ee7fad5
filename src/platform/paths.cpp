#include "platform/paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/ascii.h"
#include "platform/user_folders.h"

namespace lf::platform {

namespace {

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsDriveLetter(char c) {
  const char upper = AsciiUpper(c);
  return upper >= 'A' && upper <= 'Z';
}

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// $LUMENFORGE_DRIVE_<L>, or "" when it is unset, empty or not an absolute path.
std::string DriveOverride(char letter) {
  const std::string name = std::string("LUMENFORGE_DRIVE_") + AsciiUpper(letter);
  const char* value = std::getenv(name.c_str());
  if (!value || value[0] != '/') return "";
  return WithoutTrailingSlash(value);
}

void AppendComponent(std::string& path, std::string_view name) {
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
}

// The entry of `folder` whose name equals `name` ignoring ASCII case, the
// first in byte order when several do; "" when none does.
std::string FindIgnoringCase(const std::string& folder, std::string_view name) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return "";
  std::string best;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view candidate = entry->d_name;
    if (candidate == "." || candidate == ".." || !AsciiEqualNoCase(candidate, name)) continue;
    if (best.empty() || candidate < best) best = candidate;
  }
  closedir(dir);
  return best;
}

// `path` ends with `name`, just appended to `folder`. When no entry has that
// exact name, swaps in a case-insensitive match. Returns whether the entry
// exists, that is whether looking further down is worth it.
bool MatchLastComponent(const std::string& folder, std::string_view name, std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) == 0) return true;
  if (errno != ENOENT) return false;
  const std::string match = FindIgnoringCase(folder, name);
  if (match.empty()) return false;
  path.replace(path.size() - name.size(), name.size(), match);
  return true;
}

// `base` followed by the '/'-separated components of `tail`, each one as it is
// spelled on disk. Components below one that does not exist stay as written;
// "." and ".." are kept as written; repeated separators collapse to one.
std::string WithComponentsOnDisk(std::string base, std::string_view tail) {
  bool lookingUp = true;
  size_t start = 0;
  while (start <= tail.size()) {
    const size_t end = std::min(tail.find('/', start), tail.size());
    const std::string_view name = tail.substr(start, end - start);
    const std::string folder = base;
    AppendComponent(base, name);
    if (lookingUp && !name.empty()) lookingUp = MatchLastComponent(folder, name, base);
    start = end + 1;
  }
  return base;
}

// `root` followed by `rest`, the part after the drive or the leading
// separator, with its own leading separators dropped.
std::string UnderRoot(const std::string& root, std::string_view rest, bool lookUp) {
  const size_t first = std::min(rest.find_first_not_of('/'), rest.size());
  const std::string_view tail = rest.substr(first);
  if (tail.empty()) {
    std::string path = root;
    if (!rest.empty()) AppendComponent(path, "");
    return path;
  }
  if (!lookUp) {
    std::string path = root;
    AppendComponent(path, tail);
    return path;
  }
  return WithComponentsOnDisk(root, tail);
}

std::string OnDrive(char letter, std::string_view rest) {
  const std::string root = DriveFolder(letter);
  if (root.empty()) {
    return UnderRoot(std::string(UnmappedRoot()) + "/drive_" + AsciiLower(letter), rest, false);
  }
  if (AsciiUpper(letter) == 'C' && DriveOverride('C').empty()) {
    std::error_code ignored;  // a drive folder that cannot be made simply leaves its paths missing
    std::filesystem::create_directories(root, ignored);
  }
  return UnderRoot(root, rest, true);
}

}  // namespace

std::string DriveFolder(char letter) {
  if (!IsDriveLetter(letter)) return "";
  if (std::string folder = DriveOverride(letter); !folder.empty()) return folder;
  switch (AsciiUpper(letter)) {
    case 'C': return LumenforgeDataFolder() + "/drive_c";
    case 'Z': return "/";
    default: return "";
  }
}

std::string DriveCFolder() { return DriveFolder('C'); }

std::string NativePath(std::string_view moviePath) {
  // The system's calls would stop at a NUL and reach a different file.
  if (moviePath.find('\0') != std::string_view::npos) return std::string(UnmappedRoot()) + "/invalid";
  if (moviePath.empty() || moviePath.front() == '/') return std::string(moviePath);

  std::string path(moviePath);
  std::replace(path.begin(), path.end(), '\\', '/');
  const std::string_view view = path;
  if (view.size() >= 2 && IsDriveLetter(view[0]) && view[1] == ':') return OnDrive(view[0], view.substr(2));
  if (view.size() >= 2 && view[0] == '/' && view[1] == '/') {
    return UnderRoot(std::string(UnmappedRoot()) + "/unc", view, false);  // \\server\share
  }
  if (view.front() == '/') return UnderRoot("/", view, true);  // rooted on the current folder's drive
  return WithComponentsOnDisk("", view);
}

}  // namespace lf::platform
