// The one list of command families. A new family adds its registration call here (explicit
// calls, because static registration objects in a static library may never be linked in).
#include "bridge/bridge_commands.h"
#include "bridge/command_table.h"

namespace lf::bridge {

void RegisterAllCommands(CommandTable& table) {
  RegisterBridgeCommands(table);
}

}  // namespace lf::bridge
