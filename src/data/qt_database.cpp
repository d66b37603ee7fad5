// The ADO connection on Qt SQL: QSQLITE for SQLite files, QODBC for ODBC drivers (mdbtools for
// real Jet files, FreeTDS, DSNs), QMYSQL for MySQL servers.
#include <mysql.h>
#include <sqlite3.h>

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QVariant>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "data/database.h"
#include "data/jet_sql.h"
#include "platform/user_folders.h"

namespace lf::data {

namespace {

QString UniqueConnectionName(const char* purpose) {
  static std::atomic<int> counter{0};
  return QStringLiteral("lumenforge-%1-%2").arg(QLatin1String(purpose)).arg(++counter);
}

std::string ErrorText(const QSqlError& error) {
  std::string text = error.text().trimmed().toStdString();
  return text.empty() ? "Unspecified error" : text;
}

// A SQLite URI that opens the file without ever creating it.
QString SqliteUri(const std::string& nativePath, bool readOnly) {
  QByteArray path = QUrl::toPercentEncoding(QString::fromStdString(nativePath), "/");
  return QStringLiteral("file:") + QString::fromLatin1(path) + (readOnly ? "?mode=ro" : "?mode=rw");
}

// QODBC puts "DSN=" before a connection string that names no driver or server; give it the
// string in the form it expects.
QString QtOdbcName(const std::string& connection) {
  const QString text = QString::fromStdString(connection);
  if (text.contains(QLatin1String(".dsn"), Qt::CaseInsensitive)) {
    if (text.startsWith(QLatin1String("FILEDSN="), Qt::CaseInsensitive)) return text.mid(8);
    return text;
  }
  if (text.contains(QLatin1String("DRIVER="), Qt::CaseInsensitive) ||
      text.contains(QLatin1String("SERVER="), Qt::CaseInsensitive)) {
    return text;
  }
  if (text.startsWith(QLatin1String("DSN="), Qt::CaseInsensitive)) return text.mid(4);
  return text;
}

// A hostile server could ask for any of the user's files with LOAD DATA LOCAL: refuse.
void ForbidLocalInfile(QSqlDatabase& db) {
  QVariant handle = db.driver()->handle();
  // Qt names the handle's type after libmariadb's struct.
  if (!handle.isValid() ||
      (qstrcmp(handle.typeName(), "MYSQL*") != 0 && qstrcmp(handle.typeName(), "st_mysql*") != 0)) {
    return;
  }
  if (MYSQL* mysql = *static_cast<MYSQL* const*>(handle.constData())) {
    unsigned int off = 0;
    mysql_options(mysql, MYSQL_OPT_LOCAL_INFILE, &off);
  }
}

Cell CellText(const QVariant& value) {
  if (value.isNull()) return std::nullopt;
  switch (value.typeId()) {
    case QMetaType::QByteArray: {
      const QByteArray bytes = value.toByteArray();
      return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    case QMetaType::Double:
    case QMetaType::Float: return QString::number(value.toDouble(), 'g', 15).toStdString();
    case QMetaType::Bool: return value.toBool() ? "True" : "False";
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    case QMetaType::QDateTime: return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    default: return value.toString().toStdString();
  }
}

// SQLite statements run on the driver's own handle: Qt's per-value conversions cost several
// times what SQLite itself needs to read a result.
class SqliteStatement {
 public:
  SqliteStatement(sqlite3* db, const std::string& sql) : db_(db) {
    if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &statement_, nullptr) != SQLITE_OK) Fail();
  }
  ~SqliteStatement() { sqlite3_finalize(statement_); }
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  int Columns() const { return statement_ ? sqlite3_column_count(statement_) : 0; }
  std::string Name(int column) const { return sqlite3_column_name(statement_, column); }
  // Steps to the next row; false at the end.
  bool Next() {
    if (!statement_) return false;
    int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Fail();
    return false;
  }
  Cell Value(int column) const {
    switch (sqlite3_column_type(statement_, column)) {
      case SQLITE_NULL: return std::nullopt;
      case SQLITE_INTEGER: return std::to_string(sqlite3_column_int64(statement_, column));
      case SQLITE_FLOAT: {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.15g", sqlite3_column_double(statement_, column));
        return std::string(buffer);
      }
      default: {
        const void* bytes = sqlite3_column_blob(statement_, column);
        const int size = sqlite3_column_bytes(statement_, column);
        return bytes ? std::string(static_cast<const char*>(bytes), static_cast<size_t>(size)) : std::string();
      }
    }
  }

 private:
  [[noreturn]] void Fail() const { throw std::runtime_error(sqlite3_errmsg(db_)); }

  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

sqlite3* SqliteHandle(const QSqlDatabase& db) {
  QVariant handle = db.driver()->handle();
  if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
  return *static_cast<sqlite3* const*>(handle.constData());
}

class QtDatabase final : public Database {
 public:
  ~QtDatabase() override { Close(); }

  void Open(const DatabaseTarget& target) override {
    Close();
    name_ = UniqueConnectionName("ado");
    {
      QSqlDatabase db = QSqlDatabase::addDatabase(DriverName(target.engine), name_);
      Configure(db, target);
      if (!db.isValid()) {
        std::string driver = DriverName(target.engine).toStdString();
        db = QSqlDatabase();
        Drop();
        throw std::runtime_error("The database driver " + driver + " is not installed");
      }
      if (!db.open()) {
        std::string message = ErrorText(db.lastError());
        db = QSqlDatabase();
        Drop();
        throw std::runtime_error(message);
      }
      if (target.engine == DatabaseTarget::Engine::kMysql) ForbidLocalInfile(db);
    }
    engine_ = target.engine;
    sqliteFile_ = target.engine == DatabaseTarget::Engine::kSqlite ? target.database : "";
  }

