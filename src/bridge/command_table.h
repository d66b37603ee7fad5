#pragma once
// The one table of movie commands: command word -> handler. Each command family registers
// its words from its own source file; RegisterAllCommands calls every family in turn.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lf::bridge {

class CommandContext;
using CommandHandler = std::function<void(CommandContext&)>;

class CommandTable {
 public:
  // Registers a command of a family of the command index. A word that the index does not list
  // under `family`, or a word registered twice, is a programming error: std::logic_error.
  void Register(std::string_view family, std::string_view word, CommandHandler handler);
  // `word` is the part after "lumenforge.", matched without regard to ASCII case. For test
  // commands; every real command is registered with its family.
  void Register(std::string_view word, CommandHandler handler);
  // `lowerWord` must already be lower-case. Null when the word has no command.
  const CommandHandler* Find(std::string_view lowerWord) const;
  bool Contains(std::string_view word) const;
  // Every registered word, lower-case and sorted.
  std::vector<std::string> Words() const;

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, CommandHandler, Hash, std::equal_to<>> handlers_;
};

std::string AsciiLowerCase(std::string_view text);

}  // namespace lf::bridge
