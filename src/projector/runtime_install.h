#pragma once
// The per-user player runtime folder: installing and replacing it without ever showing a
// half-written folder, and the lock that keeps it from being replaced under a running player.
#include <filesystem>
#include <string>
#include <string_view>

namespace lf::projector {

// The analog of a loadable control file: a folder holding the runtime's entry script.
bool LooksLikeRuntime(const std::filesystem::path& dir);

// A lock on the runtime folder, kept in a file beside it (the folder itself is swapped on
// replacement). Players hold it shared for as long as they use the folder; a replacement
// needs it exclusive. Closing releases it, so it ends with the process at the latest.
class RuntimeLock {
 public:
  explicit RuntimeLock(std::filesystem::path lockFile) : path_(std::move(lockFile)) {}
  ~RuntimeLock() { Unlock(); }
  RuntimeLock(const RuntimeLock&) = delete;
  RuntimeLock& operator=(const RuntimeLock&) = delete;

  // Waits until no replacement is under way, then holds the lock shared.
  bool LockShared(std::string& error);
  // Holds the lock exclusively, without waiting. False when another process holds it (the
  // runtime is in use; `error` stays empty) or the lock file cannot be opened (`error` says why).
  // A shared lock held before may be lost when this fails.
  bool TryLockExclusive(std::string& error);
  void Unlock();
  bool Held() const { return fd_ >= 0; }

 private:
  bool Open(std::string& error);
  bool Lock(int operation, std::string& error);

  std::filesystem::path path_;
  int fd_ = -1;
};

// The lock file of RuntimeInstallFolder().
std::filesystem::path RuntimeLockFile();

// Installs `bundle` as `dir` unless `dir` already holds a runtime. The bundle is unpacked into
// a staging folder beside `dir` and renamed into place, so that two first starts never write
// into one folder and a player never sees a half-written runtime; when another start got
// there first, its folder stays. False with `error` when nothing usable could be installed.
bool InstallRuntime(std::string_view bundle, const std::filesystem::path& dir, std::string& error);

// Replaces `dir` by the runtime in `bundle`: staged first, then swapped in, then the old folder
// removed. A bundle that cannot be unpacked leaves the old folder as it was. The caller holds
// the exclusive lock.
bool ReplaceRuntime(std::string_view bundle, const std::filesystem::path& dir, std::string& error);

}  // namespace lf::projector
