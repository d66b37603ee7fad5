#pragma once
// Helpers of the database console tests, on the support sandbox: SQLite fixtures made with the
// sqlite3 tool.
#include "console.h"
#include "sandbox.h"
#include "shell.h"

namespace lf::data::testing {

using lf::testing::Call;
using lf::testing::Done;
using lf::testing::Error;
using lf::testing::Join;
using lf::testing::Lux;
using lf::testing::Message;
using lf::testing::ReadFile;
using lf::testing::RunShell;
using lf::testing::Sandbox;
using lf::testing::Set;
using lf::testing::ShellQuote;
using lf::testing::Var;
using lf::testing::WriteFile;
namespace fs = std::filesystem;

// Runs `sql` on the SQLite file at `path` (created when missing).
inline void Sqlite(const fs::path& path, const std::string& sql) {
  const fs::path script = path.string() + ".sql";
  WriteFile(script, sql);
  const std::string command = "sqlite3 " + ShellQuote(path.string()) + " < " + ShellQuote(script.string());
  ASSERT_EQ(RunShell(command).exitCode, 0) << command;
  fs::remove(script);
}

}  // namespace lf::data::testing
