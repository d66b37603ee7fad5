#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace lf::platform {

namespace {

mode_t CurrentUmask() {
  // Linux reports the umask in /proc/self/status ("Umask:\t0022") since 4.7.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
  }
  return 022;  // the usual umask, where the kernel does not say
}

}  // namespace

mode_t NewFileMode() { return 0666 & ~CurrentUmask(); }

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

constexpr size_t kWriteChunk = 4u << 20;

std::string Reason(int error) { return std::strerror(error); }

bool WriteAll(int fd, std::string_view bytes, const std::function<void(uint64_t, uint64_t)>& progress) {
  const uint64_t total = bytes.size();
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), std::min(bytes.size(), kWriteChunk));
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
    if (progress) progress(total - bytes.size(), total);
  }
  return true;
}

struct Target {
  std::string path;
  // A link of /proc (/dev/stdout is /proc/self/fd/1): what it names is an open file, which
  // can be written into but not replaced, and its text is no path to follow.
  bool openFile = false;
};

// The path a write goes to: links followed to the name they finally point to, which need not
// exist yet (a dangling link gets its target created), so that a link stays a link.
std::optional<Target> WriteTarget(const std::string& path, std::string& error) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return Target{current, false};
    if (current.rfind("/proc/", 0) == 0) return Target{current, true};
    std::string target(PATH_MAX, '\0');
    const ssize_t n = readlink(current.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<size_t>(n) >= target.size()) {
      error = "cannot read the link " + path + ": " + Reason(n < 0 ? errno : ENAMETOOLONG);
      return std::nullopt;
    }
    target.resize(static_cast<size_t>(n));
    current = target[0] == '/' ? target : FolderOf(current) + "/" + target;
  }
  error = "cannot write " + path + ": " + Reason(ELOOP);
  return std::nullopt;
}

// What a path is when it is not a regular file: "a folder", "a block device", ...
const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

WriteOutcome Failed(WriteResult result, std::string error) { return {result, std::move(error)}; }

// A device or a pipe the caller named: the bytes go into it as they are.
WriteOutcome WriteIntoStream(const std::string& shown, const std::string& path, std::string_view bytes,
                             const FileWrite& how) {
  // Appending: a file behind /dev/stdout keeps what the shell's ">>" put before.
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Failed(WriteResult::kCannotCreate, "cannot open " + shown + ": " + Reason(errno));
  const bool written = WriteAll(fd, bytes, how.progress);
  const int writeError = errno;
  const bool closed = close(fd) == 0;
  if (!written || !closed)
    return Failed(WriteResult::kWriteFailed, "cannot write " + shown + ": " + Reason(written ? errno : writeError));
  return {};
}

}  // namespace

WriteOutcome WriteFileSafely(const std::string& nativePath, std::string_view bytes, const FileWrite& how) {
  const std::string& shown = nativePath;
  if (nativePath.empty()) return Failed(WriteResult::kCannotCreate, "cannot create a file without a name");
  if (nativePath.back() == '/') return Failed(WriteResult::kCannotCreate, shown + " names a folder, not a file");
  std::string error;
  const std::optional<Target> target = WriteTarget(nativePath, error);
  if (!target) return Failed(WriteResult::kCannotCreate, error);
  const std::string& path = target->path;
  struct stat info {};
  const bool exists = stat(path.c_str(), &info) == 0;
  if (!exists && errno != ENOENT)
    return Failed(WriteResult::kCannotCreate, "cannot create " + shown + ": " + Reason(errno));
  if (target->openFile) {
    if (how.intoStreams && exists && !S_ISDIR(info.st_mode) && !S_ISBLK(info.st_mode))
      return WriteIntoStream(shown, path, bytes, how);
    return Failed(WriteResult::kCannotCreate, shown + " names an open file, not a file to replace");
  }
  if (exists && !S_ISREG(info.st_mode)) {
    if (how.intoStreams && (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)))
      return WriteIntoStream(shown, path, bytes, how);
    return Failed(WriteResult::kCannotCreate, shown + " is " + KindOf(info.st_mode) + ", not a file");
  }
  if (exists && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
    return Failed(WriteResult::kCannotCreate, "cannot replace " + shown + ": it is read-only");
  const size_t slash = path.rfind('/');
  std::string temp = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".lumenforge-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return Failed(WriteResult::kCannotCreate, "cannot create " + shown + ": " + Reason(errno));
  mode_t mode = exists ? (info.st_mode & 07777) : NewFileMode();
  if (how.executable) mode |= 0111 & ~CurrentUmask() & ((mode & 0444) >> 2);
  fchmod(fd, mode);
  // A file replaced as root keeps its owner; anyone else cannot give a file away, and need not.
  if (exists && (info.st_uid != geteuid() || info.st_gid != getegid())) (void)fchown(fd, info.st_uid, info.st_gid);
  // The bytes reach the disk before the rename, so that a power loss leaves the old file or the
  // new one, never an empty one.
  const bool written = WriteAll(fd, bytes, how.progress) && fdatasync(fd) == 0;
  const int writeError = errno;
  const bool closed = close(fd) == 0;
  if (!written || !closed) {
    const int reason = written ? errno : writeError;
    unlink(temp.c_str());
    return Failed(WriteResult::kWriteFailed, "cannot write " + shown + ": " + Reason(reason));
  }
  if (rename(temp.c_str(), path.c_str()) != 0) {
    const int reason = errno;
    unlink(temp.c_str());
    return Failed(WriteResult::kWriteFailed, "cannot replace " + shown + ": " + Reason(reason));
  }
  SyncFolder(FolderOf(path));
  return {};
}

platform::WriteResult WriteWholeFile(const std::string& nativePath, std::string_view bytes) {
  return WriteFileSafely(nativePath, bytes, {}).result;
}

void ThrowIfFailed(platform::WriteResult result, std::string_view moviePath) {
  if (result == platform::WriteResult::kCannotCreate)
    throw std::runtime_error("Cannot create file " + std::string(moviePath));
  if (result == platform::WriteResult::kWriteFailed)
    throw std::runtime_error("Cannot write file " + std::string(moviePath));
}

}  // namespace lf::platform
