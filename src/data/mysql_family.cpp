/*
 * Binds the MySQL commands to a CommandTable. Each lambda reads its arguments by position from the
 * CommandContext and writes its answer to a given result position. The family holds one client and
 * one result: mysqlconnect replaces the client, mysqlquery replaces the result, and
 * mysqlgetresults and mysqlgetfield read the result through the shared cursor currentRow_.
 * mysqlclose drops both.
 */
#include "data/mysql_family.h"

#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"

namespace lf::data {

MysqlFamily::MysqlFamily() = default;

MysqlFamily::~MysqlFamily() = default;

void MysqlFamily::DropClient() {
  // The result is freed first, then the client, whose destructor closes the connection.
  result_.reset();
  client_.reset();
}

void MysqlFamily::Connect(bridge::CommandContext& ctx) {
  // Arguments 1 to 6 are host, port, compression, user, password and database; the outcome goes to
  // position 7.
  const std::string host = ctx.Value(1);
  std::string port = ctx.Value(2);
  std::string compression = ctx.Value(3);
  MysqlSettings settings;
  settings.user = ctx.Value(4);
  settings.password = ctx.Value(5);
  settings.database = ctx.Value(6);
  if (port.empty()) port = "3306";
  if (compression.empty()) compression = "false";
  settings.host = host;
  settings.port = static_cast<unsigned int>(ctx.Lenient(port));
  // Only the exact texts "true" and "false" choose; any other text, "TRUE" included, keeps the
  // settings' default of compression on.
  if (compression == "true") settings.compress = true;
  if (compression == "false") settings.compress = false;
  // The new client stays even when connecting fails, so mysqlgetlasterror can report why.
  DropClient();
  client_ = std::make_unique<MysqlClient>();
  ctx.SetBoolResult(7, client_->Connect(settings));
}

// Separators go only between fields and between records, never trailing: two rows a,b and c,d give
// "a,b;c,d".
std::string MysqlFamily::Results(std::string_view fieldSeparator, std::string_view recordSeparator) {
  std::string out;
  if (!result_) return out;
  const uint64_t rows = result_->RowCount();
  const size_t fields = result_->FieldCount();
  for (uint64_t row = 0; row < rows; ++row) {
    for (size_t field = 0; field < fields; ++field) {
      out += result_->Field(row, field);
      if (field + 1 < fields) out += fieldSeparator;
    }
    if (row + 1 < rows) out += recordSeparator;
  }
  // Leaves the cursor past the last row, where mysqlgetfield without a valid row reads "".
  currentRow_ = rows;
  return out;
}

void MysqlFamily::GetField(bridge::CommandContext& ctx) {
  // Arguments are 1-based; 0 becomes -1 and so is treated as out of range.
  const long long row = static_cast<long long>(ctx.LenientInt(1)) - 1;
  const long long field = static_cast<long long>(ctx.LenientInt(2)) - 1;
  std::string text;
  if (result_) {
    // An out-of-range row leaves the cursor where it was and reads from there: after reading row
    // 2, asking for row 9 of 3 reads row 2 again.
    if (row >= 0 && static_cast<uint64_t>(row) < result_->RowCount()) currentRow_ = static_cast<uint64_t>(row);
    if (field >= 0) text = result_->Field(currentRow_, static_cast<size_t>(field));
  }
  ctx.SetResult(3, text);
}

void MysqlFamily::RegisterCommands(bridge::CommandTable& table) {
  using bridge::CommandContext;
  using bridge::kMysqlFamily;
  table.Register(kMysqlFamily, "mysqlconnect", [this](CommandContext& ctx) { Connect(ctx); });
  table.Register(kMysqlFamily, "mysqlquery", [this](CommandContext& ctx) {
    const std::string sql = ctx.Value(1);
    // Result and cursor are cleared before running, so a failed query or a missing client leaves
    // no result.
    result_.reset();
    currentRow_ = 0;
    ctx.SetBoolResult(2, client_ && client_->Query(sql, result_));
  });
  table.Register(kMysqlFamily, "mysqlgetresults", [this](CommandContext& ctx) {
    std::string fieldSeparator = ctx.Value(1);
    std::string recordSeparator = ctx.Value(2);
    if (fieldSeparator.empty()) fieldSeparator = ",";
    if (recordSeparator.empty()) recordSeparator = ";";
    ctx.SetResult(3, Results(fieldSeparator, recordSeparator));
  });
  table.Register(kMysqlFamily, "mysqlgetfield", [this](CommandContext& ctx) { GetField(ctx); });
  table.Register(kMysqlFamily, "mysqlgetnumberofrows",
                 [this](CommandContext& ctx) { ctx.SetResult(1, std::to_string(result_ ? result_->RowCount() : 0)); });
  table.Register(kMysqlFamily, "mysqlisconnected",
                 [this](CommandContext& ctx) { ctx.SetBoolResult(1, client_ && client_->IsConnected()); });
  table.Register(kMysqlFamily, "mysqlgetstat",
                 [this](CommandContext& ctx) { ctx.SetResult(1, client_ ? client_->Stat() : ""); });
  table.Register(kMysqlFamily, "mysqlgetlasterror",
                 [this](CommandContext& ctx) { ctx.SetResult(1, client_ ? client_->LastError() : ""); });
  table.Register(kMysqlFamily, "mysqlgetlastinsertedid", [this](CommandContext& ctx) {
    ctx.SetResult(1, std::to_string(client_ ? client_->LastInsertId() : 0));
  });
  table.Register(kMysqlFamily, "mysqlclose", [this](CommandContext&) { DropClient(); });
}

}  // namespace lf::data
