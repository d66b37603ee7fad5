#pragma once
// What a command handler works with: its arguments, the player, the host and the bridge's
// switches. Results go out through SetResult so that every command writes them the same way.
#include <string>
#include <string_view>

#include "bridge/arguments.h"
#include "bridge/host.h"

namespace lf::player {
class PlayerControl;
}

namespace lf::bridge {

// The bridge's state between commands.
struct BridgeState {
  bool trapErrors = false;           // errors inside commands are swallowed silently
  std::string exitHandlerLabel;      // non-empty: a close request jumps to this label instead
  NumberSeparators separators;       // the locale's, for lenient conversion
};

class CommandContext {
 public:
  CommandContext(const std::string& command, const std::string& args, player::PlayerControl& player,
                 BridgeHost& host, BridgeState& state);

  // The command name as received and the whole argument string.
  const std::string& Command() const { return command_; }
  const std::string& Arguments() const { return args_; }

  std::string_view Field(int n) const { return reader_.Field(n); }
  std::string Value(int n) const { return reader_.Value(n); }
  std::string Name(int n) const { return reader_.Name(n); }
  // Value argument n by strict or lenient integer conversion.
  int StrictInt(int n) const { return StrictToInt(Value(n)); }
  int LenientInt(int n) const { return LenientToInt(Value(n), state_.separators); }
  int Lenient(std::string_view text) const { return LenientToInt(text, state_.separators); }

  // Writes `value` into the result variable named by name argument n.
  void SetResult(int nameArg, const std::string& value);
  void SetBoolResult(int nameArg, bool value) { SetResult(nameArg, BooleanWord(value)); }

  // Throws DisplayRequiredError when the host has no display.
  void RequireDisplay() const;

  player::PlayerControl& Player() { return player_; }
  BridgeHost& Host() { return host_; }
  BridgeState& State() { return state_; }

 private:
  const std::string& command_;
  const std::string& args_;
  player::PlayerControl& player_;
  BridgeHost& host_;
  BridgeState& state_;
  ArgumentReader reader_;
};

}  // namespace lf::bridge
