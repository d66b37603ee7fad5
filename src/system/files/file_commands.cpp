// Files: deletion, copies, existence, size, date, attributes and the path conversions.
#include <sys/stat.h>

#include <QDateTime>
#include <QLocale>

#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "platform/paths.h"
#include "system/files/attributes.h"
#include "system/files/file_ops.h"
#include "system/files/files_family.h"
#include "system/files/listing.h"

namespace lf::system::files {

namespace {

using bridge::CommandContext;

// Argument 1 may hold wildcards; argument 2 is true when any entry matches, folders included.
void FileExists(CommandContext& ctx) {
  const bool found = FindFirst(ReadPattern(ctx.Value(1))).has_value();
  ctx.SetBoolResult(2, found);
}

void GetFileSize(CommandContext& ctx) {
  const auto entry = FindFirst(ReadPattern(ctx.Value(1)));
  // The size of the first match in case-insensitive order; 0 when nothing matches or the match is
  // a folder.
  ctx.SetResult(2, std::to_string(entry ? entry->size : 0));
}

// The last-write date in the user's short date format; folders have none.
std::string FileDate(const std::string& nativePath) {
  struct stat info {};
  // A missing path and a folder both give the text "File not found" instead of a date.
  if (stat(nativePath.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return "File not found";
  // Only the whole seconds of the modification time are used, converted to local time before the
  // date is taken.
  const QDate date = QDateTime::fromSecsSinceEpoch(info.st_mtim.tv_sec).toLocalTime().date();
  return QLocale::system().toString(date, QLocale::ShortFormat).toStdString();
}

void GetFileAttribs(CommandContext& ctx) {
  // A missing path reads as every attribute false.
  const FileAttributes a = ReadAttributes(ctx.NativePath(1)).value_or(FileAttributes{});
  ctx.SetBoolResult(2, a.archive);
  ctx.SetBoolResult(3, a.hidden);
  ctx.SetBoolResult(4, a.readOnly);
  ctx.SetBoolResult(5, a.system);
}

void SetFileAttribs(CommandContext& ctx) {
  const std::string path = ctx.NativePath(1);
  ChangeAttributes(path, ctx.Value(2));
}

void LongPathName(CommandContext& ctx) {
  const std::string path = ctx.Value(1);
  const std::string canonical = CanonicalPath(platform::NativePath(path));
  // When the path does not resolve, argument 2 gets the movie's own text back, not a native path.
  ctx.SetResult(2, canonical.empty() ? path : canonical);
}

}  // namespace

void RegisterFileCommands(bridge::CommandTable& table) {
  const auto family = bridge::kFilesFamily;
  // Whether the deletion succeeded is not reported to the movie.
  table.Register(family, "deletefile", [](CommandContext& ctx) { DeleteFileEntry(ctx.NativePath(1)); });
  table.Register(family, "copyfile", [](CommandContext& ctx) {
    // The source may carry wildcards; the destination is translated as a plain path.
    const NativePattern source = ReadPattern(ctx.Value(1));
    ShellCopy(source, ctx.NativePath(2));
  });
  table.Register(family, "fileexists", FileExists);
  table.Register(family, "getfilesize", GetFileSize);
  table.Register(family, "getfiledate", [](CommandContext& ctx) { ctx.SetResult(2, FileDate(ctx.NativePath(1))); });
  table.Register(family, "getfileattribs", GetFileAttribs);
  table.Register(family, "setfileattribs", SetFileAttribs);
  // There are no short names here: the path comes back as it was given.
  table.Register(family, "shortpathname", [](CommandContext& ctx) { ctx.SetResult(2, ctx.Value(1)); });
  table.Register(family, "longpathname", LongPathName);
}

}  // namespace lf::system::files
