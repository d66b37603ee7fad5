/*
 * Case-insensitive replace and search for the stringreplace and stringposition commands. Both are
 * done on QString, so the strings are converted from UTF-8 and compared in UTF-16.
 */
#include "system/text/text.h"

#include <QString>

#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "system/text/text_family.h"

namespace lf::system::text {

std::string ReplaceIgnoringCase(const std::string& text, const std::string& old, const std::string& replacement) {
  if (old.empty()) return text;
  QString result = QString::fromStdString(text);
  result.replace(QString::fromStdString(old), QString::fromStdString(replacement), Qt::CaseInsensitive);
  return result.toStdString();
}

int PositionIgnoringCase(const std::string& text, const std::string& part) {
  if (part.empty()) return 0;
  const qsizetype index = QString::fromStdString(text).indexOf(QString::fromStdString(part), 0, Qt::CaseInsensitive);
  // indexOf is 0-based, and adding 1 gives the movie's 1-based position: "Hello" and "LL" give 2 +
  // 1 = 3. No match gives 0.
  return index < 0 ? 0 : static_cast<int>(index + 1);
}

void RegisterTextCommands(bridge::CommandTable& table) {
  using bridge::CommandContext;
  table.Register(bridge::kTextFamily, "stringreplace", [](CommandContext& ctx) {
    const std::string text = ctx.Value(1);
    const std::string old = ctx.Value(2);
    const std::string replacement = ctx.Value(3);
    // The replaced text is the command's fourth value; stringposition puts its number, as decimal
    // text, in its third.
    ctx.SetResult(4, ReplaceIgnoringCase(text, old, replacement));
  });
  table.Register(bridge::kTextFamily, "stringposition", [](CommandContext& ctx) {
    const std::string text = ctx.Value(1);
    const std::string part = ctx.Value(2);
    ctx.SetResult(3, std::to_string(PositionIgnoringCase(text, part)));
  });
}

}  // namespace lf::system::text
