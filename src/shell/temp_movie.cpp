/*
 * Picks a free temporary movie name and writes private files through POSIX calls, refusing
 * symbolic links and files owned by other users.
 */
#include "shell/temp_movie.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace lf::shell {

std::string ChooseTempMovieName(const std::string& folder) {
  std::error_code ec;
  for (int n = 0;; ++n) {
    const std::string name = n == 0 ? "rf.swf" : "rf" + std::to_string(n) + ".swf";
    // symlink_status also treats a dangling link as taken; a status error counts as free.
    if (!std::filesystem::exists(std::filesystem::symlink_status(folder + "/" + name, ec))) return name;
  }
}

void WritePrivateFile(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("Cannot create file \"" + path + "\". " + std::strerror(errno));
  struct stat info {};
  // The opened file must be a regular file owned by this user, or nothing is written and the call
  // throws.
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid();
  for (size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // An interrupted write is retried, and a write of zero bytes counts as a failure.
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // errno is saved before close, which may overwrite it.
  const int savedErrno = errno;
  // close runs even after a failed write, and a failing close also throws.
  ok = (::close(fd) == 0) && ok;
  if (!ok) throw std::runtime_error("Cannot write file \"" + path + "\". " + std::strerror(savedErrno));
}

}  // namespace lf::shell
