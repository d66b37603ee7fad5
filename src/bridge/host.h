#pragma once
// What the bridge needs from the application around it: its command line and its end.
// Dialogs, the window and the desktop are services (services/services.h).
#include <stdexcept>
#include <string>
#include <vector>

namespace lf::bridge {

// Raised by a command that needs a window or a display the host does not have.
class DisplayRequiredError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class BridgeHost {
 public:
  virtual ~BridgeHost() = default;

  // Asks the application to end once the current event returns.
  virtual void RequestTerminate() = 0;
  // True once the application is ending (closed, asked to end, a quit signal): a command that
  // was waiting and is cut short by it has not failed, and shows no error box.
  virtual bool Ending() const { return false; }
  // The program's command line: [0] the executable's full path, then the parameters exactly
  // as the user typed them.
  virtual std::vector<std::string> CommandLine() const = 0;
  // A command that needs a display ran without one; `text` says which command.
  virtual void ReportDisplayRequired(const std::string& text) = 0;
};

}  // namespace lf::bridge
