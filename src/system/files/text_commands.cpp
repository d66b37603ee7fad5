// Whole-file text: the ANSI commands (UTF-8 here, Windows-1252 when a file is not valid UTF-8)
// and the UTF-8 commands.
#include <stdexcept>

#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "platform/paths.h"
#include "platform/text_codec.h"
#include "platform/whole_file.h"
#include "system/files/files_family.h"

namespace lf::system::files {

namespace {

using bridge::CommandContext;

// Reads at the native form of the movie path; any failure to read (missing file, folder, read
// error) becomes one error that names the path in the movie's own form.
std::string ReadOrThrow(const std::string& moviePath) {
  std::optional<std::string> bytes = platform::ReadWholeFile(platform::NativePath(moviePath));
  if (!bytes) throw std::runtime_error("Cannot open file " + moviePath);
  return std::move(*bytes);
}

void SaveToFile(CommandContext& ctx) {
  const std::string path = ctx.Value(1);
  const std::string text = ctx.Value(2);
  // The error, if any, names the path as the movie gave it, not its native form.
  platform::ThrowIfFailed(platform::WriteWholeFile(platform::NativePath(path), text), path);
}

void LoadFromFile(CommandContext& ctx) {
  const std::string path = ctx.Value(1);
  const std::string text = platform::AnsiBytesToText(ReadOrThrow(path));
  ctx.SetResult(2, text);
}

void AppendToFile(CommandContext& ctx) {
  const std::string path = ctx.Value(1);
  const std::string text = ctx.Value(2);
  // The whole old content is read and rewritten with the text after it, so a file that does not
  // exist yet throws "Cannot open file" instead of being created.
  const std::string old = ReadOrThrow(path);
  platform::ThrowIfFailed(platform::WriteWholeFile(platform::NativePath(path), old + text), path);
}

void SaveUtf8(CommandContext& ctx, const std::string& fileName) {
  // The argument string as the movie sent it: no fields, no variables, no expressions.
  const std::string& text = ctx.Arguments();
  // Checked before anything is written, so saveutf8 fails until saveutf8_filename has set a name.
  if (fileName.empty()) throw std::runtime_error("Cannot create file (no name set by lumenforge.saveutf8_filename)");
  platform::ThrowIfFailed(platform::WriteWholeFile(platform::NativePath(fileName), platform::DecodeUtf8(text)),
                          fileName);
}

void LoadUtf8(CommandContext& ctx) {
  const std::string path = ctx.Value(1);
  const std::string text = platform::DecodeUtf8(ReadOrThrow(path));
  ctx.SetResult(2, text);
}

}  // namespace

void RegisterTextCommands(bridge::CommandTable& table, std::string& utf8FileName) {
  const auto family = bridge::kFilesFamily;
  table.Register(family, "savetofile", SaveToFile);
  table.Register(family, "loadfromfile", LoadFromFile);
  table.Register(family, "appendtofile", AppendToFile);
  // Both lambdas hold a reference to the caller's string, which therefore has to outlive the
  // table; the name stays set for every later saveutf8 until it is set again.
  table.Register(family, "saveutf8_filename", [&utf8FileName](CommandContext& ctx) { utf8FileName = ctx.Value(1); });
  table.Register(family, "saveutf8", [&utf8FileName](CommandContext& ctx) { SaveUtf8(ctx, utf8FileName); });
  table.Register(family, "loadutf8", LoadUtf8);
}

}  // namespace lf::system::files
