#pragma once
// Helpers of the database console tests, on the files tests' sandbox: variables set through the
// console, the plain message box, and SQLite fixtures made with the sqlite3 tool.
#include <cstdlib>

#include "sandbox.h"

namespace lf::data::testing {

using system::files::testing::Call;
using system::files::testing::Case;
using system::files::testing::Done;
using system::files::testing::Error;
using system::files::testing::Json;
using system::files::testing::Lux;
using system::files::testing::ReadFile;
using system::files::testing::Sandbox;
using system::files::testing::Set;
using system::files::testing::WriteFile;
namespace fs = std::filesystem;

// A request that defines a movie variable (SQL with commas has to come through one).
inline std::string Var(const std::string& name, const std::string& value) {
  return R"({"set":{)" + Json(name) + ":" + Json(value) + "}}";
}
inline std::string Message(const std::string& text) {
  return R"({"event":"dialog","kind":"message","caption":"lumenforge","text":)" + Json(text) + R"(,"buttons":["ok"]})";
}

// Runs `sql` on the SQLite file at `path` (created when missing).
inline void Sqlite(const fs::path& path, const std::string& sql) {
  const fs::path script = path.string() + ".sql";
  WriteFile(script, sql);
  const std::string command = "sqlite3 '" + path.string() + "' < '" + script.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  fs::remove(script);
}

}  // namespace lf::data::testing
