#pragma once
// The user's own temporary folder: where the player writes its movie copy and settings
// record and keeps its single-instance lock. Unlike the machine-wide /tmp, no other user
// can create, read or replace anything in it.
#include <string>

namespace lf::platform {

// $XDG_RUNTIME_DIR/lumenforge when XDG_RUNTIME_DIR names a folder of this user, else
// TempFolder()/lumenforge-UID. Only the path: nothing is created.
std::string PrivateTempFolderPath();

// Creates `path` with mode 0700 when it is missing. An existing entry must be a folder (not
// a symbolic link) owned by this user with no permissions for group or others. False with
// `error` otherwise; the entry is then left alone.
bool EnsurePrivateFolder(const std::string& path, std::string& error);

// PrivateTempFolderPath(), made sure of with EnsurePrivateFolder. Throws std::runtime_error
// with a message for the user when it cannot be had.
std::string PrivateTempFolder();

}  // namespace lf::platform
