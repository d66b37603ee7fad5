#pragma once
// Whole-file reads and writes. A write never loses the old file: the bytes go to a temporary
// file beside it, which reaches the disk and then replaces the old one (keeping its mode) only
// when everything was written. Writing through a link replaces the file it points to.
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace lf::platform {

// The file's bytes; nothing when it cannot be opened or read (a folder cannot).
std::optional<std::string> ReadWholeFile(const std::string& nativePath);

enum class WriteResult { kOk, kCannotCreate, kWriteFailed };

// Replaces the file's content with `bytes` (creating it). A read-only file (no write permission
// bit) is refused with kCannotCreate; on any failure the old file stays as it was.
WriteResult WriteWholeFile(const std::string& nativePath, std::string_view bytes);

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
