#pragma once
// Whole-file reads and writes. A write never loses the old file: the bytes go to a temporary
// file beside it, which reaches the disk and then replaces the old one (keeping its mode) only
// when everything was written. Writing through a link replaces the file it points to; the link
// stays a link. A path that names something other than a regular file is never replaced.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lf::platform {

// The file's bytes; nothing when it cannot be opened or read (a folder cannot).
std::optional<std::string> ReadWholeFile(const std::string& nativePath);

enum class WriteResult { kOk, kCannotCreate, kWriteFailed };

// Replaces the file's content with `bytes` (creating it). A read-only file (no write permission
// bit), a folder, a device, a pipe or a socket is refused with kCannotCreate; on any failure the
// old file stays as it was.
WriteResult WriteWholeFile(const std::string& nativePath, std::string_view bytes);

struct FileWrite {
  // Adds the execute bits the umask allows (to the old file's mode, or to a new file's).
  bool executable = false;
  // A character device or a pipe (/dev/stdout, a FIFO) is written into as it is, instead of
  // being refused. A block device is refused either way.
  bool intoStreams = false;
  // Called as the bytes go out: bytes written so far and in all.
  std::function<void(uint64_t done, uint64_t total)> progress;
};

struct WriteOutcome {
  WriteResult result = WriteResult::kOk;
  // For a failure, what went wrong with the system's reason: "cannot create out/m.swf:
  // Permission denied", "out is a folder".
  std::string error;
  bool ok() const { return result == WriteResult::kOk; }
};

// WriteWholeFile with choices and the reason of a failure.
WriteOutcome WriteFileSafely(const std::string& nativePath, std::string_view bytes, const FileWrite& how);

// The mode a new file gets: 0666 less the process's umask, which is read without changing it
// (changing it, even for a moment, would give files that other threads create the wrong mode).
mode_t NewFileMode();

// Makes the renames done in `folder` survive a power loss; false when the folder cannot be synced.
bool SyncFolder(const std::string& folder);

// The folder a file's path lies in ("." for a bare name).
std::string FolderOf(const std::string& path);

// Throws the movie's error for a failed write: "Cannot create file PATH" or
// "Cannot write file PATH", with the path as the movie gave it.
void ThrowIfFailed(WriteResult result, std::string_view moviePath);

}  // namespace lf::platform
