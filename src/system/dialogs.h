#pragma once
// The dialogs and prompts a movie shows: message boxes, the file-open dialog whose settings
// the movie changes command by command (they stay for every later showing), and the
// browse-for-folder dialog.
#include <string>

#include "services/services.h"

namespace lf::bridge {
class CommandContext;
class CommandTable;
}  // namespace lf::bridge

namespace lf::system {

// The file-open dialog's settings as the movie left them.
struct FileDialogSettings {
  std::string initialDir;
  std::string title;
  std::string defaultExt;
  std::string filter;  // "Text files|*.txt|All files|*.*"
  std::string buttonText;
  std::string filterText;
};

// "desc|a;b|desc2|c" as the dialog's type list. A description without patterns is left out.
std::vector<services::FileFilter> ParseFilterList(const std::string& filter);

// A chosen folder as the movie gets it: no trailing "/" except for the root.
std::string WithoutTrailingSlash(std::string folder);

class DialogsFamily {
 public:
  explicit DialogsFamily(services::Services& services) : services_(services) {}

  // The application title captions the plain boxes.
  void Configure(const std::string& title) { title_ = title; }
  void RegisterCommands(bridge::CommandTable& table);

  const FileDialogSettings& FileSettings() const { return file_; }

 private:
  void Prompt(bridge::CommandContext& ctx);
  void PromptAdvanced(bridge::CommandContext& ctx);
  void BrowseFile(bridge::CommandContext& ctx);
  void BrowseFolder(bridge::CommandContext& ctx, const std::string& startFolder, int resultArg);
  std::string AppTitle() const;

  services::Services& services_;
  std::string title_;
  FileDialogSettings file_;
};

}  // namespace lf::system
