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

namespace lf::system::files {

namespace {

using bridge::CommandContext;

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

void MakeFolder(CommandContext& ctx) {
  const std::string path = ctx.Value(1);
  if (path.empty()) throw std::runtime_error("Unable to create directory");
  MakeFolders(platform::NativePath(path));
}

void DeleteFolder(CommandContext& ctx) {
  const std::string path = ctx.Value(1);
  const std::string mode = ctx.Value(2);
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
  DeleteFolderTree(platform::NativePath(path));
}

void ChangeDir(CommandContext& ctx) {
  const std::string path = ctx.Value(1);
  if (chdir(platform::NativePath(path).c_str()) != 0) throw std::runtime_error("Cannot change directory to " + path);
}

void CurrentDir(CommandContext& ctx) { ctx.SetResult(1, platform::CurrentFolder()); }

}  // namespace

std::string TempDirectory() {
  try {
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
  table.Register(family, "appdir", CurrentDir);
  table.Register(family, "tempdir", [](CommandContext& ctx) { ctx.SetResult(1, TempDirectory()); });
  table.Register(family, "executablepath",
                 [](CommandContext& ctx) { ctx.SetResult(1, WithSlash(platform::OwnExecutableFolder().string())); });
  table.Register(family, "getfavorites", [](CommandContext& ctx) {
    ctx.SetResult(1, WithSlash(platform::LumenforgeDataFolder() + "/Favorites"));
  });
  table.Register(family, "getdesktop",
                 [](CommandContext& ctx) { ctx.SetResult(1, WithSlash(platform::XdgUserFolder("DESKTOP"))); });
  table.Register(family, "getstartup",
                 [](CommandContext& ctx) { ctx.SetResult(1, WithSlash(platform::ConfigHome() + "/autostart")); });
}

}  // namespace lf::system::files
