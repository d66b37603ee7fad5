/*
 * Binds the ADO database commands to one Database connection and to the result set of the last
 * select. Connect commands turn a movie path or a connection string into a DatabaseTarget and open
 * it. Select commands fill result_, which the field, count, export and blob commands read through
 * OpenResult, and compaction goes to the SQLite helper once the file has been checked. Every
 * connect command first calls CloseConnection, so success_ and result_ describe the newest
 * attempt, and an open that fails or a target that is rejected leaves the flag false.
 */
#include "data/ado_family.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "platform/paths.h"
#include "platform/whole_file.h"

namespace lf::data {

namespace {

std::string CurrentFolder() {
  std::error_code ec;
  std::string folder = std::filesystem::current_path(ec).string();
  return folder;
}

// The Jet connect commands' path: the "_abs" ones take it as given, the others below the
// current folder.
std::string JetPath(const std::string& argument, bool relative) {
  // The "_abs" arguments also pass through absolute(), so a relative one given there still
  // resolves against the current folder.
  std::string native = platform::NativePath(argument);
  if (relative) return CurrentFolder() + "/" + native;
  std::error_code ec;
  return std::filesystem::absolute(native, ec).string();
}

// Compares device and inode, so a relative and an absolute spelling of one file, or a link to it,
// count as the same file; a path that cannot be stat'ed never matches.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

AdoFamily::AdoFamily(std::unique_ptr<Database> database) : database_(std::move(database)) {}

AdoFamily::~AdoFamily() = default;

void AdoFamily::Connect(const DatabaseTarget& target) {
  database_->Open(target);
  // The flag is read from the database after Open, so an Open that returns without opening still
  // reports failure; an Open that throws leaves the false that CloseConnection set.
  success_ = database_->IsOpen();
}

void AdoFamily::CloseConnection() {
  success_ = false;
  // The result set is dropped before the connection closes, so nothing read from the old
  // connection stays reachable after closedb or a reconnect.
  result_.reset();
  database_->Close();
}

const ResultTable& AdoFamily::OpenResult() const {
  // Every command that reads the result set comes through here, so before a select, and after
  // closedb, rundbquery or a reconnect, they all fail with this one message.
  if (!result_) throw std::runtime_error("ADOQuery1: Cannot perform this operation on a closed dataset");
  return *result_;
}

void AdoFamily::RegisterCommands(bridge::CommandTable& table) {
  struct JetCommand {
    const char* word;
    bool relative;
    bool readOnly;
  };
  // Four spellings come from two flags: relative decides whether the path is put below the current
  // folder, and readOnly is passed on to the target. For example, connecttodb_ro_abs opens the
  // path as given, read-only. Each lambda captures jet by value, so it keeps its own pair of
  // flags.
  for (JetCommand jet : {JetCommand{"connecttodb", true, false}, JetCommand{"connecttodb_abs", false, false},
                         JetCommand{"connecttodb_ro", true, true}, JetCommand{"connecttodb_ro_abs", false, true}}) {
    table.Register(bridge::kAdoFamily, jet.word, [this, jet](bridge::CommandContext& ctx) {
      const std::string path = ctx.Value(1);
      ctx.Value(2);  // the password: SQLite files have none, mdbtools reads past it
      // Closing before the target is built means that a missing or unrecognised file, which makes
      // JetFileTarget throw, still leaves the old connection closed and dbsuccess false.
      CloseConnection();
      Connect(JetFileTarget(JetPath(path, jet.relative), jet.readOnly));
    });
  }
  table.Register(bridge::kAdoFamily, "connecttodb_ado", [this](bridge::CommandContext& ctx) {
    const std::string connection = ctx.Value(1);
    CloseConnection();
    // ODBC drivers look for relative file names elsewhere than the current folder.
    Connect(MapConnection(ConnectionProperties::Parse(connection), [](std::string_view path) {
      std::error_code ec;
      return std::filesystem::absolute(platform::NativePath(path), ec).string();
    }));
  });
  table.Register(bridge::kAdoFamily, "dbsuccess",
                 [this](bridge::CommandContext& ctx) { ctx.SetBoolResult(1, success_); });
  table.Register(bridge::kAdoFamily, "closedb", [this](bridge::CommandContext&) { CloseConnection(); });
  table.Register(bridge::kAdoFamily, "compactdb", [this](bridge::CommandContext& ctx) {
    // Reading the path into a local first fixes Value(1) before Value(2); as two arguments of one
    // call, their order would be unspecified.
    const std::string path = ctx.Value(1);
    Compact(path, ctx.Value(2));
  });
  RegisterQueryCommands(table);
  RegisterExportCommands(table);
}

void AdoFamily::RegisterQueryCommands(bridge::CommandTable& table) {
  table.Register(bridge::kAdoFamily, "selectfromdb", [this](bridge::CommandContext& ctx) {
    const std::string sql = ctx.Value(1);
    // Resetting first means that a Select that throws leaves no result set from the earlier query
    // behind.
    result_.reset();
    result_ = database_->Select(sql);
  });
  table.Register(bridge::kAdoFamily, "rundbquery", [this](bridge::CommandContext& ctx) { RunQuery(ctx); });
  table.Register(bridge::kAdoFamily, "getfieldfromdb", [this](bridge::CommandContext& ctx) {
    const std::string field = ctx.Value(1);
    const int number = ctx.StrictInt(2);
    const ResultTable& table = OpenResult();
    // The table itself turns both the record number and the field name into indexes before the
    // cell is read.
    const size_t record = table.RecordIndex(number);
    const Cell& cell = table.rows[record][table.FieldIndex(field)];
    // A SQL NULL cell is an error here rather than an empty string, unlike in getblobfromdb.
    if (!cell) throw std::runtime_error("Could not convert variant of type (Null) into type (OleStr)");
    ctx.SetResult(3, *cell);
  });
  table.Register(bridge::kAdoFamily, "getrecordcount",
                 [this](bridge::CommandContext& ctx) { ctx.SetResult(1, std::to_string(OpenResult().RecordCount())); });
}

void AdoFamily::RunQuery(bridge::CommandContext& ctx) {
  const std::string sql = ctx.Value(1);
  // rundbquery never keeps a result set, even when it succeeds, so getfieldfromdb fails after it
  // until the next selectfromdb.
  result_.reset();
  try {
    database_->Execute(sql);
  } catch (const std::exception& error) {
    // With error trapping on, a failed statement is dropped silently. Only std::exception failures
    // are caught; anything else propagates.
    if (!ctx.State().trapErrors) {
      ctx.Dialogs().ShowMessage("SQL query has failed for the following reason: " + std::string(error.what()) +
                                " SQL statement: " + sql);
    }
  }
}

void AdoFamily::RegisterExportCommands(bridge::CommandTable& table) {
  table.Register(bridge::kAdoFamily, "getxmlfromdb",
                 [this](bridge::CommandContext& ctx) { ctx.SetResult(1, ExportXml(OpenResult())); });
  table.Register(bridge::kAdoFamily, "gethtmlfromdb",
                 [this](bridge::CommandContext& ctx) { ctx.SetResult(1, ExportHtml(OpenResult())); });
  table.Register(bridge::kAdoFamily, "getdelfromdb", [this](bridge::CommandContext& ctx) {
    std::string fieldSeparator = ctx.Value(2);
    std::string recordSeparator = ctx.Value(3);
    // Empty separators fall back to defaults: with both arguments empty, fields are joined by ","
    // and records by ";".
    if (fieldSeparator.empty()) fieldSeparator = ",";
    if (recordSeparator.empty()) recordSeparator = ";";
    ctx.SetResult(1, ExportDelimited(OpenResult(), fieldSeparator, recordSeparator));
  });
  table.Register(bridge::kAdoFamily, "getblobfromdb", [this](bridge::CommandContext& ctx) {
    const std::string field = ctx.Value(1);
    const int number = ctx.StrictInt(2);
    const std::string path = ctx.Name(3);
    const ResultTable& table = OpenResult();
    const size_t record = table.RecordIndex(number);
    const Cell& cell = table.rows[record][table.FieldIndex(field)];
    // A NULL cell writes an empty file instead of failing, and a failed write is reported with the
    // movie's path rather than the native one.
    platform::ThrowIfFailed(platform::WriteWholeFile(platform::NativePath(path), cell ? *cell : std::string()), path);
  });
}

void AdoFamily::Compact(const std::string& moviePath, const std::string& format) {
  // The format is checked before the file is looked at, and both accepted values lead to the same
  // SQLite compaction.
  if (format != "97" && format != "2000") {
    throw std::runtime_error("The format of the compacted database must be 97 or 2000");
  }
  std::error_code ec;
  const std::string path = std::filesystem::absolute(platform::NativePath(moviePath), ec).string();
  // Only a SQLite file goes on; a missing path, a Jet file or anything else throws with the
  // absolute path in its message.
  switch (SniffDatabaseFile(path)) {
    case FileKind::kMissing: throw std::runtime_error("Could not find file '" + path + "'.");
    case FileKind::kJet:
      throw std::runtime_error("Jet database files are read-only here and cannot be compacted: '" + path + "'");
    case FileKind::kOther: throw std::runtime_error("Unrecognized database format '" + path + "'.");
    case FileKind::kSqlite: break;
  }
  const std::string open = database_->SqliteFile();
  // An empty SqliteFile means no SQLite file is open. Otherwise the open file is compared by
  // identity, so compacting it under another spelling of its path is refused too.
  if (!open.empty() && SameFile(open, path)) {
    throw std::runtime_error("The database '" + path + "' is open: close it with closedb before compacting it");
  }
  CompactSqliteFile(path);
}

}  // namespace lf::data
