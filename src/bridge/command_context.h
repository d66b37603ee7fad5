#pragma once
// What a command handler works with: its arguments, the player, the services (dialogs, the
// window, the desktop, the event loop), the host and the bridge's switches. Results go out
// through SetResult so that every command writes them the same way.
#include <string>
#include <string_view>

#include "bridge/arguments.h"
#include "bridge/host.h"
#include "bridge/variable_snapshot.h"
#include "services/services.h"

namespace lf::bridge {

// The bridge's state between commands.
struct BridgeState {
  bool trapErrors = false;       // errors inside commands are swallowed silently
  std::string exitHandlerLabel;  // non-empty: a close request jumps to this label instead
  NumberSeparators separators;   // the locale's, for lenient conversion
};

class CommandContext {
 public:
  CommandContext(const std::string& command, const std::string& args, SnapshotPlayer& player, BridgeHost& host,
                 services::Services& services, BridgeState& state);

  // The command name as received and the whole argument string.
  const std::string& Command() const { return command_; }
  const std::string& Arguments() const { return args_; }

  std::string_view Field(int n) const { return reader_.Field(n); }
  std::string Value(int n) const { return reader_.Value(n); }
  // Value argument n naming a file or folder, as a native path (a Windows path through the drive
  // table): the one place where a movie's path becomes a native one.
  std::string NativePath(int n) const;
  std::string Name(int n) const { return reader_.Name(n); }
  // Value argument n by strict or lenient integer conversion.
  int StrictInt(int n) const { return StrictToInt(Value(n)); }
  int LenientInt(int n) const { return LenientToInt(Value(n), state_.separators); }
  int Lenient(std::string_view text) const { return LenientToInt(text, state_.separators); }

  // Writes `value` into the result variable named by name argument n.
  void SetResult(int nameArg, const std::string& value);
  void SetBoolResult(int nameArg, bool value) { SetResult(nameArg, BooleanWord(value)); }

  // Throws DisplayRequiredError when there is no display.
  void RequireDisplay() const;

  services::PlayerControl& Player() { return player_; }
  BridgeHost& Host() { return host_; }
  BridgeState& State() { return state_; }
  services::WindowHost& Window() { return services_.window; }
  services::Desktop& Desktop() { return services_.desktop; }
  // Child views over the movie (media players, the browser, embedded controls).
  services::EmbeddedViews& Views() { return services_.views; }
  // Dialogs and the event loop let other events run: what was read ahead is forgotten.
  services::Dialogs& Dialogs() {
    player_.Drop();
    return services_.dialogs;
  }
  services::EventLoop& Loop() {
    player_.Drop();
    return services_.loop;
  }
  // For commands whose waits let other events run (and so may change the movie's variables).
  void ForgetReadAhead() { player_.Drop(); }

 private:
  const std::string& command_;
  const std::string& args_;
  SnapshotPlayer& player_;
  BridgeHost& host_;
  services::Services& services_;
  BridgeState& state_;
  ArgumentReader reader_;
};

}  // namespace lf::bridge
