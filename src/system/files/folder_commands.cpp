// Folders: creation, deletion, copies, the current folder and the well-known folders.
#include <unistd.h>

#include <stdexcept>

#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "platform/own_executable.h"
#include "platform/paths.h"
#include "platform/private_folder.h"
#include "platform/user_folders.h"
#include "system/files/file_ops.h"
#include "system/files/files_family.h"
#include "system/registry/registry.h"

namespace lf::system::files {

namespace {

using bridge::CommandContext;

// An empty folder stays empty, so "" still signals failure to callers.
std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

void MakeFolder(CommandContext& ctx) {
  const std::string path = ctx.Value(1);
  // An empty path is refused with an error; otherwise the outcome of creating the folder is not
  // checked.
  if (path.empty()) throw std::runtime_error("Unable to create directory");
  MakeFolders(platform::NativePath(path));
}

void DeleteFolder(CommandContext& ctx) {
  const std::string path = ctx.Value(1);
  const std::string mode = ctx.Value(2);
  // "ask" confirms first, "noask" deletes at once, and any other mode does nothing.
  if (mode == "ask") {
    services::DialogRequest ask;
    ask.kind = "confirm";
    ask.caption = "Confirm";
    ask.text = "This will delete the following directory and its contents. " + path + " Are you sure?";
    ask.buttons = {"ok", "cancel"};
    if (ctx.Dialogs().ShowDialog(ask).button != "ok") return;
  } else if (mode != "noask") {
    return;
  }
  // Whether the tree was fully deleted is not reported.
  DeleteFolderTree(platform::NativePath(path));
}

void ChangeDir(CommandContext& ctx) {
  const std::string path = ctx.Value(1);
  // A failed change is raised as an error naming the movie's path.
  if (chdir(platform::NativePath(path).c_str()) != 0) throw std::runtime_error("Cannot change directory to " + path);
}

void CurrentDir(CommandContext& ctx) { ctx.SetResult(1, platform::CurrentFolder()); }

// A folder of Explorer's "Shell Folders" key, ending in a slash; "" when it cannot be read.
std::string WellKnownFolder(const std::string& name) {
  try {
    // Any exception from opening the store or reading the key turns into "".
    registry::Registry registry(registry::DefaultStoreFile());
    const std::string folder = registry::ShellFolder(registry, name);
    return folder.empty() ? "" : WithSlash(folder);
  } catch (const std::exception&) {
    return "";
  }
}

}  // namespace

std::string TempDirectory() {
  try {
    // When the private folder cannot be had, the general temporary folder is used.
    return WithSlash(platform::PrivateTempFolder());
  } catch (const std::exception&) {
    return WithSlash(platform::TempFolder());
  }
}

void RegisterFolderCommands(bridge::CommandTable& table) {
  const auto family = bridge::kFilesFamily;
  table.Register(family, "makefolder", MakeFolder);
  table.Register(family, "deletefolder", DeleteFolder);
  table.Register(family, "copyfolder", [](CommandContext& ctx) {
    const NativePattern source = ReadPattern(ctx.Value(1));
    ShellCopy(source, ctx.NativePath(2));
  });
  table.Register(family, "folderexists",
                 [](CommandContext& ctx) { ctx.SetBoolResult(2, IsFolder(ctx.NativePath(1))); });
  table.Register(family, "changedir", ChangeDir);
  table.Register(family, "getcurrentdir", CurrentDir);
  // appdir answers with the current folder too.
  table.Register(family, "appdir", CurrentDir);
  table.Register(family, "tempdir", [](CommandContext& ctx) { ctx.SetResult(1, TempDirectory()); });
  table.Register(family, "executablepath",
                 [](CommandContext& ctx) { ctx.SetResult(1, WithSlash(platform::OwnExecutableFolder().string())); });
  for (const auto& [word, folder] : {std::pair{"getfavorites", "Favorites"}, std::pair{"getdesktop", "Desktop"},
                                     std::pair{"getstartup", "Startup"}}) {
    // The init-capture copies the name pointer out of the loop binding, so each handler keeps its
    // own folder.
    table.Register(family, word, [folder = folder](CommandContext& ctx) { ctx.SetResult(1, WellKnownFolder(folder)); });
  }
}

}  // namespace lf::system::files
