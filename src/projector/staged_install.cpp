#include "projector/staged_install.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace lf::projector {

namespace fs = std::filesystem;

namespace {

// A fresh, empty folder beside `dir`, named so that it is never taken for an installed folder.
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

bool Stage(const StageFiles& stage, const fs::path& dir, fs::path& staging, std::string& error) {
  if (!MakeSibling(dir, "staging", staging, error)) return false;
  if (stage(staging, error)) return true;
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

bool InstallStaged(const fs::path& dir, const StageFiles& stage, const IsInstalled& installed, std::string& error) {
  if (installed(dir)) return true;
  fs::path staging;
  if (!Stage(stage, dir, staging, error)) return false;
  // rename() replaces nothing but an empty folder: an install that got there first keeps its folder.
  if (::rename(staging.c_str(), dir.c_str()) != 0 && !installed(dir)) {
    // Something that is not installed is in the way (say, what an interrupted install left).
    fs::path aside;
    if (MoveAside(dir, aside, error) && ::rename(staging.c_str(), dir.c_str()) != 0 && !installed(dir))
      error = "cannot rename " + staging.string() + " to " + dir.string() + ": " + std::strerror(errno);
    if (!aside.empty()) RemoveQuietly(aside);
  }
  RemoveQuietly(staging);  // gone already when it was renamed into place
  return installed(dir);
}

bool ReplaceStaged(const fs::path& dir, const StageFiles& stage, std::string& error) {
  fs::path staging;
  if (!Stage(stage, dir, staging, error)) return false;
  fs::path aside;
  if (!MoveAside(dir, aside, error)) {
    RemoveQuietly(staging);
    return false;
  }
  if (::rename(staging.c_str(), dir.c_str()) != 0) {
    error = "cannot rename " + staging.string() + " to " + dir.string() + ": " + std::strerror(errno);
    ::rename(aside.c_str(), dir.c_str());  // put the old folder back
    RemoveQuietly(staging);
    RemoveQuietly(aside);
    return false;
  }
  RemoveQuietly(aside);
  return true;
}

}  // namespace lf::projector
