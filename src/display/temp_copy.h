#pragma once
// lumenforge.loadswf and prepfile: a file of the current folder copied to the same relative
// path inside the user's temporary folder.
#include <string>

namespace lf::display {

// Copies `from` + "/" + `relative` to `tempFolder` + "/" + `relative`, creating the folders on
// the way. The copy goes to a temporary name in the destination folder and is renamed over the
// destination, so a failed copy leaves the old file. Nothing happens when source and
// destination are the same file. Throws std::runtime_error with a message for the user when the
// relative path is empty, absolute or leads outside the temporary folder, or the copy fails.
void CopyIntoTempFolder(const std::string& from, const std::string& relative, const std::string& tempFolder);

}  // namespace lf::display
