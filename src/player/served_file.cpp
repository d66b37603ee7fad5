/*
 * Resolves a path below a served folder with realpath, checks that the result stays inside the
 * resolved folder and is a regular file, and returns an open read-only descriptor with its size in
 * a move-only owner that closes it. The status travels with the result: 200 only with an open
 * file, 404 for anything missing or unresolvable, 403 for escapes and non-regular files. The move
 * operations, destructor and Release keep one rule: each descriptor has at most one owner, and -1
 * means none.
 */
#include "player/served_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>

namespace lf::player {

namespace {

std::optional<std::string> RealPath(const std::string& path) {
  // realpath with a null buffer returns memory from malloc, so the unique_ptr frees it with
  // std::free; a null result (missing file, broken link, no permission) becomes nullopt.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

bool IsInside(const std::string& path, const std::string& folder) {
  // The added slash stops a sibling such as /srv/media2 passing as inside /srv/media; "/" already
  // ends in one. The strict size test keeps the folder itself from counting as inside.
  const std::string prefix = folder == "/" ? folder : folder + "/";
  return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

ServedFileResult Refused(int status) {
  ServedFileResult result;
  result.status = status;
  return result;
}

}  // namespace

ServedFile::ServedFile(ServedFile&& other) noexcept : fd_(other.fd_), size_(other.size_) { other.fd_ = -1; }

ServedFile& ServedFile::operator=(ServedFile&& other) noexcept {
  if (this != &other) {
    // The descriptor held before is closed so it does not leak; the source is left at -1 so its
    // destructor closes nothing.
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    size_ = other.size_;
    other.fd_ = -1;
  }
  return *this;
}

ServedFile::~ServedFile() {
  if (fd_ >= 0) ::close(fd_);
}

int ServedFile::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

ServedFileResult OpenServedFile(const std::string& root, const std::string& relative) {
  // An absolute `relative` would escape `root` once joined below.
  if (root.empty() || relative.empty() || relative.front() == '/') return Refused(404);
  const std::optional<std::string> realRoot = RealPath(root);
  if (!realRoot) return Refused(404);
  const std::optional<std::string> realFile = RealPath(*realRoot + "/" + relative);
  if (!realFile) return Refused(404);
  if (!IsInside(*realFile, *realRoot)) return Refused(403);

  // Checked before opening, so that a pipe is never opened at all; checked again on
  // the open descriptor, in case the name changed in between.
  struct stat before {};
  if (::stat(realFile->c_str(), &before) != 0) return Refused(404);
  if (!S_ISREG(before.st_mode)) return Refused(403);
  // O_NONBLOCK keeps open from waiting for a writer if the name has become a FIFO since the stat;
  // O_NOFOLLOW refuses a last link swapped in after realpath.
  const int fd = ::open(realFile->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  // ENOENT means the file vanished after the stat; every other failure, ELOOP from O_NOFOLLOW
  // included, is 403.
  if (fd < 0) return Refused(errno == ENOENT ? 404 : 403);
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    return Refused(403);
  }
  ServedFileResult result;
  result.file = ServedFile(fd, static_cast<uint64_t>(opened.st_size));
  result.status = 200;
  return result;
}

}  // namespace lf::player
