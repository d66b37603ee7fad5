#pragma once
// The one database connection of the ADO commands, behind a small interface so that the command
// logic stays plain C++. QtDatabase (qt_database.h) is the real one.
#include <memory>
#include <string>

#include "data/connection_string.h"
#include "data/result_table.h"

namespace lf::data {

class Database {
 public:
  virtual ~Database() = default;
  // Opens the target; throws std::runtime_error with the engine's message, leaving nothing open.
  virtual void Open(const DatabaseTarget& target) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // The native file of an open SQLite connection, else "".
  virtual std::string SqliteFile() const = 0;
  // Runs a statement that returns rows and fetches all of them. Throws on failure, and when the
  // statement returns no rows.
  virtual ResultTable Select(const std::string& sql) = 0;
  // Runs a statement that returns no rows. Throws on failure.
  virtual void Execute(const std::string& sql) = 0;
};

std::unique_ptr<Database> MakeQtDatabase();

// Writes a compacted copy of the SQLite file at `nativePath` beside it and renames it into place.
// The file's mode is kept. Throws std::runtime_error with the reason; the file is then untouched.
void CompactSqliteFile(const std::string& nativePath);

}  // namespace lf::data
