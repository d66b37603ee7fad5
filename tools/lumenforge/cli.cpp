/*
 * Parses a sub-command's argument list into positional arguments, valued options and flags, and
 * holds the helpers every sub-command shares: answering --help and --version, deciding whether a
 * descriptor may get line redraws or colour, and printing a prefixed error with its exit code.
 * ParseArgs fills a ParsedArgs that is then queried by name through Has, Value and Values.
 * AnswerHelpOrVersion reads that same struct, so it belongs after a parse whose error is empty.
 */
#include "lumenforge/cli.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "platform/product.h"

namespace lf::cli {

bool ParsedArgs::Has(const std::string& name) const {
  // A name counts as given whether it came as a valued option or as a flag.
  return options.count(name) || std::find(flags.begin(), flags.end(), name) != flags.end();
}

std::optional<std::string> ParsedArgs::Value(const std::string& name) const {
  auto it = options.find(name);
  // An option that is present but holds no values also yields nullopt; otherwise the last value
  // wins, so "-o a -o b" gives "b".
  if (it == options.end() || it->second.empty()) return std::nullopt;
  return it->second.back();
}

std::vector<std::string> ParsedArgs::Values(const std::string& name) const {
  auto it = options.find(name);
  return it == options.end() ? std::vector<std::string>{} : it->second;
}

static std::string ResolveAlias(const std::string& name, const std::vector<std::string>& aliases) {
  // Aliases are "short=long" entries; the first one whose left side equals the name gives the long
  // name, so "h=help" turns "h" into "help". A name with no match comes back unchanged.
  for (const auto& a : aliases) {
    auto eq = a.find('=');
    if (eq != std::string::npos && a.substr(0, eq) == name) return a.substr(eq + 1);
  }
  return name;
}

ParsedArgs ParseArgs(const std::vector<std::string>& args, const std::vector<std::string>& withValue,
                     const std::vector<std::string>& flagNames, const std::vector<std::string>& aliases) {
  ParsedArgs out;
  auto takesValue = [&](const std::string& n) {
    return std::find(withValue.begin(), withValue.end(), n) != withValue.end();
  };
  auto isFlag = [&](const std::string& n) {
    return std::find(flagNames.begin(), flagNames.end(), n) != flagNames.end();
  };
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-", any word not starting with a dash, and everything after "--" is positional.
    if (optionsEnded || a.size() < 2 || a[0] != '-') {
      out.positional.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    // One or two leading dashes are stripped alike, so "-output" and "--o" parse the same as
    // "--output" and "-o".
    std::string name = a.substr(a[1] == '-' ? 2 : 1);
    std::optional<std::string> inlineValue;
    if (auto eq = name.find('='); eq != std::string::npos) {
      inlineValue = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    name = ResolveAlias(name, aliases);
    if (takesValue(name)) {
      if (inlineValue) {
        out.options[name].push_back(*inlineValue);
      } else if (i + 1 < args.size()) {
        out.options[name].push_back(args[++i]);
      } else {
        out.error = "option --" + name + " needs a value";
        return out;
      }
    } else if ((isFlag(name) || name == "version") && !inlineValue) {
      out.flags.push_back(name);
    } else {
      out.error = "unknown option " + a;
      return out;
    }
  }
  return out;
}

bool AnswerHelpOrVersion(const ParsedArgs& args, const char* help) {
  if (args.Has("help")) {
    std::cout << help;
    return true;
  }
  if (args.Has("version")) {
    std::cout << ProductBanner() << "\n";
    return true;
  }
  return false;
}

bool CapableTerminal(int fd) {
  const char* term = std::getenv("TERM");
  return ::isatty(fd) && term && *term && std::string_view(term) != "dumb";
}

bool ColourFor(int fd) { return CapableTerminal(fd) && !std::getenv("NO_COLOR"); }

int Fail(const std::string& sub, const std::string& message, int code) {
  std::cerr << "lumenforge " << sub << ": " << message << "\n";
  return code;
}

}  // namespace lf::cli
