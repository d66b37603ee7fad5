/*
 * Writes and reads back the main window's temporary files through raw POSIX descriptors, so that
 * each open can refuse symbolic links and set close-on-exec. Every failure becomes a
 * std::runtime_error built by Throw from the path and the strerror text. CreateTempMovie claims a
 * name with O_EXCL. PassThroughFile holds a FolderLock on the folder around WritePrivateFile,
 * ReadWhole and unlink, so the passage file exists only while the lock is held.
 */
#include "projector/temp_movie.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace lf::projector {

namespace {

constexpr int kMaxMovieNames = 10000;

[[noreturn]] void Throw(const std::string& what, const std::string& path, int error) {
  throw std::runtime_error(what + " \"" + path + "\". " + std::strerror(error));
}

// n = 0 gives "rf.swf" and n = 3 gives "rf3.swf".
std::string MovieName(int n) { return n == 0 ? "rf.swf" : "rf" + std::to_string(n) + ".swf"; }

// Writes all of `bytes` and closes `fd`; false with errno set on failure.
bool WriteAllAndClose(int fd, std::string_view bytes) {
  bool ok = true;
  for (size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 counts as a failure, which ends the loop instead of spinning.
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // close can overwrite errno, so the write's errno is restored and callers report the write
  // failure.
  const int savedErrno = errno;
  const bool closed = ::close(fd) == 0;
  if (!ok) errno = savedErrno;
  return ok && closed;
}

std::string ReadWhole(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) Throw("Cannot open file", path, errno);
  std::string text;
  char buffer[16384];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int savedErrno = errno;
      ::close(fd);
      Throw("Cannot read file", path, savedErrno);
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

// Holds an exclusive lock on a folder for as long as it lives.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) {
    if (fd_ < 0) Throw("Cannot open folder", folder, errno);
    // Blocks until every other holder of the lock has closed its descriptor; only EINTR retries.
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      const int savedErrno = errno;
      ::close(fd_);
      Throw("Cannot lock folder", folder, savedErrno);
    }
  }
  ~FolderLock() { ::close(fd_); }  // closing releases the lock
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_;
};

}  // namespace

std::string CreateTempMovie(const std::string& folder, std::string_view bytes) {
  for (int n = 0; n < kMaxMovieNames; ++n) {
    const std::string name = MovieName(n);
    const std::string path = folder + "/" + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Any existing entry moves on to the next number. After 10000 taken names the call fails with
    // EEXIST, naming rf10000.swf.
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) Throw("Cannot create file", path, errno);
    if (!WriteAllAndClose(fd, bytes)) {
      const int savedErrno = errno;
      ::unlink(path.c_str());
      Throw("Cannot write file", path, savedErrno);
    }
    return name;
  }
  Throw("Cannot create file", folder + "/" + MovieName(kMaxMovieNames), EEXIST);
}

std::string PassThroughFile(const std::string& folder, const std::string& name, std::string_view bytes) {
  const FolderLock lock(folder);
  const std::string path = folder + "/" + name;
  WritePrivateFile(path, bytes);
  std::string text;
  // The file is unlinked whether or not the read succeeds, and the exception is then rethrown.
  try {
    text = ReadWhole(path);
  } catch (...) {
    ::unlink(path.c_str());
    throw;
  }
  ::unlink(path.c_str());
  return text;
}

void WritePrivateFile(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) Throw("Cannot create file", path, errno);
  struct stat info {};
  // Accepts only a regular file owned by the effective user; a FIFO or another user's file is
  // refused with EPERM.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
    ::close(fd);
    Throw("Cannot write file", path, EPERM);
  }
  if (!WriteAllAndClose(fd, bytes)) Throw("Cannot write file", path, errno);
}

}  // namespace lf::projector
