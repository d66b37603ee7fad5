#pragma once
// The family "ADO database": one connection (SQLite by default; ODBC and MySQL behind it), the
// current query with its result set held in memory, the exports, blobs and compaction.
#include <memory>
#include <optional>
#include <string>

#include "data/database.h"
#include "data/result_table.h"

namespace lf::bridge {
class CommandContext;
class CommandTable;
}  // namespace lf::bridge

namespace lf::data {

class AdoFamily {
 public:
  explicit AdoFamily(std::unique_ptr<Database> database = MakeQtDatabase());
  ~AdoFamily();

  void RegisterCommands(bridge::CommandTable& table);

 private:
  void RegisterQueryCommands(bridge::CommandTable& table);
  void RegisterExportCommands(bridge::CommandTable& table);

  // The connect steps shared by every connect command: the flag goes false, an open connection
  // closes, then `target` is opened (a failure leaves nothing open).
  void Connect(const DatabaseTarget& target);
  void CloseConnection();
  void RunQuery(bridge::CommandContext& ctx);
  void Compact(const std::string& moviePath, const std::string& format);
  // The current query's open result set; throws when there is none.
  const ResultTable& OpenResult() const;

  std::unique_ptr<Database> database_;
  bool success_ = false;
  std::optional<ResultTable> result_;
};

}  // namespace lf::data
