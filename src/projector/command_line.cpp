/*
 * Classifies a start by its first command-line parameter, compared upper-cased, and keeps the
 * whole command line in a function-local static that later calls read back.
 */
#include "projector/command_line.h"

#include <algorithm>
#include <cctype>

namespace lf::projector {

namespace {
std::string UpperFirstParameter(const std::vector<std::string>& parameters) {
  std::string first = parameters.empty() ? std::string() : parameters[0];
  std::transform(first.begin(), first.end(), first.begin(), [](unsigned char c) { return std::toupper(c); });
  return first;
}
}  // namespace

StartRole RoleForFirstParameter(const std::vector<std::string>& parameters) {
  const std::string first = UpperFirstParameter(parameters);
  // Exactly /S opens the main window; other parameters count by their first two characters, so
  // "/c:1234" and "-C" both give the about box and "/p" gives no role. Anything else, including no
  // parameter at all, opens the main window.
  if (first == "/S") return StartRole::kMainWindow;
  const std::string head = first.substr(0, 2);
  if (head == "/C" || head == "-C") return StartRole::kAboutBox;
  if (head == "/P") return StartRole::kNone;
  return StartRole::kMainWindow;
}

bool IsScreenSaverRun(const std::vector<std::string>& parameters) { return UpperFirstParameter(parameters) == "/S"; }

namespace {
std::vector<std::string>& Kept() {
  static std::vector<std::string> commandLine;
  return commandLine;
}
}  // namespace

void KeepCommandLine(std::vector<std::string> commandLine) { Kept() = std::move(commandLine); }

const std::vector<std::string>& KeptCommandLine() { return Kept(); }

std::vector<std::string> KeptParameters() {
  // Drops the program at index 0; empty before KeepCommandLine.
  return Kept().empty() ? std::vector<std::string>{} : std::vector<std::string>(Kept().begin() + 1, Kept().end());
}

}  // namespace lf::projector
