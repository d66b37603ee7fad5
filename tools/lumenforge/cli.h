#pragma once
// Shared plumbing of the `lumenforge` sub-commands: argument parsing and exit codes.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lf::cli {

enum ExitCode { kOk = 0, kFailure = 1, kUsage = 2 };

// Options may stand before or after the positional arguments. "--" ends options. --version is
// a flag of every command.
// An option listed in `withValue` takes the next argument (or "--name=value").
// Repeatable options keep every value in order.
struct ParsedArgs {
  std::vector<std::string> positional;
  std::map<std::string, std::vector<std::string>> options;  // key without dashes
  std::vector<std::string> flags;                           // options without a value
  std::string error;                                        // non-empty: usage error

  bool Has(const std::string& name) const;
  std::optional<std::string> Value(const std::string& name) const;  // the last one given
  std::vector<std::string> Values(const std::string& name) const;
};

// `withValue` and `flags` list long names without dashes; a short alias maps as "o=output".
ParsedArgs ParseArgs(const std::vector<std::string>& args, const std::vector<std::string>& withValue,
                     const std::vector<std::string>& flags, const std::vector<std::string>& aliases = {});

// --help prints the command's text, --version the tool's version (ParseArgs takes --version
// everywhere); true when either was asked for, and the command has nothing else to do.
bool AnswerHelpOrVersion(const ParsedArgs& args, const char* help);

// Whether the terminal on `fd` can redraw a line and show colour: a terminal whose TERM is set
// and not "dumb". Pipes and files cannot.
bool CapableTerminal(int fd);
// Whether text for `fd` may carry colour: a capable terminal, and NO_COLOR not set.
bool ColourFor(int fd);

// Prints "lumenforge <sub>: message" to stderr and returns the code.
int Fail(const std::string& sub, const std::string& message, int code = kFailure);

// `pack`'s options read as pack reads them, and packing with them; messages begin
// "lumenforge <sub>:". `play` packs through these.
ParsedArgs ParsePackArgs(const std::vector<std::string>& args);
int Pack(const std::string& sub, const ParsedArgs& args);

// Sub-command entry points; each prints its own --help.
int RunPack(const std::vector<std::string>& args);
int RunResources(const std::vector<std::string>& args);
int RunUnpack(const std::vector<std::string>& args);
int RunMkmovie(const std::vector<std::string>& args);
int RunBridge(const std::vector<std::string>& args);
int RunPlay(const std::vector<std::string>& args);
int RunRegistry(const std::vector<std::string>& args);
int RunCheck(const std::vector<std::string>& args);
int RunCommands(const std::vector<std::string>& args);

}  // namespace lf::cli
