#pragma once
// File and folder operations on native paths. None of them follows a symbolic link when it
// deletes; copies copy links as links.
#include <string>
#include <string_view>

#include "system/files/listing.h"

namespace lf::system::files {

// Deletes a file (or a link). A folder, and a read-only file (no write permission bit), stay,
// as the system the movies were written for refuses to delete those.
bool DeleteFileEntry(const std::string& nativePath);

// Copies a file or a folder with everything in it, as the shell's copy does: into
// `destination` when that is an existing folder, else under that name, creating missing
// parent folders and replacing existing files. A source whose last component holds wildcards
// copies every match into the destination folder. A folder is never copied into itself.
void ShellCopy(const NativePattern& source, const std::string& nativeDestination);

// Creates the folder and its missing parents; false when it is not there afterwards.
bool MakeFolders(const std::string& nativePath);

// Deletes a folder and everything in it without following links (a link is removed, never
// what it points to). Whatever cannot be deleted stays, and so do the folders above it.
// A link given as the folder is removed itself. True when the folder is gone.
bool DeleteFolderTree(const std::string& nativePath);

bool IsFolder(const std::string& nativePath);

// The canonical native path (links resolved, "." and ".." gone); "" when it does not exist.
std::string CanonicalPath(const std::string& nativePath);

}  // namespace lf::system::files
