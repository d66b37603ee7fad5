#pragma once
// Runs the built `lumenforge` tool with arguments, its output captured in files of a folder.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files.h"

namespace lf::test {

struct ToolResult {
  int code;
  std::string out;
  std::string err;
};

inline std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// `scratch` holds the captured stdout and stderr.
inline ToolResult RunTool(const std::vector<std::string>& args, const std::filesystem::path& scratch) {
  std::string command = ShellQuote(LF_BINARY_DIR "/bin/lumenforge");
  for (const auto& a : args) command += " " + ShellQuote(a);
  command += " >" + ShellQuote(scratch / "stdout") + " 2>" + ShellQuote(scratch / "stderr");
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadBytes(scratch / "stdout"), ReadBytes(scratch / "stderr")};
}

}  // namespace lf::test
