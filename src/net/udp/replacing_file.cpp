/*
 * Writes a download into a temporary file beside the target, named with a unique ".part" suffix.
 * Writes are buffered in memory up to 256 KiB. Commit flushes, closes, copies the target's
 * permission bits (or uses 0666 less the umask for a new file) and renames over the target. Any
 * failure records errno's text and calls Cancel, which closes and unlinks the temporary file, so a
 * failed transfer leaves the target untouched.
 */
#include "net/udp/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace lf::net {
namespace {

constexpr size_t kBufferSize = 256 * 1024;

// The process's umask, read without changing it.
mode_t CurrentUmask() {
  // The Umask: line of /proc/self/status holds the umask in octal, whereas umask() can only be
  // read by setting it. When the line is missing, 022 is assumed.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  return 022;
}

}  // namespace

bool ReplacingFile::Open() {
  std::vector<char> name(target_.begin(), target_.end());
  const std::string suffix = ".partXXXXXX";
  name.insert(name.end(), suffix.begin(), suffix.end());
  name.push_back('\0');
  // mkostemp replaces the six X's with a unique suffix and creates the file with mode 0600, so
  // Commit must set the real mode.
  fd_ = mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) return Fail("cannot create");
  temp_ = name.data();
  buffer_.reserve(kBufferSize);
  return true;
}

bool ReplacingFile::Write(const char* data, size_t size) {
  if (fd_ < 0) return false;
  buffer_.append(data, size);
  // For example, writes of 1025 bytes first reach 256 KiB on the 256th call, which then writes the
  // whole buffer out.
  return buffer_.size() < kBufferSize || Flush();
}

bool ReplacingFile::Flush() {
  size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    // A partial write resumes where it stopped, and an interrupted call is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail("cannot write");
    done += static_cast<size_t>(n);
  }
  buffer_.clear();
  return true;
}

bool ReplacingFile::Commit() {
  if (fd_ < 0 || !Flush()) return false;
  struct stat existing {};
  const mode_t mode = ::stat(target_.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : (0666 & ~CurrentUmask());
  ::fchmod(fd_, mode);
  // close can report a delayed write error, so its result must be known before the rename.
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  if (!closed) return Fail("cannot write");
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return Fail("cannot replace");
  temp_.clear();
  return true;
}

void ReplacingFile::Cancel() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  buffer_.clear();
}

bool ReplacingFile::Fail(const std::string& what) {
  // errno is read before Cancel, whose close and unlink could change it.
  error_ = what + " " + target_ + ": " + std::strerror(errno);
  Cancel();
  return false;
}

}  // namespace lf::net
