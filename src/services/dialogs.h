#pragma once
// The modal boxes and dialogs that commands show. The player answers with real Qt dialogs
// over the main window; the headless console answers from a queue of prepared answers and
// reports each one as an event.
#include <string>
#include <vector>

namespace lf::services {

enum class ErrorBoxAnswer { kAbort, kIgnore };

enum class DialogIcon { kNone, kWarning, kError, kInformation, kQuestion };

// One entry of a file dialog's type list: "Images" with {"*.jpg", "*.png"}.
struct FileFilter {
  std::string description;
  std::vector<std::string> patterns;
};

// What a file or folder dialog shows. Empty texts leave the toolkit's own.
struct FileDialogSetup {
  std::string folder;  // the file dialog's initial folder; the folder dialog's selection
  std::vector<FileFilter> filters;
  std::string defaultSuffix;  // without the dot, added to a typed name that has no extension
  std::string acceptLabel;    // the Open button's caption
  std::string filterLabel;    // the caption beside the file-type list
};

// A modal dialog of a command. `buttons` are lower-case words ("ok", "cancel", "yes", ...);
// a dialog that asks for text sets `wantsText`. Kinds "file" and "folder" are the file-open
// and the browse-for-folder dialogs, set up by `files`.
struct DialogRequest {
  std::string kind;  // e.g. "message", "confirm", "file", "folder", "prompt"
  std::string caption;
  std::string text;
  std::vector<std::string> buttons = {"ok"};
  std::string defaultButton = "ok";
  bool wantsText = false;
  std::string defaultText;
  DialogIcon icon = DialogIcon::kNone;
  FileDialogSetup files;
};

struct DialogAnswer {
  std::string button;  // one of the request's buttons
  std::string text;    // the text entered or chosen, when the dialog asks for one
};

// A Qt name filter for `filter`: "Images (*.jpg *.png)"; "*.*" matches every file.
std::string NameFilter(const FileFilter& filter);

// The file a name typed into a file dialog's name box stands for: relative names are taken in
// `folder` (the current directory when empty), and `defaultSuffix` is added to a name without
// an extension.
std::string ResolveTypedFileName(const std::string& typed, const std::string& folder, const std::string& defaultSuffix);

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // The bridge's modal error box with the buttons Abort and Ignore.
  virtual ErrorBoxAnswer ShowErrorBox(const std::string& text) = 0;
  // A plain message box with one OK button, captioned with the application's title.
  virtual void ShowMessage(const std::string& text) = 0;
  // Any other modal dialog of a command.
  virtual DialogAnswer ShowDialog(const DialogRequest& request) = 0;
};

}  // namespace lf::services
