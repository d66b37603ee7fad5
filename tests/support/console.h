#pragma once
// Runs the built `lumenforge bridge` with the given options and input lines and collects what it
// wrote, one string per line.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lf::testing {

struct ConsoleRun {
  int exitCode = -1;
  std::vector<std::string> lines;
};

inline ConsoleRun RunConsole(const std::string& options, const std::vector<std::string>& input) {
  const std::string exe = std::string(LF_BINARY_DIR) + "/bin/lumenforge";
  ConsoleRun run;
  if (!std::filesystem::exists(exe)) {
    ADD_FAILURE() << exe << " is missing: build the lumenforge target first";
    return run;
  }
  auto inputPath = std::filesystem::temp_directory_path() / ("bridge_console_" + std::to_string(getpid()) + ".in");
  {
    std::ofstream in(inputPath, std::ios::binary);
    for (const auto& line : input) in << line << '\n';
  }
  std::string command = "'" + exe + "' bridge " + options + " < '" + inputPath.string() + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run " << command;
    return run;
  }
  std::string output;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  int status = pclose(pipe);
  std::filesystem::remove(inputPath);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  for (size_t start = 0; start < output.size();) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    run.lines.push_back(output.substr(start, end - start));
    start = end + 1;
  }
  return run;
}

// A table row: what it shows, the input lines, the output lines expected.
struct ConsoleCase {
  const char* what;
  std::vector<std::string> input;
  std::vector<std::string> expected;
};

// Runs each case in a console of its own, which must end with exit code 0.
inline void RunConsoleCases(const std::vector<ConsoleCase>& cases, const std::string& options = "") {
  for (const ConsoleCase& c : cases) {
    SCOPED_TRACE(c.what);
    ConsoleRun run = RunConsole(options, c.input);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines, c.expected);
  }
}

}  // namespace lf::testing
