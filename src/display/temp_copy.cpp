/*
 * Copies a file named by a relative path from one folder to the same relative place under a temp
 * folder. Paths that would leave either folder are refused. The file is written under a temporary
 * name and then renamed over the target. Every failure throws a std::runtime_error whose message
 * names the relative path.
 */
#include "display/temp_copy.h"

#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace lf::display {

namespace fs = std::filesystem;

namespace {

// `relative` as a path inside `folder`, or empty when it would lead outside it.
fs::path Inside(const fs::path& folder, const fs::path& relative) {
  if (relative.empty() || relative.is_absolute()) return {};
  const fs::path normal = relative.lexically_normal();
  // Normalising folds "a/../b" into "b"; "../x" and "a/../../x" begin with "..", and "a/.."
  // becomes ".", so all of these are refused.
  if (normal.empty() || *normal.begin() == ".." || normal == ".") return {};
  return folder / normal;
}

}  // namespace

void CopyIntoTempFolder(const std::string& from, const std::string& relative, const std::string& tempFolder) {
  const fs::path source = Inside(from, relative);
  const fs::path target = Inside(tempFolder, relative);
  if (target.empty() || source.empty()) {
    throw std::runtime_error("Cannot copy " + relative + ": the file must lie inside the temporary folder");
  }
  std::error_code ec;
  // When the source and target are already the same file there is nothing to copy. A target that
  // does not exist only sets the error code.
  if (fs::equivalent(source, target, ec)) return;
  if (!fs::is_regular_file(source, ec)) throw std::runtime_error("Cannot copy " + relative + ": no such file");
  fs::create_directories(target.parent_path(), ec);
  // A link placed at the destination is replaced, not written through.
  const fs::path part =
      target.parent_path() / (".lf-copy-" + std::to_string(getpid()) + "-" + target.filename().string());
  fs::remove(part, ec);
  // The rename happens only after the copy succeeds, and it replaces whatever is at the target.
  if (fs::copy_file(source, part, fs::copy_options::overwrite_existing, ec)) fs::rename(part, target, ec);
  if (ec) {
    // The reason is saved first, because remove reuses ec.
    const std::string reason = ec.message();
    fs::remove(part, ec);
    throw std::runtime_error("Cannot copy " + relative + ": " + reason);
  }
}

}  // namespace lf::display
