/*
 * Runs a VBScript function under a ScriptWatchdog, with DialogHost serving the interpreter's
 * MsgBox, InputBox, Now and interrupt queries. The watchdog's time-out sets an atomic flag that
 * the host reports as Interrupted. Each box pauses the watchdog while it is open. When the
 * interpreter aborts, RunVBScript turns the abort into a time-out error only if the watchdog timed
 * out.
 */
#include "system/text/vbscript_command.h"

#include <atomic>
#include <ctime>
#include <stdexcept>

#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "script/vbscript/dates.h"
#include "script/vbscript/unicode.h"
#include "script/vbscript/vbscript.h"
#include "services/dialogs.h"
#include "system/text/script_watchdog.h"
#include "system/text/text_family.h"

namespace lf::system::text {

namespace {

using script::vbscript::FromUtf8;
using script::vbscript::ToUtf8;

// The button sets of MsgBox by the low three bits of its flags, and the number each button returns.
const std::vector<std::string>& ButtonSet(int flags) {
  static const std::vector<std::string> kSets[] = {
      {"ok"},        {"ok", "cancel"},    {"abort", "retry", "ignore"}, {"yes", "no", "cancel"},
      {"yes", "no"}, {"retry", "cancel"},
  };
  const int set = flags & 7;
  // Set numbers 6 and 7 have no buttons of their own and fall back to OK alone; flags 4 give yes
  // and no.
  return kSets[set < 6 ? set : 0];
}

int ButtonNumber(const std::string& word) {
  static const char* const kWords[] = {"ok", "cancel", "abort", "retry", "ignore", "yes", "no"};
  for (int i = 0; i < 7; ++i)
    if (word == kWords[i]) return i + 1;
  // ok is 1 and no is 7; any other word answers 2, the number of cancel.
  return 2;
}

services::DialogIcon IconOf(int flags) {
  switch (flags & 0x70) {
    case 16: return services::DialogIcon::kError;
    case 32: return services::DialogIcon::kQuestion;
    case 48: return services::DialogIcon::kWarning;
    case 64: return services::DialogIcon::kInformation;
    default: return services::DialogIcon::kNone;
  }
}

class DialogHost : public script::vbscript::Host {
 public:
  DialogHost(services::Dialogs& dialogs, ScriptWatchdog& watchdog, const std::atomic<bool>& interrupted)
      : dialogs_(dialogs), watchdog_(watchdog), interrupted_(interrupted) {}

  int MessageBox(const std::u16string& prompt, int flags, const std::u16string& title) override {
    services::DialogRequest box;
    box.kind = "message";
    box.caption = ToUtf8(title);
    box.text = ToUtf8(prompt);
    box.buttons = ButtonSet(flags);
    // Bits 8 and 9 pick the default button, and an index past the end of the set falls back to the
    // first. So flags 0x104 give yes and no, with no as the default.
    const size_t defaultIndex = static_cast<size_t>((flags >> 8) & 3);
    box.defaultButton = box.buttons[defaultIndex < box.buttons.size() ? defaultIndex : 0];
    box.icon = IconOf(flags);
    return ButtonNumber(Show(box).button);
  }

  std::optional<std::u16string> InputBox(const std::u16string& prompt, const std::u16string& title,
                                         const std::u16string& defaultText) override {
    services::DialogRequest box;
    box.kind = "prompt";
    box.caption = ToUtf8(title);
    box.text = ToUtf8(prompt);
    box.buttons = {"ok", "cancel"};
    box.wantsText = true;
    box.defaultText = ToUtf8(defaultText);
    const services::DialogAnswer answer = Show(box);
    // Only cancel gives no text; any other answer returns the typed text.
    if (answer.button == "cancel") return std::nullopt;
    return FromUtf8(answer.text);
  }

  double Now() override {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the corrections.
    return script::vbscript::JoinDateTime(
        script::vbscript::DateFromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
        script::vbscript::TimeFromParts(local.tm_hour, local.tm_min, local.tm_sec));
  }

  bool Interrupted() override { return interrupted_.load(std::memory_order_relaxed); }

 private:
  // The budget does not run while the user looks at a box.
  services::DialogAnswer Show(const services::DialogRequest& request) {
    watchdog_.Pause();
    struct Resume {
      ScriptWatchdog& watchdog;
      ~Resume() { watchdog.Resume(); }
    } resume{watchdog_};
    return dialogs_.ShowDialog(request);
  }

  services::Dialogs& dialogs_;
  ScriptWatchdog& watchdog_;
  const std::atomic<bool>& interrupted_;
};

}  // namespace

std::string RunVBScript(const std::string& script, const std::string& function,
                        const std::vector<std::string>& parameters, services::Dialogs& dialogs,
                        std::chrono::milliseconds timeout) {
  std::atomic<bool> interrupted = false;
  // interrupted is declared before the watchdog, so the watchdog, whose thread sets it, is
  // destroyed and joined first.
  ScriptWatchdog watchdog(timeout, [&interrupted] { interrupted = true; });
  DialogHost host(dialogs, watchdog, interrupted);
  try {
    return script::vbscript::RunFunction(script, function, parameters, host);
  } catch (const script::vbscript::ScriptAborted&) {
    // Only the watchdog's own time-out becomes the time-out error; other aborts go on unchanged.
    if (watchdog.TimedOut())
      throw std::runtime_error("VBScript time-out: the script ran longer than " + std::to_string(timeout.count()) +
                               " ms");
    throw;
  }
}

void RegisterVBScriptCommands(bridge::CommandTable& table) {
  table.Register(bridge::kTextFamily, "runvbscript", [](bridge::CommandContext& ctx) {
    const std::string script = ctx.Value(1);
    const std::string function = ctx.Value(2);
    std::vector<std::string> parameters;
    // Values 3 to 7 are always passed as five parameters, and the result goes to value 8.
    for (int n = 3; n <= 7; ++n) parameters.push_back(ctx.Value(n));
    ctx.SetResult(8, RunVBScript(script, function, parameters, ctx.Dialogs()));
  });
}

}  // namespace lf::system::text
