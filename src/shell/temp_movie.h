#pragma once
// Temporary files of the main window's creation: the movie copy and the
// settings record, written privately into the user's temporary folder.
#include <string>
#include <string_view>

namespace lf::shell {

// "rf.swf" when neither a file nor a folder of that name exists in `folder`,
// else "rf1.swf", "rf2.swf", ... the first that is free. Only the name.
std::string ChooseTempMovieName(const std::string& folder);

// Creates (or replaces) a file only this user can read, refusing to follow a
// symbolic link planted at that name. Throws std::runtime_error on failure.
void WritePrivateFile(const std::string& path, std::string_view bytes);

}  // namespace lf::shell
