#pragma once
// The tips dialog of lumenforge.showtips: "Tips and Tricks", one tip at a time with "Next Tip"
// and "Close", and the "Show Tips on startup" check box, whose state the dialog keeps between
// showings.
#include <memory>
#include <string>
#include <vector>

namespace lf::services {
class Dialogs;
}

namespace lf::display {

// The tips of one argument: the text cut at every ";".
std::vector<std::string> SplitTips(const std::string& text);

class TipsDialog {
 public:
  virtual ~TipsDialog() = default;
  // Shows the tips modally with the check box as `showOnStartup`; returns its state at close.
  virtual bool Show(const std::vector<std::string>& tips, bool showOnStartup) = 0;
};

// The console's: a dialog request of kind "tips" (the tips one a line) whose answer text
// "true" or "false" is the check box at close; any other answer leaves it as it was.
std::unique_ptr<TipsDialog> MakeTipsDialogThrough(services::Dialogs& dialogs);

inline constexpr const char* kTipsCaption = "Tips and Tricks";
inline constexpr const char* kTipsHeading = "Did you know...";
inline constexpr const char* kTipsCheckBox = "&Show Tips on startup";
inline constexpr const char* kTipsNext = "&Next Tip";
inline constexpr const char* kTipsClose = "&Close";

}  // namespace lf::display
