// Listings of files and folders, and the recursive search.
#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "system/files/files_family.h"
#include "system/files/listing.h"

namespace lf::system::files {

namespace {

using bridge::CommandContext;

// The folder and the mask joined as one search pattern, then cut again at its last separator,
// so that a mask may reach into a subfolder ("sub\*.txt").
std::vector<std::string> FileNames(const std::string& folder, const std::string& mask) {
  const bool separated = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
  const NativePattern pattern = ReadPattern(folder + (separated ? "" : "\\") + mask);
  return ListFiles(pattern.folder, pattern.mask);
}

void GetFileList(CommandContext& ctx) {
  const std::string folder = ctx.Value(1);
  const std::string mask = ctx.Value(2);
  ctx.SetResult(3, JoinLines(FileNames(folder, mask)));
}

void GetFileListSeparated(CommandContext& ctx) {
  const std::string folder = ctx.Value(1);
  const std::string mask = ctx.Value(2);
  const std::string separator = ctx.Value(4);
  ctx.SetResult(3, JoinSeparated(FileNames(folder, mask), separator));
}

void GetFolderList(CommandContext& ctx) {
  const std::string folder = ctx.NativePath(1);
  ctx.SetResult(2, JoinLines(ListFolders(folder)));
}

void GetFolderListSeparated(CommandContext& ctx) {
  const std::string folder = ctx.NativePath(1);
  const std::string separator = ctx.Value(3);
  ctx.SetResult(2, JoinSeparated(ListFolders(folder), separator));
}

void FindFile(CommandContext& ctx) {
  const NativePattern pattern = ReadPattern(ctx.Value(1));
  ctx.SetResult(2, JoinSeparated(FindRecursive(pattern), ";"));
}

}  // namespace

void RegisterListingCommands(bridge::CommandTable& table) {
  const auto family = bridge::kFilesFamily;
  table.Register(family, "getfilelist", GetFileList);
  table.Register(family, "getfilelist_del", GetFileListSeparated);
  table.Register(family, "getfolderlist", GetFolderList);
  table.Register(family, "getfolderlist_del", GetFolderListSeparated);
  table.Register(family, "findfile", FindFile);
}

}  // namespace lf::system::files
