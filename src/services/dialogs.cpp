/*
 * Turns a file dialog's type list into Qt name filters, and resolves names typed into the dialog's
 * name box.
 */
#include "services/dialogs.h"

#include <filesystem>

namespace lf::services {

std::string NameFilter(const FileFilter& filter) {
  std::string patterns;
  for (const std::string& pattern : filter.patterns) {
    if (!patterns.empty()) patterns += ' ';
    // Windows matches "*.*" against names without a dot too; Qt's glob would not.
    patterns += pattern == "*.*" ? "*" : pattern;
  }
  return filter.description + " (" + patterns + ")";
}

std::string ResolveTypedFileName(const std::string& typed, const std::string& folder,
                                 const std::string& defaultSuffix) {
  namespace fs = std::filesystem;
  fs::path path(typed);
  if (path.is_relative()) {
    std::error_code ignored;
    // With an error code, a failed current_path gives an empty path and the name stays relative
    // instead of throwing.
    path = (folder.empty() ? fs::current_path(ignored) : fs::path(folder)) / path;
  }
  // Only a final name without an extension gets the suffix: with "txt", "report" becomes
  // "report.txt" and "report.doc" stays as it is.
  if (!defaultSuffix.empty() && path.filename().extension().empty()) path += "." + defaultSuffix;
  return path.lexically_normal().string();
}

}  // namespace lf::services
