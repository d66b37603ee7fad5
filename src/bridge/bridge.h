#pragma once
// The command bridge: receives every FSCommand event of the player, finds the command, runs it
// inside the error guard and reports what failed.
#include <string>
#include <string_view>
#include <vector>

#include "bridge/command_context.h"
#include "bridge/command_table.h"
#include "bridge/host.h"
#include "bridge/variable_snapshot.h"
#include "services/services.h"

namespace lf::services {
class PlayerControl;
}

namespace lf::bridge {

inline constexpr std::string_view kCommandPrefix = "lumenforge.";

class Bridge {
 public:
  // The table, player, host and services must outlive the bridge. The number separators are
  // taken from the user's locale.
  Bridge(const CommandTable& table, services::PlayerControl& player, BridgeHost& host, services::Services& services);

  // The FSCommand event. Commands may pump events and so call this again before it returns;
  // the nested call shares the argument counter and the switches.
  void OnCommand(const std::string& command, const std::string& args);

  // The event loop ran (a dialog, a fade, a wait, anything that lets other events through):
  // what the running commands read ahead may be stale now.
  void EventLoopRan();

  BridgeState& State() { return state_; }
  bool TrapErrors() const { return state_.trapErrors; }
  const std::string& ExitHandlerLabel() const { return state_.exitHandlerLabel; }
  void ClearExitHandler() { state_.exitHandlerLabel.clear(); }
  void SetNumberSeparators(NumberSeparators separators) { state_.separators = std::move(separators); }

 private:
  void RunGuarded(const CommandHandler& handler, const std::string& command, const std::string& args);
  void ReportError(const std::string& command, const std::string& args, const std::string& message, int counter);
  int FrameNumberShown();

  const CommandTable& table_;
  services::PlayerControl& player_;
  BridgeHost& host_;
  services::Services& services_;
  BridgeState state_;
  std::vector<SnapshotPlayer*> running_;  // the snapshots of the running commands, nested ones last
};

// The error text for message `message` when the argument counter stood at `counter`.
std::string ErrorText(const std::string& message, int counter, std::string_view args);

// The whole message of the error box; `frameShown` is the player's frame plus 1.
std::string ErrorBoxText(std::string_view command, std::string_view args, int frameShown, std::string_view errorText);

}  // namespace lf::bridge
