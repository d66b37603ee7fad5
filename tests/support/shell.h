#pragma once
// Shell commands from the tests: a word quoted for the shell, and a command line run for its exit
// code and what it writes to stdout.
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace lf::testing {

// `text` as one shell word, whatever it holds.
inline std::string ShellQuote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

struct ShellRun {
  int exitCode = -1;  // -1 when the command could not start or ended by a signal
  std::string out;
};

// Runs `command` with /bin/sh and collects its stdout; stderr goes where the test's goes unless
// the command sends it elsewhere.
inline ShellRun RunShell(const std::string& command) {
  ShellRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
  const int status = ::pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace lf::testing
