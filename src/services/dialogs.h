#pragma once
// The modal boxes and dialogs that commands show. The player answers with real Qt dialogs
// over the main window; the headless console answers from a queue of prepared answers and
// reports each one as an event.
#include <string>
#include <vector>

namespace lf::services {

enum class ErrorBoxAnswer { kAbort, kIgnore };

// A modal dialog of a command. `buttons` are lower-case words ("ok", "cancel", "yes", ...);
// a dialog that asks for text sets `wantsText`.
struct DialogRequest {
  std::string kind;  // e.g. "message", "confirm", "file", "folder", "prompt"
  std::string caption;
  std::string text;
  std::vector<std::string> buttons = {"ok"};
  std::string defaultButton = "ok";
  bool wantsText = false;
  std::string defaultText;
};

struct DialogAnswer {
  std::string button;  // one of the request's buttons
  std::string text;    // the text entered or chosen, when the dialog asks for one
};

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
