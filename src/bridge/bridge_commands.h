#pragma once
namespace lf::bridge {
class CommandTable;
// traperrors, showerrors, setexithandler, version, cmdparameters, other.
void RegisterBridgeCommands(CommandTable& table);
}  // namespace lf::bridge
