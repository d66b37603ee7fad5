/*
 * Registers the dialog commands of the family in the command table and turns each one into a
 * services::DialogRequest shown through the context's dialog service. The file-dialog settings in
 * file_ are only changed by the setter commands and are read afresh on every browsefile, so they
 * stay in force until the movie changes them again. Both browse commands save the current
 * directory first, write the result, and then put the directory back, throwing when it cannot be
 * saved or restored. PromptAdvanced looks up its kind in a fixed table for the icon and caption.
 */
#include "system/dialogs.h"

#include <filesystem>
#include <map>
#include <stdexcept>

#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"

namespace lf::system {

namespace {

using bridge::CommandContext;

// The icon and caption one prompt_adv kind shows.
struct PromptKind {
  services::DialogIcon icon;
  const char* caption;  // nullptr: the application title
};

// The kinds of prompt_adv, compared exactly.
const std::map<std::string, PromptKind, std::less<>>& PromptKinds() {
  // Built once on first use; an unknown or differently cased kind such as "Alert" is not found.
  static const std::map<std::string, PromptKind, std::less<>> kKinds = {
      {"alert", {services::DialogIcon::kWarning, "Warning"}},
      {"error", {services::DialogIcon::kError, "Error"}},
      {"info", {services::DialogIcon::kInformation, "Information"}},
      {"confirm", {services::DialogIcon::kQuestion, "Confirm"}},
      {"empty", {services::DialogIcon::kNone, nullptr}},
  };
  return kKinds;
}

// Keeps empty pieces: "a||b" gives "a", "", "b", and a trailing separator gives a trailing "".
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
    parts.push_back(text.substr(start, at - start));
  // The text after the last separator is always a piece, so "" yields one empty piece.
  parts.push_back(text.substr(start));
  return parts;
}

// The dialogs may move the process's current directory while the user browses; it is put back
// after the result is written.
class CurrentDirectoryKeeper {
 public:
  // The error_code overload returns an empty path on failure and records it in savedError_, which
  // is constructed before saved_ only because it is declared first.
  CurrentDirectoryKeeper() : saved_(std::filesystem::current_path(savedError_)) {}

  void Restore() const {
    std::error_code ec;
    // When the directory could not be saved there is nothing to return to, so only the exception
    // follows.
    if (!savedError_) std::filesystem::current_path(saved_, ec);
    if (savedError_ || ec)
      throw std::runtime_error("Unable to return to the current directory \"" + saved_.string() + "\"");
  }

 private:
  // Must stay declared before saved_, since the constructor hands it to current_path while
  // initialising saved_.
  std::error_code savedError_;
  std::filesystem::path saved_;
};

}  // namespace

// Parts are taken in description/patterns pairs: "Text|*.txt;;*.log|Bad|" gives one entry, Text
// with "*.txt" and "*.log"; Bad has no patterns and is dropped, and an unpaired last description
// is ignored.
std::vector<services::FileFilter> ParseFilterList(const std::string& filter) {
  std::vector<services::FileFilter> out;
  if (filter.empty()) return out;
  const std::vector<std::string> parts = Split(filter, '|');
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    services::FileFilter entry{parts[i], {}};
    for (std::string& pattern : Split(parts[i + 1], ';'))
      if (!pattern.empty()) entry.patterns.push_back(std::move(pattern));
    if (!entry.patterns.empty()) out.push_back(std::move(entry));
  }
  return out;
}

// "/a/b//" becomes "/a/b"; "/" stays "/" and "" stays "".
std::string WithoutTrailingSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// The title from Configure wins; when it is empty the window's caption is used.
std::string DialogsFamily::AppTitle() const { return title_.empty() ? services_.window.Caption() : title_; }

// Argument 1 is the text; no buttons are requested and nothing is written back.
void DialogsFamily::Prompt(CommandContext& ctx) {
  services::DialogRequest box;
  box.kind = "message";
  box.caption = AppTitle();
  box.text = ctx.Value(1);
  ctx.Dialogs().ShowDialog(box);
}

