#pragma once
// What the bridge needs from the application around it: its modal boxes, its command line
// and its end. The GUI answers with real message boxes; the headless console answers from a
// queue of prepared answers and reports each box as an event.
#include <stdexcept>
#include <string>
#include <vector>

namespace lf::bridge {

enum class ErrorBoxAnswer { kAbort, kIgnore };

// A modal dialog of a command. `buttons` are lower-case words ("ok", "cancel", "yes", ...);
// a dialog that asks for text sets `wantsText`.
struct DialogRequest {
  std::string kind;     // e.g. "message", "confirm", "file", "folder", "prompt"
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

// Raised by a command that needs a window or a display the host does not have.
class DisplayRequiredError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class BridgeHost {
 public:
  virtual ~BridgeHost() = default;

  // The modal error box with the buttons Abort and Ignore.
  virtual ErrorBoxAnswer ShowErrorBox(const std::string& text) = 0;
  // A plain message box with one OK button; returns when it is closed.
  virtual void ShowMessage(const std::string& text) = 0;
  // Any other modal dialog of a command.
  virtual DialogAnswer ShowDialog(const DialogRequest& request) = 0;
  // Asks the application to end once the current event returns.
  virtual void RequestTerminate() = 0;
  // The program's command line: [0] the executable's full path, then the parameters.
  virtual std::vector<std::string> CommandLine() const = 0;
  // False when there is no window to act on (the headless console).
  virtual bool HasDisplay() const = 0;
  // A command that needs a display ran without one; `text` says which command.
  virtual void ReportDisplayRequired(const std::string& text) = 0;
};

}  // namespace lf::bridge
