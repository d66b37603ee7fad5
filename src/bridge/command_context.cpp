/*
 * Holds references to what a handler uses for one call; the ArgumentReader resolves argument text
 * against the snapshot player, so reads come from the values taken ahead.
 */
#include "bridge/command_context.h"

#include "platform/paths.h"

namespace lf::bridge {

// Value(n) is resolved first, so an unresolvable argument fails before any path conversion.
std::string CommandContext::NativePath(int n) const { return platform::NativePath(Value(n)); }

CommandContext::CommandContext(const std::string& command, const std::string& args, SnapshotPlayer& player,
                               BridgeHost& host, services::Services& services, BridgeState& state)
    : command_(command),
      args_(args),
      player_(player),
      host_(host),
      services_(services),
      state_(state),
      reader_(args, player) {}

void CommandContext::SetResult(int nameArg, const std::string& value) { player_.SetVariable(Name(nameArg), value); }

void CommandContext::RequireDisplay() const {
  // RunGuarded catches this type separately and passes the text to the host instead of showing an
  // error box.
  if (!services_.desktop.HasDisplay())
    throw DisplayRequiredError(command_ + " needs a window and a display; there is none here");
}

}  // namespace lf::bridge
