// The commands of the bridge itself.
#include "bridge/bridge_commands.h"

#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "services/player_control.h"

namespace lf::bridge {

namespace {

// This is the switch ReportError reads: while it is set, failing commands show no error box.
void TrapErrors(CommandContext& ctx) { ctx.State().trapErrors = true; }

void ShowErrors(CommandContext& ctx) { ctx.State().trapErrors = false; }

// The label comes from value argument 1; an empty value leaves no exit handler set.
void SetExitHandler(CommandContext& ctx) { ctx.State().exitHandlerLabel = ctx.Value(1); }

void Version(CommandContext& ctx) {
  const std::string version = std::to_string(ctx.Player().FlashVersion());
  // Dialogs() drops the read-ahead first, because the message box lets other events run.
  ctx.Dialogs().ShowMessage(version);
}

void CmdParameters(CommandContext& ctx) {
  int index = ctx.LenientInt(1);
  std::vector<std::string> commandLine = ctx.Host().CommandLine();
  // Index 0 is the executable's path; a negative or too large index writes an empty string instead
  // of failing, and LenientInt never fails either.
  bool inRange = index >= 0 && static_cast<size_t>(index) < commandLine.size();
  ctx.SetResult(2, inRange ? commandLine[static_cast<size_t>(index)] : std::string());
}

// Only resolves its arguments, so that a movie can check that the variables exist.
void Other(CommandContext& ctx) {
  ctx.Value(1);
  ctx.Value(2);
  ctx.Value(3);
  ctx.Name(2);
}

}  // namespace

void RegisterBridgeCommands(CommandTable& table) {
  static constexpr std::pair<const char*, void (*)(CommandContext&)> kCommands[] = {
      {"traperrors", TrapErrors}, {"showerrors", ShowErrors},       {"setexithandler", SetExitHandler},
      {"version", Version},       {"cmdparameters", CmdParameters}, {"other", Other},
  };
  // Register checks each word against the index's Bridge family, so a word not listed there, or
  // registered twice, throws std::logic_error.
  for (const auto& [word, handler] : kCommands) table.Register(kBridgeFamily, word, handler);
}

}  // namespace lf::bridge
