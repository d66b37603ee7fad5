/*
 * Splits one argument into tips and shows them through the generic dialog service as a single
 * "tips" request. The check box travels as the request's default text and comes back as the
 * answer's text.
 */
#include "display/tips.h"

#include "services/dialogs.h"

namespace lf::display {

// Each ";" ends a tip, so "a;;b" gives "a", "", "b". A trailing ";" adds an empty last tip, and an
// empty text gives one empty tip.
std::vector<std::string> SplitTips(const std::string& text) {
  std::vector<std::string> tips;
  size_t start = 0;
  for (size_t end; (end = text.find(';', start)) != std::string::npos; start = end + 1)
    tips.push_back(text.substr(start, end - start));
  tips.push_back(text.substr(start));
  return tips;
}

namespace {

class TipsThroughDialogs : public TipsDialog {
 public:
  explicit TipsThroughDialogs(services::Dialogs& dialogs) : dialogs_(dialogs) {}

  bool Show(const std::vector<std::string>& tips, bool showOnStartup) override {
    services::DialogRequest request;
    request.kind = "tips";
    request.caption = kTipsCaption;
    // Joins the tips one per line, with no newline before the first tip.
    for (const std::string& tip : tips) request.text += (request.text.empty() ? "" : "\n") + tip;
    request.buttons = {"close"};
    request.defaultButton = "close";
    request.wantsText = true;
    request.defaultText = showOnStartup ? "true" : "false";
    const services::DialogAnswer answer = dialogs_.ShowDialog(request);
    if (answer.text == "true") return true;
    if (answer.text == "false") return false;
    // Any other answer, such as the empty text of a host that only picks the default button, keeps
    // the state passed in.
    return showOnStartup;
  }

 private:
  services::Dialogs& dialogs_;
};

}  // namespace

std::unique_ptr<TipsDialog> MakeTipsDialogThrough(services::Dialogs& dialogs) {
  return std::make_unique<TipsThroughDialogs>(dialogs);
}

}  // namespace lf::display
