// The player's own resources written to disk, and shortcuts.
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "platform/paths.h"
#include "platform/user_folders.h"
#include "platform/whole_file.h"
#include "projector/resources.h"
#include "system/files/files_family.h"
#include "system/files/shortcut.h"

namespace lf::system::files {

namespace {

using bridge::CommandContext;

enum class Destination { kTempFolder, kAsGiven, kCurrentFolder };

// `folder` (native) followed by the movie's file name, its backslashes made slashes.
std::string InFolder(const std::string& folder, std::string name) {
  for (char& c : name)
    if (c == '\\') c = '/';
  return folder + (folder.empty() || folder.back() == '/' ? "" : "/") + name;
}

// The current folder followed by the movie's file name; a plain relative name is matched
// without regard to case, as the system the movies were written for would find it.
std::string InCurrentFolder(const std::string& name) {
  const bool plain = !name.empty() && name[0] != '\\' && name[0] != '/' && name.find(':') == std::string::npos;
  return plain ? platform::NativePath(name) : InFolder(platform::CurrentFolder(), name);
}

void Extract(CommandContext& ctx, Destination where) {
  const std::string name = ctx.Value(1);
  const std::string file = ctx.Value(2);
  // The settings record and the player runtime are the projector's own business.
  if (projector::SameResourceName(name, projector::kSettingsResource) ||
      projector::SameResourceName(name, projector::kRuntimeResource))
    return;
  // The resource is found before anything at the destination is touched.
  const projector::ResourceData data = projector::ResourceReader::OpenSelf().Read(name);
  if (!data.ok()) throw std::runtime_error(data.error);
  std::string path;
  switch (where) {
    case Destination::kTempFolder: path = InFolder(TempDirectory(), file); break;
    case Destination::kAsGiven: path = platform::NativePath(file); break;
    case Destination::kCurrentFolder: path = InCurrentFolder(file); break;
  }
  platform::ThrowIfFailed(platform::WriteWholeFile(path, data.bytes), where == Destination::kAsGiven ? file : path);
}

void MakeShortcut(CommandContext& ctx) {
  Shortcut s;
  const std::string target = ctx.NativePath(1);
  const std::string working = ctx.Value(2);
  s.description = ctx.Value(3);
  const std::string icon = ctx.Value(4);
  s.iconIndex = ctx.LenientInt(5);
  const std::string path = ctx.NativePath(6);
  std::error_code ec;
  s.target = target.empty() ? target : std::filesystem::absolute(target, ec).string();
  if (!working.empty()) s.workingFolder = std::filesystem::absolute(platform::NativePath(working), ec).string();
  if (!icon.empty()) s.iconFile = std::filesystem::absolute(platform::NativePath(icon), ec).string();
  struct stat info {};
  s.targetIsProgram = stat(s.target.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0111) != 0;
  if (platform::WriteWholeFile(path, DesktopEntry(s)) == platform::WriteResult::kOk && stat(path.c_str(), &info) == 0)
    chmod(path.c_str(), (info.st_mode & 07777) | S_IXUSR);  // launchers must be executable to start
}

}  // namespace

void RegisterResourceCommands(bridge::CommandTable& table) {
  const auto family = bridge::kFilesFamily;
  table.Register(family, "extract", [](CommandContext& ctx) { Extract(ctx, Destination::kTempFolder); });
  table.Register(family, "extract_abs", [](CommandContext& ctx) { Extract(ctx, Destination::kAsGiven); });
  table.Register(family, "extract_appdir", [](CommandContext& ctx) { Extract(ctx, Destination::kCurrentFolder); });
  table.Register(family, "makeshortcut", MakeShortcut);
}

}  // namespace lf::system::files
