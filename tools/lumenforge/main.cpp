// The authoring and developer tool: one table of sub-commands.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "lumenforge/cli.h"
#include "platform/product.h"

namespace {

// One sub-command: the word that selects it, the function that takes the remaining arguments and
// returns the exit code, and its line in the usage text.
struct Subcommand {
  const char* name;
  int (*run)(const std::vector<std::string>&);
  const char* summary;
};

// Run matches names in this order, and PrintUsage lists them in the same order.
constexpr Subcommand kSubcommands[] = {
    {"pack", lf::cli::RunPack, "stub + movie + settings -> one executable"},
    {"resources", lf::cli::RunResources, "list the resources of an executable"},
    {"unpack", lf::cli::RunUnpack, "extract one or all resources of an executable"},
    {"mkmovie", lf::cli::RunMkmovie, "build a movie from a text description or a JPEG picture"},
    {"bridge", lf::cli::RunBridge, "run the command bridge headless: JSON lines in and out"},
    {"play", lf::cli::RunPlay, "pack a movie to a temporary executable and run it"},
    {"registry", lf::cli::RunRegistry, "list, get, set, delete, export and import registry values"},
    {"check", lf::cli::RunCheck, "list the commands a movie sends and whether they are built"},
    {"commands", lf::cli::RunCommands, "the reference of the movie commands: arguments, results, errors"},
};

void PrintUsage(std::ostream& out) {
  out << lf::ProductBanner() << ": the authoring and developer tool\n\n"
      << "usage: lumenforge <command> [arguments] [options]\n\ncommands:\n";
  for (const auto& s : kSubcommands)
    out << "  " << s.name << std::string(12 - std::strlen(s.name), ' ') << s.summary << "\n";
  out << "\n'lumenforge <command> --help' describes a command; --version gives the version.\n";
}

// A write to standard output that failed (a full disk, a closed file) fails the command, so that
// an export or a report that never arrived does not look made.
int CheckOutput(const std::string& prefix, int code) {
  std::cout.flush();
  // errno is cleared so that any reason found after fflush belongs to fflush.
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int reason = errno;
  // Both the C stdio stream and the C++ stream are checked, because a sub-command may write
  // through either.
  if (flushed && !std::ferror(stdout) && std::cout.good()) return code;
  std::cerr << prefix << ": cannot write to standard output";
  if (!flushed && reason != 0) std::cerr << ": " << std::strerror(reason);
  std::cerr << "\n";
  // A failure code the sub-command already returned is kept; only success turns into kFailure.
  return code == lf::cli::kOk ? lf::cli::kFailure : code;
}

// `prefix` becomes the sub-command's name for the messages that follow it.
int Run(const std::vector<std::string>& args, std::string& prefix) {
  // With no command, usage goes to stderr with kUsage; a requested --help instead goes to stdout
  // with kOk.
  if (args.empty()) {
    PrintUsage(std::cerr);
    return lf::cli::kUsage;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintUsage(std::cout);
    return lf::cli::kOk;
  }
  if (args[0] == "--version") {
    std::cout << lf::ProductBanner() << "\n";
    return lf::cli::kOk;
  }
  for (const auto& s : kSubcommands) {
    if (args[0] != s.name) continue;
    // The prefix becomes, for example, "lumenforge pack", which CheckOutput then uses in its
    // message.
    prefix += std::string(" ") + s.name;
    // The sub-command sees only the arguments that follow its name.
    return s.run({args.begin() + 1, args.end()});
  }
  std::cerr << "lumenforge: unknown command '" << args[0] << "'\n\n";
  PrintUsage(std::cerr);
  return lf::cli::kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  std::string prefix = "lumenforge";
  // argv[0] is skipped, so the arguments start at the command name.
  const int code = Run({argv + 1, argv + argc}, prefix);
  return CheckOutput(prefix, code);
}
