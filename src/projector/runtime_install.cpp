#include "projector/runtime_install.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/user_folders.h"
#include "projector/runtime_bundle.h"

namespace lf::projector {

namespace fs = std::filesystem;

namespace {

// A fresh, empty folder beside `dir`, named so that it is never taken for a runtime.
bool MakeSibling(const fs::path& dir, const char* tag, fs::path& made, std::string& error) {
  std::error_code ec;
  fs::create_directories(dir.parent_path(), ec);
  std::string pattern = (dir.parent_path() / ("." + dir.filename().string() + "-" + tag + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) {
    error = "cannot create a folder beside " + dir.string() + ": " + std::strerror(errno);
    return false;
  }
  made = pattern;
  return true;
}

void RemoveQuietly(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
}

bool Stage(std::string_view bundle, const fs::path& dir, fs::path& staging, std::string& error) {
  if (!MakeSibling(dir, "staging", staging, error)) return false;
  if (UnpackRuntimeBundle(bundle, staging, error)) return true;
  RemoveQuietly(staging);
  return false;
}

// Moves whatever is at `dir` out of the way; true when nothing is left there.
bool MoveAside(const fs::path& dir, fs::path& aside, std::string& error) {
  if (!MakeSibling(dir, "old", aside, error)) return false;
  if (::rename(dir.c_str(), aside.c_str()) == 0 || errno == ENOENT) return true;
  error = "cannot move " + dir.string() + " aside: " + std::strerror(errno);
  RemoveQuietly(aside);
  return false;
}

}  // namespace

bool LooksLikeRuntime(const fs::path& dir) {
  std::error_code ec;
  return fs::is_regular_file(dir / "ruffle.js", ec);
}

fs::path RuntimeLockFile() { return platform::LumenforgeDataFolder() + "/runtime.lock"; }

bool RuntimeLock::Open(std::string& error) {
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
  if (LooksLikeRuntime(dir)) return true;
  fs::path staging;
  if (!Stage(bundle, dir, staging, error)) return false;
  // rename() replaces nothing but an empty folder: a first start that got there first keeps its folder.
  if (::rename(staging.c_str(), dir.c_str()) != 0 && !LooksLikeRuntime(dir)) {
    // Something that is no runtime is in the way (say, what an interrupted install left).
    fs::path aside;
    if (MoveAside(dir, aside, error) && ::rename(staging.c_str(), dir.c_str()) != 0 && !LooksLikeRuntime(dir))
      error = "cannot rename " + staging.string() + " to " + dir.string() + ": " + std::strerror(errno);
    if (!aside.empty()) RemoveQuietly(aside);
  }
  RemoveQuietly(staging);  // gone already when it was renamed into place
  if (LooksLikeRuntime(dir)) return true;
  if (error.empty()) error = "cannot install the player runtime in " + dir.string();
  return false;
}

bool ReplaceRuntime(std::string_view bundle, const fs::path& dir, std::string& error) {
  fs::path staging;
  if (!Stage(bundle, dir, staging, error)) return false;
  fs::path aside;
  if (!MoveAside(dir, aside, error)) {
    RemoveQuietly(staging);
    return false;
  }
  if (::rename(staging.c_str(), dir.c_str()) != 0) {
    error = "cannot rename " + staging.string() + " to " + dir.string() + ": " + std::strerror(errno);
    ::rename(aside.c_str(), dir.c_str());  // put the old runtime back
    RemoveQuietly(staging);
    RemoveQuietly(aside);
    return false;
  }
  RemoveQuietly(aside);
  return true;
}

}  // namespace lf::projector