// Argument 1 is the message, 2 the kind; argument 3 receives true only for the "ok" button.
void DialogsFamily::PromptAdvanced(CommandContext& ctx) {
  const std::string message = ctx.Value(1);
  const std::string kind = ctx.Value(2);
  const auto found = PromptKinds().find(kind);
  // An unknown kind shows nothing and leaves argument 3 untouched.
  if (found == PromptKinds().end()) return;
  services::DialogRequest box;
  box.kind = kind;
  // The "empty" kind has no caption of its own and falls back to the application title.
  box.caption = found->second.caption ? found->second.caption : AppTitle();
  box.text = message;
  box.icon = found->second.icon;
  box.buttons = {"ok", "cancel"};
  // Any button name other than "ok" counts as false.
  const bool ok = ctx.Dialogs().ShowDialog(box).button == "ok";
  ctx.SetBoolResult(3, ok);
}

void DialogsFamily::BrowseFile(CommandContext& ctx) {
  CurrentDirectoryKeeper keeper;
  services::DialogRequest dialog;
  dialog.kind = "file";
  dialog.caption = file_.title;
  dialog.buttons = {"ok", "cancel"};
  dialog.wantsText = true;
  // The filter text is parsed on each showing, so a browsefile_filterlist given between showings
  // takes effect.
  dialog.files = {file_.initialDir, ParseFilterList(file_.filter), file_.defaultExt, file_.buttonText,
                  file_.filterText};
  const services::DialogAnswer answer = ctx.Dialogs().ShowDialog(dialog);
  // Argument 1 gets the chosen path, or "" when the answer was not "ok".
  ctx.SetResult(1, answer.button == "ok" ? answer.text : std::string());
  keeper.Restore();
}

// browsefolder writes its answer to argument 1; browsefolderdir reads its start folder from
// argument 1 and so writes to argument 2.
void DialogsFamily::BrowseFolder(CommandContext& ctx, const std::string& startFolder, int resultArg) {
  CurrentDirectoryKeeper keeper;
  services::DialogRequest dialog;
  dialog.kind = "folder";
  dialog.buttons = {"ok", "cancel"};
  dialog.wantsText = true;
  dialog.files.folder = startFolder;
  const services::DialogAnswer answer = ctx.Dialogs().ShowDialog(dialog);
  ctx.SetResult(resultArg, answer.button == "ok" ? WithoutTrailingSlash(answer.text) : std::string());
  keeper.Restore();
}

// The handlers capture this, so the family must outlive the table's use of them. The setter
// commands only store into file_ and show nothing.
void DialogsFamily::RegisterCommands(bridge::CommandTable& table) {
  const auto family = bridge::kDialogsFamily;
  table.Register(family, "prompt", [this](CommandContext& ctx) { Prompt(ctx); });
  table.Register(family, "prompt_adv", [this](CommandContext& ctx) { PromptAdvanced(ctx); });
  table.Register(family, "browsefile", [this](CommandContext& ctx) { BrowseFile(ctx); });
  table.Register(family, "browsefiledir", [this](CommandContext& ctx) { file_.initialDir = ctx.NativePath(1); });
  table.Register(family, "browsefiletitle", [this](CommandContext& ctx) { file_.title = ctx.Value(1); });
  table.Register(family, "browsefile_defext", [this](CommandContext& ctx) { file_.defaultExt = ctx.Value(1); });
  table.Register(family, "browsefile_filterlist", [this](CommandContext& ctx) { file_.filter = ctx.Value(1); });
  table.Register(family, "browsefile_buttontext", [this](CommandContext& ctx) { file_.buttonText = ctx.Value(1); });
  table.Register(family, "browsefile_filtertext", [this](CommandContext& ctx) { file_.filterText = ctx.Value(1); });
  table.Register(family, "browsefolder", [this](CommandContext& ctx) { BrowseFolder(ctx, "", 1); });
  table.Register(family, "browsefolderdir", [this](CommandContext& ctx) {
    // The start folder is read before the dialog runs, while argument 1 still holds it.
    const std::string start = ctx.NativePath(1);
    BrowseFolder(ctx, start, 2);
  });
}

}  // namespace lf::system
