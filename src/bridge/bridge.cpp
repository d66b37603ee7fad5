/*
 * Turns each FSCommand event into a call of a registered handler. OnCommand lower-cases the
 * command, keeps only commands that start with "lumenforge.", and looks up the rest in the command
 * table. RunGuarded reads ahead the variables the arguments name and keeps that snapshot on the
 * running_ stack, which EventLoopRan empties of stale values. It also turns any exception into a
 * display report or an error box. The argument counter, shared with nested commands, tells the
 * error text which argument was being read.
 */
#include "bridge/bridge.h"

#include "bridge/variable_snapshot.h"
#include "services/player_control.h"

namespace lf::bridge {

namespace {

// Puts the counter back to "no argument taken" however the command ends.
class CounterReset {
 public:
  // Reset on entry so an error reports how far this command's own reading got, and again on exit,
  // even by exception, so no count outlives the command.
  CounterReset() { SetArgumentCounter(kNoArgumentTaken); }
  ~CounterReset() { SetArgumentCounter(kNoArgumentTaken); }
  CounterReset(const CounterReset&) = delete;
  CounterReset& operator=(const CounterReset&) = delete;
};

}  // namespace

Bridge::Bridge(const CommandTable& table, services::PlayerControl& player, BridgeHost& host,
               services::Services& services)
    : table_(table), player_(player), host_(host), services_(services) {
  state_.separators = UserNumberSeparators();
}

void Bridge::OnCommand(const std::string& command, const std::string& args) {
  CounterReset counter;
  std::string name = AsciiLowerCase(command);
  // A command without the prefix is ignored, as is one whose word has no handler;
  // "LumenForge.TrapErrors" is looked up as "traperrors".
  if (name.compare(0, kCommandPrefix.size(), kCommandPrefix) != 0) return;
  const CommandHandler* handler = table_.Find(std::string_view(name).substr(kCommandPrefix.size()));
  if (handler) RunGuarded(*handler, command, args);
}

void Bridge::RunGuarded(const CommandHandler& handler, const std::string& command, const std::string& args) {
  SnapshotPlayer player(player_);
  player.Take(VariablesNamedIn(args));
  running_.push_back(&player);
  // Finished is declared after the snapshot, so it is destroyed first: the pointer leaves running_
  // before the snapshot it points to dies, on return and on exception alike.
  struct Finished {
    std::vector<SnapshotPlayer*>& running;
    ~Finished() { running.pop_back(); }
  } finished{running_};
  try {
    CommandContext context(command, args, player, host_, services_, state_);
    handler(context);
  } catch (const DisplayRequiredError& e) {
    host_.ReportDisplayRequired(e.what());
  } catch (const std::exception& e) {
    // ArgumentCounter tells ErrorText which argument was being read when the handler threw.
    ReportError(command, args, e.what(), ArgumentCounter());
  } catch (...) {
    ReportError(command, args, "Unknown error", ArgumentCounter());
  }
}

void Bridge::EventLoopRan() {
  // Every nested command has a snapshot here, so all of them, not only the innermost, forget
  // values the event loop may have changed.
  for (SnapshotPlayer* snapshot : running_) snapshot->Drop();
}

void Bridge::ReportError(const std::string& command, const std::string& args, const std::string& message, int counter) {
  std::string text = ErrorText(message, counter, args);
  // With errors trapped, or while the application is ending, the error is dropped without a box.
  if (state_.trapErrors || host_.Ending()) return;
  std::string box = ErrorBoxText(command, args, FrameNumberShown(), text);
  // Ignore returns to the movie; only Abort asks the host to end.
  if (services_.dialogs.ShowErrorBox(box) == services::ErrorBoxAnswer::kAbort) host_.RequestTerminate();
}

// The player's frame counted from 1; a player that cannot tell shows 0.
int Bridge::FrameNumberShown() {
  try {
    return player_.FrameNum() + 1;
  } catch (...) {
    return 0;
  }
}

std::string ErrorText(const std::string& message, int counter, std::string_view args) {
  // This message means a variable argument could not be resolved, so the field the counter stands
  // at is named as the missing variable.
  if (message == services::kUnspecifiedError) {
    return "Variable `" + std::string(FieldSplitter(args, ',').Peek(counter)) +
           "` (parameter number: " + std::to_string(counter) +
           ") does not exist in the movie, or is null and is required.";
  }
  if (counter == kNoArgumentTaken) return message + " (No arguments given.)";
  return "LUX has encountered the following error: " + message;
}

std::string ErrorBoxText(std::string_view command, std::string_view args, int frameShown, std::string_view errorText) {
  // Lines are separated by carriage returns, not newlines.
  std::string text = "Lumenforge Error Handler\r\r";
  text += "FSCommand: ";
  text += command;
  text += "\rParameter(s): ";
  text += args;
  text += "\rFrame Number: " + std::to_string(frameShown);
  text += "\rLUX error: ";
  text += errorText;
  text += "\r\rPress IGNORE to continue, or ABORT to end program.";
  return text;
}

}  // namespace lf::bridge
