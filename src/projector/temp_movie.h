#pragma once
// Temporary files of the main window's creation: the movie copy and the settings record,
// written privately into the user's own temporary folder.
#include <string>
#include <string_view>

namespace lf::projector {

// Creates the movie copy in `folder` under the first free name of "rf.swf", "rf1.swf",
// "rf2.swf", ... (a name taken by a file, a folder or a link is not free) and writes
// `bytes` into it, readable by this user only. Each name is claimed exclusively, so two
// players never share one. Returns the name without folder; throws std::runtime_error.
std::string CreateTempMovie(const std::string& folder, std::string_view bytes);

// Writes `bytes` to folder/name, reads the file back and deletes it. An exclusive lock on
// `folder` covers the whole passage, so players of one user that start together never meet
// in the file. Throws std::runtime_error when a step fails: a failed read is never taken
// for an empty file.
std::string PassThroughFile(const std::string& folder, const std::string& name, std::string_view bytes);

// Creates (or replaces) a file only this user can read, refusing to follow a
// symbolic link planted at that name. Throws std::runtime_error on failure.
void WritePrivateFile(const std::string& path, std::string_view bytes);

}  // namespace lf::projector
