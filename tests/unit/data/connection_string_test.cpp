// Connection strings: parsing, the mapping onto engines, and the safe form of ODBC values; the
// Jet SQL rewriter.
#include "data/connection_string.h"

#include <gtest/gtest.h>

#include "data/jet_sql.h"

namespace lf::data {
namespace {

using Engine = DatabaseTarget::Engine;

// Keys match in any case and keys and values are trimmed. In braces "}}" stands for one '}', and
// in double quotes a doubled '"' stands for one '"'. Empty parts and parts without '=' are
// dropped. A repeated key keeps its last value, so Server collapses to "later" and five pairs
// remain.
TEST(ConnectionString, ParsesKeysAnyCaseAndQuotedValues) {
  auto p = ConnectionProperties::Parse(
      " Provider = MSDASQL ;PWD={a;b}}c};uid=\"x;\"\"y\";;junk;Server='h';server=later; Port=3307");
  EXPECT_EQ(p.Get("provider"), "MSDASQL");
  EXPECT_EQ(p.Get("Pwd"), "a;b}c");
  EXPECT_EQ(p.Get("UID"), "x;\"y");
  EXPECT_EQ(p.Get("SERVER"), "later");
  EXPECT_EQ(p.Get("port"), "3307");
  EXPECT_FALSE(p.Has("junk"));
  EXPECT_EQ(p.Pairs().size(), 5u);
}

// A value holding ';' or braces is wrapped in braces with each '}' doubled, so "a;DRIVER={x}"
// gains one '}'. An empty value becomes "{}". Parsing the built string gives back each value
// unchanged, with no extra UID.
TEST(ConnectionString, OdbcValuesCannotAddProperties) {
  EXPECT_EQ(OdbcValue("plain"), "plain");
  EXPECT_EQ(OdbcValue("a;DRIVER={x}"), "{a;DRIVER={x}}}");
  EXPECT_EQ(OdbcValue(""), "{}");
  auto reparsed = ConnectionProperties::Parse(OdbcConnectionString({{"UID", "u"}, {"PWD", "p;UID=evil}"}}));
  EXPECT_EQ(reparsed.Get("PWD"), "p;UID=evil}");
  EXPECT_EQ(reparsed.Get("UID"), "u");
}

// MapConnection takes a function giving the path on disk and one giving the kind of file at a
// path. Here both are lambdas over fixed paths under /d/.
TEST(ConnectionString, MapsProvidersOntoEngines) {
  auto sniff = [](const std::string& path) {
    if (path == "/d/lite.db") return FileKind::kSqlite;
    if (path == "/d/jet.mdb") return FileKind::kJet;
    if (path == "/d/text.txt") return FileKind::kOther;
    return FileKind::kMissing;
  };
  auto native = [](std::string_view path) { return "/d/" + std::string(path); };
  struct Row {
    const char* connection;
    Engine engine;
    const char* database;
    bool readOnly;
  };
  // Jet, ACE and Access driver strings reach a SQLite file directly, read-only for Mode=Read or
  // Share Deny Write. A Jet file goes through ODBC with MDBTools and is always read-only here.
  // DSN, FILEDSN and other drivers pass through unchanged. For SQL Server providers "db1,1444"
  // splits into SERVER and PORT, and "Password=a;b" parses to "a".
  const Row rows[] = {
      {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=lite.db", Engine::kSqlite, "/d/lite.db", false},
      {"provider=microsoft.ace.oledb.12.0;data source=lite.db;Mode=Read", Engine::kSqlite, "/d/lite.db", true},
      {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=lite.db;Mode=Share Deny Write", Engine::kSqlite, "/d/lite.db",
       true},
      {"Driver={Microsoft Access Driver (*.mdb, *.accdb)};DBQ=lite.db", Engine::kSqlite, "/d/lite.db", false},
      {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=jet.mdb", Engine::kOdbc, "DRIVER=MDBTools;DBQ=/d/jet.mdb", true},
      {"DSN=sales;UID=u;PWD={p;q}", Engine::kOdbc, "DSN=sales;UID=u;PWD={p;q}", false},
      {"Provider=MSDASQL;FILEDSN=/x/a.dsn", Engine::kOdbc, "FILEDSN=/x/a.dsn", false},
      {"Driver={PostgreSQL Unicode};Server=h", Engine::kOdbc, "Driver={PostgreSQL Unicode};Server=h", false},
      {"Provider=SQLOLEDB;Data Source=db1,1444;Initial Catalog=shop;User ID=sa;Password=a;b", Engine::kOdbc,
       "DRIVER=FreeTDS;SERVER=db1;PORT=1444;DATABASE=shop;UID=sa;PWD=a", false},
      {"Provider=SQLNCLI11;Server=db1;Password={x;y}", Engine::kOdbc, "DRIVER=FreeTDS;SERVER=db1;PWD={x;y}", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.connection);
    DatabaseTarget target = MapConnection(ConnectionProperties::Parse(row.connection), native, sniff);
    EXPECT_EQ(target.engine, row.engine);
    EXPECT_EQ(target.database, row.database);
    EXPECT_EQ(target.readOnly, row.readOnly);
  }
}

// Uid and Pwd, or User and Password, fill the user and password. A password holding "Port=1" in
// braces does not change the port. Option=2051 sets compress and Option=3 does not. A port that is
// not a number falls back to 3306.
TEST(ConnectionString, MapsMysqlDriversWithTheirParameters) {
  auto target =
      MapConnection(ConnectionProperties::Parse("Provider=MSDASQL;Driver={MySQL ODBC 3.51 Driver};Server=db;Port=3307;"
                                                "Database=shop;Uid=u;Pwd={p;Port=1};Option=2051"),
                    [](std::string_view p) { return std::string(p); });
  EXPECT_EQ(target.engine, Engine::kMysql);
  EXPECT_EQ(target.host, "db");
  EXPECT_EQ(target.port, 3307);
  EXPECT_EQ(target.database, "shop");
  EXPECT_EQ(target.user, "u");
  EXPECT_EQ(target.password, "p;Port=1");
  EXPECT_TRUE(target.compress);
  auto plain = MapConnection(ConnectionProperties::Parse("Driver={MySQL};User=v;Password=w;Option=3;Port=x"),
                             [](std::string_view p) { return std::string(p); });
  EXPECT_EQ(plain.user, "v");
  EXPECT_EQ(plain.password, "w");
  EXPECT_EQ(plain.port, 3306);
  EXPECT_FALSE(plain.compress);
}

// None of the expected messages contains the password. A call that returns reaches ADD_FAILURE,
// and any other exception type fails the test by escaping the loop.
TEST(ConnectionString, ErrorsNameNoSecret) {
  auto native = [](std::string_view path) { return "/d/" + std::string(path); };
  auto sniff = [](const std::string& path) { return path == "/d/text.txt" ? FileKind::kOther : FileKind::kMissing; };
  struct Row {
    const char* connection;
    const char* message;
  };
  const Row rows[] = {
      {"Provider=Nope.1;Password=secret", kProviderNotFound},
      {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=gone.db;Jet OLEDB:Database Password=secret",
       "Could not find file '/d/gone.db'."},
      {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=text.txt;Password=secret",
       "Unrecognized database format '/d/text.txt'."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.connection);
    try {
      MapConnection(ConnectionProperties::Parse(row.connection), native, sniff);
      ADD_FAILURE() << "no error";
    } catch (const ConnectionError& error) {
      EXPECT_STREQ(error.what(), row.message);
    }
  }
}

// TOP n becomes LIMIT n at the end, before a ';', even after DISTINCT. TOP with PERCENT or inside
// a subquery is left alone. #m/d/yyyy# dates become ISO text with padded parts. In LIKE patterns
// '*' becomes '%', '?' becomes '_' and "[*]" becomes a literal '*'. Now() and Date() become
// local-time SQLite calls. Quoted text, bracketed names and bare words are left as they are.
TEST(JetSql, RewritesJetFormsOutsideLiterals) {
  struct Row {
    const char* jet;
    const char* sqlite;
  };
  const Row rows[] = {
      {"SELECT TOP 5 * FROM t ORDER BY a;", "SELECT * FROM t ORDER BY a LIMIT 5;"},
      {"select distinct top 2 a from t", "select distinct a from t LIMIT 2"},
      {"SELECT TOP 5 PERCENT * FROM t", "SELECT TOP 5 PERCENT * FROM t"},
      {"SELECT a FROM (SELECT TOP 1 a FROM t)", "SELECT a FROM (SELECT TOP 1 a FROM t)"},
      {"SELECT * FROM t WHERE d > #1/31/2024# AND e < #12/1/2023 9:05:00#",
       "SELECT * FROM t WHERE d > '2024-01-31' AND e < '2023-12-01 09:05:00'"},
      {"SELECT * FROM t WHERE n LIKE '*a?[*]' AND m = '*#x#*'", "SELECT * FROM t WHERE n LIKE '%a_*' AND m = '*#x#*'"},
      {"SELECT * FROM t WHERE n like \"J*\"", "SELECT * FROM t WHERE n like \"J%\""},
      {"INSERT INTO t VALUES (Now(), DATE( ), 'Now()')",
       "INSERT INTO t VALUES (datetime('now','localtime'), date('now','localtime'), 'Now()')"},
      {"SELECT [top] FROM [a#b#c] WHERE x = 'it''s #1/1/2000#'",
       "SELECT [top] FROM [a#b#c] WHERE x = 'it''s #1/1/2000#'"},
      {"SELECT nowhere, date FROM t", "SELECT nowhere, date FROM t"},
  };
  for (const Row& row : rows) EXPECT_EQ(RewriteJetSql(row.jet), row.sqlite) << row.jet;
}

}  // namespace
}  // namespace lf::data
