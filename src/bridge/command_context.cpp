#include "bridge/command_context.h"

#include "player/player_control.h"

namespace lf::bridge {

CommandContext::CommandContext(const std::string& command, const std::string& args, player::PlayerControl& player,
                               BridgeHost& host, BridgeState& state)
    : command_(command), args_(args), player_(player), host_(host), state_(state), reader_(args, player) {}

void CommandContext::SetResult(int nameArg, const std::string& value) { player_.SetVariable(Name(nameArg), value); }

void CommandContext::RequireDisplay() const {
  if (!host_.HasDisplay()) throw DisplayRequiredError(command_ + " needs a window and a display; there is none here");
}

}  // namespace lf::bridge
