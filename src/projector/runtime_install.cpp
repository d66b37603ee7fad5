/*
 * Installs, replaces and locks the per-user player runtime folder. InstallRuntime and
 * ReplaceRuntime both wrap UnpackRuntimeBundle in a staging callback and hand it to InstallStaged
 * or ReplaceStaged, with LooksLikeRuntime deciding whether a folder counts as installed.
 * RuntimeLock opens its lock file lazily on the first lock request and keeps that one descriptor,
 * so Unlock or destruction closes it and drops whatever lock it held.
 */
#include "projector/runtime_install.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/user_folders.h"
#include "projector/runtime_bundle.h"
#include "projector/staged_install.h"

namespace lf::projector {

namespace fs = std::filesystem;

bool LooksLikeRuntime(const fs::path& dir) {
  std::error_code ec;
  // An error during the check reads as "not installed", which sends InstallStaged on to stage a
  // fresh copy.
  return fs::is_regular_file(dir / "ruffle.js", ec);
}

fs::path RuntimeLockFile() { return platform::LumenforgeDataFolder() + "/runtime.lock"; }

bool RuntimeLock::Open(std::string& error) {
  // Reusing the open descriptor makes a later request convert the existing lock instead of taking
  // a second one.
  if (fd_ >= 0) return true;
  std::error_code ec;
  fs::create_directories(path_.parent_path(), ec);
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd_ < 0) error = "cannot open " + path_.string() + ": " + std::strerror(errno);
  return fd_ >= 0;
}

bool RuntimeLock::Lock(int operation, std::string& error) {
  if (!Open(error)) return false;
  while (::flock(fd_, operation) != 0) {
    if (errno == EINTR) continue;
    // EWOULDBLOCK, met only by the non-blocking exclusive request, leaves `error` empty; that is
    // how a caller tells "in use" from a real failure.
    if (errno != EWOULDBLOCK) error = "cannot lock " + path_.string() + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool RuntimeLock::LockShared(std::string& error) { return Lock(LOCK_SH, error); }

bool RuntimeLock::TryLockExclusive(std::string& error) { return Lock(LOCK_EX | LOCK_NB, error); }

void RuntimeLock::Unlock() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool InstallRuntime(std::string_view bundle, const fs::path& dir, std::string& error) {
  auto unpack = [bundle](const fs::path& staging, std::string& e) { return UnpackRuntimeBundle(bundle, staging, e); };
  if (InstallStaged(dir, unpack, LooksLikeRuntime, error)) return true;
  // InstallStaged can fail without setting a message, so a generic one fills the gap.
  if (error.empty()) error = "cannot install the player runtime in " + dir.string();
  return false;
}

bool ReplaceRuntime(std::string_view bundle, const fs::path& dir, std::string& error) {
  auto unpack = [bundle](const fs::path& staging, std::string& e) { return UnpackRuntimeBundle(bundle, staging, e); };
  return ReplaceStaged(dir, unpack, error);
}

}  // namespace lf::projector
