#pragma once
// Runs the built `lumenforge` tool with arguments, each one a shell word of its own, and gives its
// exit code, stdout and stderr apart.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files.h"
#include "shell.h"

namespace lf::testing {

// The smallest whole movie: an FWS header (version 6, 15 bytes, empty frame rectangle, 12 fps, one
// frame) and an End tag.
inline const std::string kEmptyMovie("FWS\x06\x0F\x00\x00\x00\x00\x00\x0C\x01\x00\x00\x00", 15);

inline std::string BuiltTool() { return std::string(LF_BINARY_DIR) + "/bin/lumenforge"; }

struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// `input` is the tool's stdin.
inline ToolRun RunTool(const std::vector<std::string>& args, const std::string& input = "") {
  if (!std::filesystem::exists(BuiltTool())) ADD_FAILURE() << BuiltTool() << " is missing: build the lumenforge target";
  const TempDir scratch;
  WriteFile(scratch / "stdin", input);
  std::string command = ShellQuote(BuiltTool());
  for (const std::string& arg : args) command += " " + ShellQuote(arg);
  // Files, not pipes: a child the tool leaves running cannot hold the run open.
  command += " <" + ShellQuote(scratch / "stdin") + " >" + ShellQuote(scratch / "stdout") + " 2>" +
             ShellQuote(scratch / "stderr");
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(scratch / "stdout"), ReadFile(scratch / "stderr")};
}

}  // namespace lf::testing