  void Close() override {
    if (name_.isEmpty()) return;
    {
      QSqlDatabase db = QSqlDatabase::database(name_, false);
      db.close();
    }
    Drop();
  }

  bool IsOpen() const override { return !name_.isEmpty() && QSqlDatabase::database(name_, false).isOpen(); }

  std::string SqliteFile() const override { return IsOpen() ? sqliteFile_ : ""; }

  ResultTable Select(const std::string& sql) override {
    if (sqlite3* handle = OpenSqlite()) return SqliteSelect(handle, RewriteJetSql(sql));
    QSqlQuery query = Run(sql);
    if (!query.isSelect()) throw std::runtime_error("CommandText does not return a result set.");
    ResultTable table;
    const QSqlRecord record = query.record();
    const int count = record.count();
    for (int i = 0; i < count; ++i) table.fields.push_back(record.fieldName(i).toStdString());
    while (query.next()) {
      std::vector<Cell>& row = table.rows.emplace_back();
      row.reserve(static_cast<size_t>(count));
      for (int i = 0; i < count; ++i) row.push_back(CellText(query.value(i)));
    }
    if (query.lastError().isValid()) throw std::runtime_error(ErrorText(query.lastError()));
    return table;
  }

  void Execute(const std::string& sql) override {
    if (sqlite3* handle = OpenSqlite()) {
      SqliteStatement statement(handle, RewriteJetSql(sql));
      while (statement.Next()) {
      }
      return;
    }
    Run(sql);
  }

 private:
  static QString DriverName(DatabaseTarget::Engine engine) {
    switch (engine) {
      case DatabaseTarget::Engine::kSqlite: return QStringLiteral("QSQLITE");
      case DatabaseTarget::Engine::kOdbc: return QStringLiteral("QODBC");
      case DatabaseTarget::Engine::kMysql: return QStringLiteral("QMYSQL");
    }
    return {};
  }

  static void Configure(QSqlDatabase& db, const DatabaseTarget& target) {
    switch (target.engine) {
      case DatabaseTarget::Engine::kSqlite:
        db.setDatabaseName(SqliteUri(target.database, target.readOnly));
        db.setConnectOptions(target.readOnly ? QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY")
                                             : QStringLiteral("QSQLITE_OPEN_URI"));
        break;
      case DatabaseTarget::Engine::kOdbc:
        db.setDatabaseName(QtOdbcName(target.database));
        if (target.readOnly) db.setConnectOptions(QStringLiteral("SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY"));
        break;
      case DatabaseTarget::Engine::kMysql: {
        db.setHostName(QString::fromStdString(target.host));
        db.setPort(target.port);
        db.setDatabaseName(QString::fromStdString(target.database));
        db.setUserName(QString::fromStdString(target.user));
        db.setPassword(QString::fromStdString(target.password));
        QString options = QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=10");
        if (target.compress) options += QStringLiteral(";CLIENT_COMPRESS");
        db.setConnectOptions(options);
        break;
      }
    }
  }

  static ResultTable SqliteSelect(sqlite3* handle, const std::string& sql) {
    SqliteStatement statement(handle, sql);
    const int count = statement.Columns();
    if (count == 0) {
      while (statement.Next()) {
      }
      throw std::runtime_error("CommandText does not return a result set.");
    }
    ResultTable table;
    for (int i = 0; i < count; ++i) table.fields.push_back(statement.Name(i));
    while (statement.Next()) {
      std::vector<Cell>& row = table.rows.emplace_back();
      row.reserve(static_cast<size_t>(count));
      for (int i = 0; i < count; ++i) row.push_back(statement.Value(i));
    }
    return table;
  }

  // The SQLite handle of the open connection, or null for other engines.
  sqlite3* OpenSqlite() const {
    if (engine_ != DatabaseTarget::Engine::kSqlite || !IsOpen()) return nullptr;
    return SqliteHandle(QSqlDatabase::database(name_, false));
  }

  QSqlQuery Run(const std::string& sql) {
    if (!IsOpen()) throw std::runtime_error("Operation is not allowed when the object is closed.");
    QSqlQuery query(QSqlDatabase::database(name_, false));
    query.setForwardOnly(true);
    const std::string text = engine_ == DatabaseTarget::Engine::kSqlite ? RewriteJetSql(sql) : sql;
    if (!query.exec(QString::fromStdString(text))) throw std::runtime_error(ErrorText(query.lastError()));
    return query;
  }

  void Drop() {
    QSqlDatabase::removeDatabase(name_);
    name_.clear();
    sqliteFile_.clear();
  }

  QString name_;
  DatabaseTarget::Engine engine_ = DatabaseTarget::Engine::kSqlite;
  std::string sqliteFile_;
};

}  // namespace

// unixODBC reads and writes the user's data sources in the home of the password database, not in
// $HOME: a player run with its own HOME (a sandbox, a test) would create ~/.odbc.ini in the real
// home. ODBCINI names the file where $HOME says; a value the user set stays. The system's files
// (ODBCSYSINI) stay too: the drivers are registered there.
void FollowHomeForOdbc() {
  if (std::getenv("ODBCINI")) return;
  const std::string home = platform::HomeFolder();
  if (!home.empty()) ::setenv("ODBCINI", (home + "/.odbc.ini").c_str(), 0);
}

std::unique_ptr<Database> MakeQtDatabase() {
  FollowHomeForOdbc();  // before any driver is loaded; the families are made on the main thread at start
  return std::make_unique<QtDatabase>();
}

}  // namespace lf::data
