#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace lf::platform {

mode_t NewFileMode() {
  // Linux reports the umask in /proc/self/status ("Umask:\t0022") since 4.7.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Umask:", 0) == 0) return 0666 & ~static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 0644;  // the usual umask, where the kernel does not say
}

bool SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  close(fd);
  return synced;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::optional<std::string> ReadWholeFile(const std::string& nativePath) {
  const int fd = open(nativePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return std::nullopt;
  }
  std::string bytes;
  if (S_ISREG(info.st_mode)) bytes.reserve(static_cast<size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return std::nullopt;
    }
    bytes.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return bytes;
}

namespace {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// The file a write replaces: the target of a link, so that the link stays a link.
std::string WriteTarget(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return path;  // a dangling link: the write replaces it
  std::string target = resolved;
  free(resolved);
  return target;
}

}  // namespace

platform::WriteResult WriteWholeFile(const std::string& nativePath, std::string_view bytes) {
  if (nativePath.empty() || nativePath.back() == '/') return platform::WriteResult::kCannotCreate;
  const std::string path = WriteTarget(nativePath);
  struct stat info {};
  const bool exists = stat(path.c_str(), &info) == 0;
  if (exists && (S_ISDIR(info.st_mode) || (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0))
    return platform::WriteResult::kCannotCreate;
  const size_t slash = path.rfind('/');
  std::string temp = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".lumenforge-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return platform::WriteResult::kCannotCreate;
  fchmod(fd, exists ? (info.st_mode & 07777) : NewFileMode());
  // The bytes reach the disk before the rename, so that a power loss leaves the old file or the
  // new one, never an empty one.
  const bool written = WriteAll(fd, bytes) && fdatasync(fd) == 0;
  const bool closed = close(fd) == 0;
  if (!written || !closed || rename(temp.c_str(), path.c_str()) != 0) {
    unlink(temp.c_str());
    return platform::WriteResult::kWriteFailed;
  }
  SyncFolder(FolderOf(path));
  return platform::WriteResult::kOk;
}

void ThrowIfFailed(platform::WriteResult result, std::string_view moviePath) {
  if (result == platform::WriteResult::kCannotCreate)
    throw std::runtime_error("Cannot create file " + std::string(moviePath));
  if (result == platform::WriteResult::kWriteFailed)
    throw std::runtime_error("Cannot write file " + std::string(moviePath));
}

}  // namespace lf::platform
