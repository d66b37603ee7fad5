#pragma once
// Folder listings as movies written for Windows saw them: masks by Windows rules, names sorted
// without regard to case, the two list joinings, the directory search that the existence and
// size commands rely on, and the recursive search.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lf::system::files {

// Windows mask rules, our own matcher: "*" any run, "?" one character, letters compared without
// regard to ASCII case. A mask ending in ".*" also matches names without an extension ("*.*"
// matches every name) and one ending in "." matches only names without a dot.
bool MaskMatches(std::string_view mask, std::string_view name);
bool HasWildcards(std::string_view text);

// Every entry followed by CR LF, the last one too.
std::string JoinLines(const std::vector<std::string>& names);
// Entries joined by `separator`, none after the last.
std::string JoinSeparated(const std::vector<std::string>& names, std::string_view separator);

// Case-insensitive (ASCII) order, byte order among names that differ only in case.
bool LessNoCase(std::string_view a, std::string_view b);
void SortNoCase(std::vector<std::string>& names);

struct FolderEntry {
  std::string name;
  bool isFolder = false;  // a folder, or a link to one
};

// The entries of a native folder ("" is the current folder) other than "." and "..", unsorted;
// nothing when it cannot be read. Links are followed only to tell whether they lead to a
// folder; other entries are classified by the directory entry's type alone.
std::optional<std::vector<FolderEntry>> ReadFolder(const std::string& folder);

// A movie's search pattern ("c:\data\*.txt") read once, where a command reads its argument: cut
// into its folder part (up to and including the last backslash, slash or colon) and its name
// part, each translated to what the commands below work on.
struct NativePattern {
  std::string folder;  // native; "" for the current folder
  std::string mask;    // the name part, wildcards and all
  std::string path;    // the whole pattern as a native path, for a name without wildcards
  bool HasWildcards() const;
};
NativePattern ReadPattern(std::string_view moviePattern);

// Names of the folder's files (not folders) that match `mask`, sorted; "" for the folder is
// the current one.
std::vector<std::string> ListFiles(const std::string& nativeFolder, std::string_view mask);
// Names of the folder's subfolders, sorted, without those whose name begins with "." and those
// marked hidden or system.
std::vector<std::string> ListFolders(const std::string& nativeFolder);

struct FoundEntry {
  std::string nativePath;
  bool isFolder = false;
  uint64_t size = 0;  // 0 for a folder
};

// The directory search of a movie path: a path without wildcards finds its own entry (a
// dangling link included), one with wildcards in its last component finds the first match in
// listing order, files and folders alike.
std::optional<FoundEntry> FindFirst(const NativePattern& pattern);

// Full paths of every entry below the pattern's folder whose name matches its mask: a
// folder's matches (sorted) before those of its subfolders (sorted, depth first). Links to
// folders are followed, each folder visited once.
std::vector<std::string> FindRecursive(const NativePattern& pattern);

}  // namespace lf::system::files
