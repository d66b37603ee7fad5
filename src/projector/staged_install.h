#pragma once
// Installing a folder all or nothing: its files are written into a staging folder beside its
// place and the staging folder is renamed into place, so that no reader ever sees a half-written
// folder and two installs at once never write into one. The player runtime and the engine of a
// standalone projector are installed so.
#include <filesystem>
#include <functional>
#include <string>

namespace lf::projector {

// Writes the folder's files into the (empty) staging folder; false with `error` on a failure.
using StageFiles = std::function<bool(const std::filesystem::path& staging, std::string& error)>;
// True when a complete folder is at the path.
using IsInstalled = std::function<bool(const std::filesystem::path& dir)>;

// Installs the folder as `dir` unless `installed(dir)`. When another install got there first,
// its folder stays; something that is not installed (what an interrupted install left) is moved
// aside and removed. False with `error` when nothing installed is at `dir` in the end.
bool InstallStaged(const std::filesystem::path& dir, const StageFiles& stage, const IsInstalled& installed,
                   std::string& error);

// Replaces `dir` by a freshly staged folder: staged first, then swapped in, then the old folder
// removed. A staging that fails leaves the old folder as it was. The caller keeps others out.
bool ReplaceStaged(const std::filesystem::path& dir, const StageFiles& stage, std::string& error);

}  // namespace lf::projector
