/*
 * Copies, deletes and creates files and folders on native paths. ShellCopy splits wildcard sources
 * with the listing helpers (ReadFolder, MaskMatches) and hands each match to CopyOne, which works
 * through std::filesystem with error codes, so copy failures are silent. Deletion looks at a path
 * with lstat and removes folder trees through descriptors opened relative to their parent, so
 * links are removed rather than entered. MakeFolders and DeleteFolderTree strip trailing slashes
 * before they work.
 */
#include "system/files/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "system/files/listing.h"

namespace lf::system::files {

namespace fs = std::filesystem;

namespace {

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// True when `inner` is `outer` or lies below it (both canonical).
bool IsWithin(const fs::path& inner, const fs::path& outer) {
  // Components are compared, not characters, so "/a/bc" is not within "/a/b".
  auto o = outer.begin(), i = inner.begin();
  for (; o != outer.end(); ++o, ++i)
    if (i == inner.end() || *i != *o) return false;
  return true;
}

void CopyOne(const fs::path& source, const fs::path& destination) {
  std::error_code ec;
  // symlink_status keeps a link source a link instead of following it.
  const fs::file_status status = fs::symlink_status(source, ec);
  if (ec || !fs::exists(status)) return;
  fs::path target = destination;
  // An existing destination folder receives the source under its own name; otherwise the
  // destination is the new name.
  if (fs::is_directory(destination, ec)) target /= source.filename();
  if (fs::is_directory(status)) {
    const fs::path from = fs::weakly_canonical(source, ec);
    const fs::path to = fs::weakly_canonical(target, ec);
    // Stops a folder being copied into itself or its own subtree, such as /a into /a/b, which
    // would recurse.
    if (IsWithin(to, from)) return;
  }
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  // An existing link at the target is removed first, as copying a link does not overwrite one.
  if (fs::is_symlink(status) && fs::is_symlink(fs::symlink_status(target, ec))) fs::remove(target, ec);
  fs::copy(source, target,
           fs::copy_options::recursive | fs::copy_options::copy_symlinks | fs::copy_options::overwrite_existing, ec);
}

bool IsDirectoryEntry(int dirFd, const dirent& entry) {
  // Some file systems report DT_UNKNOWN, and then the entry is examined without following a link,
  // so a link to a folder counts as a file.
  if (entry.d_type == DT_DIR) return true;
  if (entry.d_type != DT_UNKNOWN) return false;
  struct stat info {};
  return fstatat(dirFd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

// Deletes the folder `name` of the folder `parentFd` with its contents; the folder is opened
// without following a link, so a link swapped in meanwhile is never entered.
bool RemoveFolderAt(int parentFd, const char* name) {
  const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return false;
  }
  // Names are gathered before anything is deleted, so the directory stream is not changed while it
  // is read.
  std::vector<std::pair<std::string, bool>> entries;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view n = entry->d_name;
    if (n == "." || n == "..") continue;
    entries.emplace_back(entry->d_name, IsDirectoryEntry(fd, *entry));
  }
  bool all = true;
  for (const auto& [entryName, isFolder] : entries) {
    // Deletion goes on after a failure, so as much as possible is removed.
    const bool removed = isFolder ? RemoveFolderAt(fd, entryName.c_str()) : unlinkat(fd, entryName.c_str(), 0) == 0;
    all = all && removed;
  }
  closedir(dir);
  // The folder itself is removed only when every entry inside it went.
  return all && unlinkat(parentFd, name, AT_REMOVEDIR) == 0;
}

}  // namespace

bool DeleteFileEntry(const std::string& nativePath) {
  struct stat info {};
  // lstat lets a link be deleted while a folder, or a missing path, returns false.
  if (lstat(nativePath.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
  // A link is removed whatever its own permission bits show.
  if (!S_ISLNK(info.st_mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  return unlink(nativePath.c_str()) == 0;
}

void ShellCopy(const NativePattern& source, const std::string& nativeDestination) {
  const fs::path destination = nativeDestination;
  // Without wildcards the whole source path is copied as one entry.
  if (!source.HasWildcards()) return CopyOne(source.path, destination);
  const std::string& folder = source.folder;
  const auto entries = ReadFolder(folder);
  if (!entries) return;
  std::error_code ec;
  // The destination is created as a folder for a wildcard copy even when nothing matches.
  fs::create_directories(destination, ec);
  for (const FolderEntry& e : *entries)
    if (MaskMatches(source.mask, e.name)) CopyOne(fs::path(folder.empty() ? "." : folder) / e.name, destination);
}

bool MakeFolders(const std::string& nativePath) {
  std::error_code ec;
  const std::string path = WithoutTrailingSlashes(nativePath);
  fs::create_directories(path, ec);
  // The result of create_directories is not trusted; an already existing folder also gives true.
  return IsFolder(path);
}

bool DeleteFolderTree(const std::string& nativePath) {
  const std::string path = WithoutTrailingSlashes(nativePath);
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return false;
  // A link given as the folder is unlinked, never followed.
  if (S_ISLNK(info.st_mode)) return unlink(path.c_str()) == 0;
  if (!S_ISDIR(info.st_mode)) return false;
  // AT_FDCWD resolves a relative path against the current directory.
  return RemoveFolderAt(AT_FDCWD, path.c_str());
}

bool IsFolder(const std::string& nativePath) {
  struct stat info {};
  // An empty path means the current folder.
  return stat(nativePath.empty() ? "." : nativePath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string CanonicalPath(const std::string& nativePath) {
  if (nativePath.empty()) return "";
  // With a null buffer realpath allocates the result, which is freed after copying.
  char* resolved = realpath(nativePath.c_str(), nullptr);
  if (!resolved) return "";
  std::string out = resolved;
  free(resolved);
  return out;
}

}  // namespace lf::system::files
