/*
 * Writes a download either to a hidden temporary file in the target's folder, which Commit renames
 * over the target, or straight onto an existing file opened for appending. Commit flushes, syncs
 * and closes the file before the rename and then syncs the folder, so the rename comes only after
 * the data is on disk. A DownloadFile destroyed without Commit is discarded; after a failed write
 * every later Write returns false.
 */
#include "net/download_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "platform/whole_file.h"

namespace lf::net {

namespace {

// 1 MiB of stdio buffer, so most chunks reach the file in large writes.
constexpr size_t kWriteBuffer = 1 << 20;

// Uses errno as left by the failed call, or as set just before.
[[noreturn]] void CannotCreate(const std::string& path) {
  throw std::runtime_error("Cannot create file \"" + path + "\". " + std::strerror(errno));
}

}  // namespace

DownloadFile::DownloadFile(std::string target, std::string temporary, FILE* file)
    : target_(std::move(target)), temporary_(std::move(temporary)), file_(file) {
  // setvbuf comes before any write, as stdio requires.
  std::setvbuf(file_, nullptr, _IOFBF, kWriteBuffer);
}

std::unique_ptr<DownloadFile> DownloadFile::Create(const std::string& path) {
  if (path.empty()) throw std::runtime_error("Cannot create file \"\". No file name given.");
  struct stat info {};
  // A trailing slash or an existing folder is refused with EISDIR before any temporary file is
  // made.
  if (path.back() == '/' || (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))) {
    errno = EISDIR;  // a folder is no target, and nothing is made beside it
    CannotCreate(path);
  }
  const std::filesystem::path target(path);
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  // "/data/movie.mkv" gives "/data/.movie.mkv.XXXXXX" and "movie.mkv" gives "./.movie.mkv.XXXXXX";
  // the same folder keeps the later rename on one file system.
  std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) CannotCreate(path);
  ::fchmod(fd, platform::NewFileMode());
  FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    ::close(fd);
    ::unlink(pattern.c_str());
    CannotCreate(path);
  }
  return std::unique_ptr<DownloadFile>(new DownloadFile(path, pattern, file));
}

std::unique_ptr<DownloadFile> DownloadFile::Append(const std::string& path) {
  // "a" appends after any existing bytes, and glibc's "e" opens with O_CLOEXEC.
  FILE* file = std::fopen(path.c_str(), "abe");
  if (!file) CannotCreate(path);
  return std::unique_ptr<DownloadFile>(new DownloadFile(path, "", file));
}

DownloadFile::~DownloadFile() {
  if (!done_) Discard();
}

bool DownloadFile::Write(std::string_view data) {
  if (failed_ || !file_) return false;
  if (std::fwrite(data.data(), 1, data.size(), file_) != data.size()) failed_ = true;
  // Bytes are counted after the write attempt, whatever its outcome.
  written_ += static_cast<long long>(data.size());
  return !failed_;
}

bool DownloadFile::Commit() {
  // A second Commit only reports the first outcome.
  if (done_) return !failed_;
  done_ = true;
  // The bytes reach the disk before the rename: a power loss leaves the old file or the new one.
  if (std::fflush(file_) != 0) failed_ = true;
  // EINVAL and EROFS are file systems that cannot sync, which is not treated as a failure.
  if (::fdatasync(::fileno(file_)) != 0 && errno != EINVAL && errno != EROFS) failed_ = true;  // EINVAL: cannot sync
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  // An appended file is already in place, so its result is that of the flush, sync and close.
  if (temporary_.empty()) return !failed_;
  if (!failed_ && std::rename(temporary_.c_str(), target_.c_str()) == 0) {
    platform::SyncFolder(platform::FolderOf(target_));
    return true;
  }
  ::unlink(temporary_.c_str());
  return failed_ = true, false;
}

void DownloadFile::Discard() {
  done_ = true;
  // fclose still writes out buffered bytes, which is how an appended file keeps what it received.
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

long long ExistingFileSize(const std::string& path) {
  struct stat info {};
  // A missing path, a failed stat and anything but a regular file all give -1.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return static_cast<long long>(info.st_size);
}

}  // namespace lf::net
