/*
 * Reads and writes whole files at native paths. Reading uses POSIX calls and collects the bytes
 * into a string; writing goes through QSaveFile, so the new contents take the old file's place
 * only when commit succeeds. ThrowIfFailed turns the write outcome into an error worded with the
 * path as the movie gave it.
 */
#include "system/files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSaveFile>
#include <cerrno>
#include <stdexcept>

namespace lf::files {

std::optional<std::string> ReadWholeFile(const std::string& nativePath) {
  const int fd = open(nativePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  // Opening a folder read-only can succeed, so a folder is refused here after fstat.
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return std::nullopt;
  }
  std::string bytes;
  // Only a regular file's size is meaningful for reserving; other files are still read until end
  // of file.
  if (S_ISREG(info.st_mode)) bytes.reserve(static_cast<size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      // A read cut short by a signal is retried rather than treated as a failure.
      if (errno == EINTR) continue;
      close(fd);
      return std::nullopt;
    }
    bytes.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return bytes;
}

WriteResult WriteWholeFile(const std::string& nativePath, std::string_view bytes) {
  struct stat info {};
  // An empty path or one ending in a slash names no file.
  if (nativePath.empty() || nativePath.back() == '/') return WriteResult::kCannotCreate;
  if (stat(nativePath.c_str(), &info) == 0) {
    // An existing folder, or an existing file with no write permission bit for owner, group or
    // others, is refused before QSaveFile is asked to replace it.
    if (S_ISDIR(info.st_mode) || (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return WriteResult::kCannotCreate;
  }
  QSaveFile file(QString::fromStdString(nativePath));
  if (!file.open(QIODevice::WriteOnly)) return WriteResult::kCannotCreate;
  const auto size = static_cast<qint64>(bytes.size());
  if (file.write(bytes.data(), size) != size) {
    file.cancelWriting();
    file.commit();
    return WriteResult::kWriteFailed;
  }
  return file.commit() ? WriteResult::kOk : WriteResult::kWriteFailed;
}

// kOk throws nothing; each failure kind has its own message.
void ThrowIfFailed(WriteResult result, std::string_view moviePath) {
  if (result == WriteResult::kCannotCreate) throw std::runtime_error("Cannot create file " + std::string(moviePath));
  if (result == WriteResult::kWriteFailed) throw std::runtime_error("Cannot write file " + std::string(moviePath));
}

}  // namespace lf::files
