/*
 * Finds and creates the per-user temporary folder. PrivateTempFolderPath uses XDG_RUNTIME_DIR when
 * it names an absolute folder owned by the effective user, and otherwise TempFolder() with the
 * user id appended. EnsurePrivateFolder creates the path with mode 0700, then CheckPrivate reopens
 * it without following links. The folder is refused unless this user owns it and group and others
 * have no permission bits. PrivateTempFolder runs both steps and turns a failure into an
 * exception.
 */
#include "platform/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/user_folders.h"

namespace lf::platform {

namespace {

// A relative or unset value is refused before stat is called; stat follows links, so a link to a
// folder of this user also passes here.
bool IsOwnFolder(const char* path) {
  struct stat info {};
  return path && path[0] == '/' && ::stat(path, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

// Checks the folder through a descriptor, so the entry checked is the entry opened.
bool CheckPrivate(const std::string& path, std::string& error) {
  // O_NOFOLLOW makes a symbolic link in the folder's place fail with ELOOP, and O_DIRECTORY makes
  // a file fail with ENOTDIR; both are reported as the wrong kind of entry.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    error = errno == ENOTDIR || errno == ELOOP
                ? "the temporary folder " + path + " is not a folder (a file or a link is in its place)"
                : "cannot open the temporary folder " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  const bool statted = ::fstat(fd, &info) == 0;
  ::close(fd);
  // A folder with mode 0750 gives 0750 & 077 = 050, which is non-zero, so it is refused; modes
  // such as 0700 or 0500 pass.
  if (!statted || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
    error = "the temporary folder " + path +
            " belongs to another user or is open to others; remove it and start the program again";
    return false;
  }
  return true;
}

}  // namespace

std::string PrivateTempFolderPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (IsOwnFolder(runtime)) {
    std::string folder = runtime;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder + "/lumenforge";
  }
  // For effective user id 1000 with TMPDIR unset, this gives /tmp/lumenforge-1000.
  return TempFolder() + "/lumenforge-" + std::to_string(::geteuid());
}

bool EnsurePrivateFolder(const std::string& path, std::string& error) {
  // EEXIST is not an error: whatever entry is already there goes on to CheckPrivate, which decides
  // whether it is usable.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    error = "cannot create the temporary folder " + path + ": " + std::strerror(errno);
    return false;
  }
  return CheckPrivate(path, error);
}

std::string PrivateTempFolder() {
  const std::string path = PrivateTempFolderPath();
  std::string error;
  if (!EnsurePrivateFolder(path, error)) throw std::runtime_error(error);
  return path;
}

}  // namespace lf::platform
