#pragma once
// The sub-commands and long options the built tool's --help texts name: what the manual pages and
// the shell completion have to keep up with.
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tool.h"

namespace lf::testing {

// The names listed under "commands:" in `lumenforge --help`.
inline std::vector<std::string> SubCommands() {
  const ToolRun help = RunTool({"--help"});
  std::istringstream lines(help.out);
  std::vector<std::string> names;
  bool listed = false;
  for (std::string line; std::getline(lines, line);) {
    if (line == "commands:") {
      listed = true;
    } else if (listed && line.rfind("  ", 0) == 0) {
      names.push_back(line.substr(2, line.find(' ', 2) - 2));
    } else if (listed) {
      break;
    }
  }
  return names;
}

// Every --word in the text.
inline std::set<std::string> LongOptions(const std::string& text) {
  static const std::regex kOption("--[a-z][a-z0-9-]*");
  std::set<std::string> options;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kOption); it != std::sregex_iterator(); ++it)
    options.insert(it->str());
  return options;
}

inline std::set<std::string> HelpOptions(const std::string& sub) { return LongOptions(RunTool({sub, "--help"}).out); }

}  // namespace lf::testing
