/*
 * Registers the three connectivity commands, which answer from the injected probe or an ICMP echo.
 * The checks write their result to slot 1 and the ping writes to slot 3.
 */
#include "net/connectivity/connectivity_family.h"

#include <stdexcept>

#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "net/connectivity/icmp_ping.h"

namespace lf::net::connectivity {

using bridge::CommandContext;

void ConnectivityFamily::RegisterCommands(bridge::CommandTable& table) {
  const auto family = bridge::kConnectivityFamily;
  table.Register(family, "checkconnection",
                 [this](CommandContext& ctx) { ctx.SetBoolResult(1, probe_->Query().connected); });
  table.Register(family, "checkconnection_adv",
                 [this](CommandContext& ctx) { ctx.SetResult(1, ConnectionText(probe_->Query())); });
  table.Register(family, "checkconnection_ping", [this](CommandContext& ctx) { CheckPing(ctx); });
}

void ConnectivityFamily::CheckPing(CommandContext& ctx) {
  const std::string host = ctx.Value(1);
  const int timeoutMs = ctx.StrictInt(2);
  // Argument 3 is read as a name before the ping starts, so any failure in reading it comes before
  // the wait on the network.
  ctx.Name(3);
  ctx.SetBoolResult(3, Ping(host, timeoutMs));
}

}  // namespace lf::net::connectivity
