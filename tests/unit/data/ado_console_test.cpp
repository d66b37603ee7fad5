// The ADO commands through the console on SQLite files made here: the success flag, connects
// that fail, exports byte for byte, record numbers, the query failure box, blobs, compaction and
// connection strings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "unit/data/data_console.h"

namespace lf::data::testing {
namespace {

// Table t holds two rows, (1,2) and (3,4), which later expectations such as counts of 2 and the
// text "1,2;3,4" rely on.
const char* kPairs = "CREATE TABLE t(a, b); INSERT INTO t VALUES (1, 2), (3, 4);";

// The export commands fail before they take an argument.
std::string Closed() { return "ADOQuery1: Cannot perform this operation on a closed dataset (No arguments given.)"; }

// The path "data\t.db" has a backslash and different case, yet it reaches Data/T.db. A failed
// connect leaves no connection, so the next query reports a closed object. In read-only mode a
// write failure shows as a message box, not an error line, while reads still work.
TEST(AdoConsole, SuccessFlagAndConnects) {
  Sandbox box;
  Sqlite(box.Work() / "Data/T.db", kPairs);
  // The _abs variants take an absolute path, so the full path of the file is passed.
  const std::string abs = (box.Work() / "Data/T.db").string();
  box.RunCases({
      {"false before any connect, true after one, false after closedb",
       {Call("dbsuccess", "r"), Call("connecttodb", R"("data\t.db","")"), Call("dbsuccess", "r"), Call("closedb", ""),
        Call("dbsuccess", "r")},
       {Set("r", "false"), Done("dbsuccess"), Done("connecttodb"), Set("r", "true"), Done("dbsuccess"), Done("closedb"),
        Set("r", "false"), Done("dbsuccess")}},
      {"a failed connect closes the open connection first and leaves none",
       {Call("connecttodb_abs", "\"" + abs + "\",\"\""), Call("connecttodb", R"("gone.db","pw")"),
        Call("dbsuccess", "r"), Call("selectfromdb", R"("select 1")")},
       {Done("connecttodb_abs"),
        Error("connecttodb", R"("gone.db","pw")", Lux("Could not find file '" + box.Work().string() + "/gone.db'.")),
        Done("connecttodb"), Set("r", "false"), Done("dbsuccess"),
        Error("selectfromdb", R"("select 1")", Lux("Operation is not allowed when the object is closed.")),
        Done("selectfromdb")}},
      {"the read-only variants read but cannot write",
       {Var("q", "INSERT INTO t VALUES (5, 6)"), Call("connecttodb_ro_abs", "\"" + abs + "\",\"\""),
        Call("rundbquery", "q"), Call("selectfromdb", R"("select count(*) from t")"),
        Call("getdelfromdb", R"(r,"","")")},
       {Done("connecttodb_ro_abs"),
        Message("SQL query has failed for the following reason: attempt to write a readonly database SQL "
                "statement: INSERT INTO t VALUES (5, 6)"),
        Done("rundbquery"), Done("selectfromdb"), Set("r", "2"), Done("getdelfromdb")}},
  });
  // A file that exists but is not SQLite is refused. The error shows the path with the case on
  // disk, "Data/T.db.txt", not the case given.
  WriteFile(box.Work() / "Data/T.db.txt", "not a database");
  box.RunCases({{"a file that is no database is refused",
                 {Call("connecttodb", R"("data\T.db.txt","")")},
                 {Error("connecttodb", R"("data\T.db.txt","")",
                        Lux("Unrecognized database format '" + box.Work().string() + "/Data/T.db.txt'.")),
                  Done("connecttodb")}}});
  // The connect must check that the file exists before opening it, or a missing file would be left
  // behind as an empty database.
  EXPECT_FALSE(fs::exists(box.Work() / "gone.db")) << "a failed connect must not create the file";
}

// Table m holds markup and a NULL, and e has no rows. These test escaping, NULL handling and empty
// results alongside t.
TEST(AdoConsole, ExportsByteForByte) {
  Sandbox box;
  Sqlite(box.Work() / "x.db", std::string(kPairs) +
                                  "CREATE TABLE m(id, html, note); INSERT INTO m VALUES (1, '<b>a&b</b>', NULL);"
                                  "CREATE TABLE e(a);");
  // XML separates lines with \r and indents three spaces per level. Each record is a luxdata
  // element with one element per column, named after the column.
  const std::string xml2 =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r<dataroot>\r   <luxdata>\r      <a>1</a>\r      <b>2</b>\r"
      "   </luxdata>\r   <luxdata>\r      <a>3</a>\r      <b>4</b>\r   </luxdata>\r</dataroot>";
  const std::string html2 =
      "<table>\r   <tr>\r      <td>1</td>\r      <td>2</td>\r   </tr>\r   <tr>\r      <td>3</td>\r"
      "      <td>4</td>\r   </tr>\r</table>";
  // Empty separators give ',' between fields and ';' between records. The export commands need a
  // selected result set: they fail before any connect, and again after rundbquery closes the set.
  box.RunCases({
      {"two records: XML, HTML, delimited with defaults, empty and long separators",
       {Call("connecttodb", R"("x.db","")"), Var("q", "select a, b from t"), Call("selectfromdb", "q"),
        Call("getxmlfromdb", "r"), Call("gethtmlfromdb", "r"), Call("getdelfromdb", R"(r,"","")"),
        Call("getdelfromdb", R"(r,"<|>","\r\n")"), Call("getrecordcount", "r")},
       {Done("connecttodb"), Done("selectfromdb"), Set("r", xml2), Done("getxmlfromdb"), Set("r", html2),
        Done("gethtmlfromdb"), Set("r", "1,2;3,4"), Done("getdelfromdb"), Set("r", "1<|>2\\r\\n3<|>4"),
        Done("getdelfromdb"), Set("r", "2"), Done("getrecordcount")}},
      {"no records",
       {Call("connecttodb", R"("x.db","")"), Call("selectfromdb", R"("select * from e")"), Call("getxmlfromdb", "r"),
        Call("gethtmlfromdb", "r"), Call("getdelfromdb", R"(r,"","")"), Call("getrecordcount", "r"),
        Call("getfieldfromdb", R"("a","1",r)")},
       {Done("connecttodb"), Done("selectfromdb"),
        Set("r", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r<dataroot>\r</dataroot>"), Done("getxmlfromdb"),
        Set("r", "<table>\r</table>"), Done("gethtmlfromdb"), Set("r", ""), Done("getdelfromdb"), Set("r", "0"),
        Done("getrecordcount"),
        Error("getfieldfromdb", R"("a","1",r)",
              Lux("Either BOF or EOF is True, or the current record has been deleted. Requested operation "
                  "requires a current record.")),
        Done("getfieldfromdb")}},
      {"markup goes in unescaped, NULL as the empty text",
       {Call("connecttodb", R"("x.db","")"), Call("selectfromdb", R"("select * from m")"), Call("gethtmlfromdb", "r"),
        Call("getdelfromdb", R"(r,"","")")},
       {Done("connecttodb"), Done("selectfromdb"),
        Set("r", "<table>\r   <tr>\r      <td>1</td>\r      <td><b>a&b</b></td>\r      <td></td>\r   </tr>\r</table>"),
        Done("gethtmlfromdb"), Set("r", "1,<b>a&b</b>,"), Done("getdelfromdb")}},
      {"exports need an open result set; rundbquery closes it",
       {Call("getxmlfromdb", "r"), Call("connecttodb", R"("x.db","")"), Call("selectfromdb", R"("select * from t")"),
        Call("rundbquery", R"("update t set a = a")"), Call("getrecordcount", "r")},
       {Error("getxmlfromdb", "r", Closed()), Done("getxmlfromdb"), Done("connecttodb"), Done("selectfromdb"),
        Done("rundbquery"), Error("getrecordcount", "r", Closed()), Done("getrecordcount")}},
  });
}

// Ordered by b, the rows are (1,2), (NULL,2.5) and (3,4). So record "1" of B is 2, "0" and "-7"
// give the first row's a of 1, "2" gives 2.5, and "99" gives the last row's 4. Record 2's a is
// NULL, which is the conversion error below.
TEST(AdoConsole, RecordNumbersAndFields) {
  Sandbox box;
  Sqlite(box.Work() / "x.db", std::string(kPairs) + "INSERT INTO t VALUES (NULL, 2.5);");
  const std::vector<std::string> open = {Call("connecttodb", R"("x.db","")"),
                                         Call("selectfromdb", R"("select * from t order by b")")};
  // withOpen puts the connect and select calls ahead of a case's input; expectOpen puts their Done
  // lines ahead of its expected output. Each works on its own copy of the list.
  auto withOpen = [&](std::vector<std::string> lines) {
    lines.insert(lines.begin(), open.begin(), open.end());
    return lines;
  };
  auto expectOpen = [](std::vector<std::string> lines) {
    lines.insert(lines.begin(), {Done("connecttodb"), Done("selectfromdb")});
    return lines;
  };
  // In the Jet case, LIKE '?' matches a one-character value, which keeps b=2 and b=4. The date
  // literal equals the text '2024-01-31', and TOP 1 with DESC picks a=3.
  box.RunCases({
      {"1 is the first record, 0 and negatives too, past the end the last; names in any case",
       withOpen({Call("getfieldfromdb", R"("B","1",r)"), Call("getfieldfromdb", R"("a","0",r)"),
                 Call("getfieldfromdb", R"("a","-7",r)"), Call("getfieldfromdb", R"("b","2",r)"),
                 Call("getfieldfromdb", R"("b","99",r)")}),
       expectOpen({Set("r", "2"), Done("getfieldfromdb"), Set("r", "1"), Done("getfieldfromdb"), Set("r", "1"),
                   Done("getfieldfromdb"), Set("r", "2.5"), Done("getfieldfromdb"), Set("r", "4"),
                   Done("getfieldfromdb")})},
      {"strict conversion, unknown fields and NULL values fail",
       withOpen({Call("getfieldfromdb", R"("a","2x",r)"), Call("getfieldfromdb", R"("zz","1",r)"),
                 Call("getfieldfromdb", R"("a","2",r)")}),
       expectOpen(
           {Error("getfieldfromdb", R"("a","2x",r)", Lux("'2x' is not a valid integer value")), Done("getfieldfromdb"),
            Error("getfieldfromdb", R"("zz","1",r)", Lux("ADOQuery1: Field 'zz' not found")), Done("getfieldfromdb"),
            Error("getfieldfromdb", R"("a","2",r)", Lux("Could not convert variant of type (Null) into type (OleStr)")),
            Done("getfieldfromdb")})},
      {"Jet SQL: TOP, LIKE wildcards and date literals",
       withOpen({Var("q", "SELECT TOP 1 a FROM t WHERE b LIKE '?' AND #1/31/2024# = '2024-01-31' ORDER BY a DESC"),
                 Call("selectfromdb", "q"), Call("getdelfromdb", R"(r,"","")")}),
       expectOpen({Done("selectfromdb"), Set("r", "3"), Done("getdelfromdb")})},
  });
}

// A rundbquery failure shows a message box with the reason and the statement. With traperrors it
// shows nothing, while a selectfromdb failure goes to the error line with the reason alone.
TEST(AdoConsole, QueryFailuresShowAPlainBox) {
  Sandbox box;
  Sqlite(box.Work() / "x.db", kPairs);
  const std::string box1 =
      "SQL query has failed for the following reason: no such table: nope SQL statement: "
      "DELETE FROM nope";
  box.RunCases({
      {"the box with the reason and the statement; nothing goes to the error box",
       {Call("connecttodb", R"("x.db","")"), Call("rundbquery", R"("DELETE FROM nope")")},
       {Done("connecttodb"), Message(box1), Done("rundbquery")}},
      {"silent with trapping on",
       {Call("traperrors", ""), Call("connecttodb", R"("x.db","")"), Call("rundbquery", R"("DELETE FROM nope")")},
       {Done("traperrors"), Done("connecttodb"), Done("rundbquery")}},
      {"selectfromdb fails to the error box",
       {Call("connecttodb", R"("x.db","")"), Call("selectfromdb", R"("select * from nope")")},
       {Done("connecttodb"), Error("selectfromdb", R"("select * from nope")", Lux("no such table: nope")),
        Done("selectfromdb")}},
  });
}

// The stored bytes include a zero byte and the \r\n pair that the expected string spells out, so
// any text translation on writing would change them.
TEST(AdoConsole, BlobsAreWrittenByteExact) {
  Sandbox box;
  Sqlite(box.Work() / "x.db", "CREATE TABLE p(name, data); INSERT INTO p VALUES ('a', x'00FF0D0A1A80'), ('b', NULL);");
  fs::create_directories(box.Work() / "out");
  // "out\a.bin" resolves under the work folder to out/a.bin. A NULL blob still creates an empty
  // file, and a path into a missing folder fails, quoting the path as given.
  box.RunCases({
      {"bytes as stored, NULL as an empty file, a file that cannot be created fails",
       {Call("connecttodb", R"("x.db","")"), Call("selectfromdb", R"("select * from p")"),
        Call("getblobfromdb", R"("data","1",out\a.bin)"), Call("getblobfromdb", R"("data","2",b.bin)"),
        Call("getblobfromdb", R"("data","1",nofolder\x.bin)")},
       {Done("connecttodb"), Done("selectfromdb"), Done("getblobfromdb"), Done("getblobfromdb"),
        Error("getblobfromdb", R"("data","1",nofolder\x.bin)", Lux(R"(Cannot create file nofolder\x.bin)")),
        Done("getblobfromdb")}},
  });
  EXPECT_EQ(ReadFile(box.Work() / "out/a.bin"), std::string("\x00\xFF\r\n\x1A\x80", 6));
  EXPECT_TRUE(fs::exists(box.Work() / "b.bin"));
  EXPECT_EQ(ReadFile(box.Work() / "b.bin"), "");
}

// 5000 rows of 200 hex characters are inserted and all but 10 deleted, which leaves the file large
// with free space. Compaction must shrink it below a quarter of its size.
TEST(AdoConsole, CompactionReplacesTheFileWhole) {
  Sandbox box;
  const fs::path db = box.Work() / "big.db";
  Sqlite(db,
         "CREATE TABLE t(a); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
         "INSERT INTO t SELECT hex(randomblob(100)) FROM n; DELETE FROM t WHERE rowid > 10;");
  // Mode 0640 is set so the check after compaction can show the replacing file keeps it.
  fs::permissions(db, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const auto before = fs::file_size(db);
  const std::string original = ReadFile(db);
  // An invalid format word must fail before anything is written, so the file stays byte for byte
  // the same.
  box.RunCases({
      {"a format word other than 97 or 2000 fails and leaves the file",
       {Call("compactdb", R"("big.db","95")")},
       {Error("compactdb", R"("big.db","95")", Lux("The format of the compacted database must be 97 or 2000")),
        Done("compactdb")}},
  });
  EXPECT_EQ(ReadFile(db), original);
  // "BIG.DB" and "big.db" name the same open file, so compaction is refused until closedb, with
  // the full path in the message.
  box.RunCases({
      {"the open connection's file is refused, compacted once closed",
       {Call("connecttodb", R"("BIG.DB","")"), Call("compactdb", R"("big.db","2000")"), Call("closedb", ""),
        Call("compactdb", R"("big.db","97")")},
       {Done("connecttodb"),
        Error("compactdb", R"("big.db","2000")",
              Lux("The database '" + db.string() + "' is open: close it with closedb before compacting it")),
        Done("compactdb"), Done("closedb"), Done("compactdb")}},
      {"the data is all there afterwards",
       {Call("connecttodb", R"("big.db","")"), Call("selectfromdb", R"("select count(*) from t")"),
        Call("getdelfromdb", R"(r,"","")")},
       {Done("connecttodb"), Done("selectfromdb"), Set("r", "10"), Done("getdelfromdb")}},
      {"a missing file",
       {Call("compactdb", R"("gone.db","2000")")},
       {Error("compactdb", R"("gone.db","2000")", Lux("Could not find file '" + box.Work().string() + "/gone.db'.")),
        Done("compactdb")}},
  });
  EXPECT_LT(fs::file_size(db), before / 4);
  EXPECT_EQ(fs::status(db).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Only big.db may remain in the work folder: any temporary copy made during compaction must be
  // gone.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(box.Work())) ++entries;
  EXPECT_EQ(entries, 1) << "no copy may be left beside the database";
  EXPECT_FALSE(fs::exists(box.Work() / "gone.db"));
}

TEST(AdoConsole, ConnectionStrings) {
  Sandbox box;
  Sqlite(box.Work() / "x.db", kPairs);
  // The header of a Jet file: mdbtools is asked for it and cannot read the rest.
  WriteFile(box.Work() / "old.mdb", std::string("\x00\x01\x00\x00Standard Jet DB\x00", 20) + std::string(2048, '\0'));
  // The quoted Jet password holds a ';' and the DBQ value is in braces, yet both strings parse and
  // reach the SQLite file. The errors for the other strings quote neither the string nor the
  // password.
  box.RunCases({
      {"Jet providers and the Access driver reach SQLite files",
       {Var("c", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.db;Jet OLEDB:Database Password=\"a;b\""),
        Call("connecttodb_ado", "c"), Call("dbsuccess", "r"),
        Var("c", "DRIVER={Microsoft Access Driver (*.mdb)};DBQ={x.db}"), Call("connecttodb_ado", "c"),
        Call("selectfromdb", R"("select b from t")"), Call("getdelfromdb", R"(r,"","")")},
       {Done("connecttodb_ado"), Set("r", "true"), Done("dbsuccess"), Done("connecttodb_ado"), Done("selectfromdb"),
        Set("r", "2;4"), Done("getdelfromdb")}},
      {"unknown providers; the string and its password never show",
       {Var("c", "Provider=Other.1;Password=s3cret"), Call("connecttodb_ado", "c"), Call("dbsuccess", "r")},
       {Error("connecttodb_ado", "c", Lux("Provider cannot be found. It may not be properly installed.")),
        Done("connecttodb_ado"), Set("r", "false"), Done("dbsuccess")}},
      {"SQL Server providers go to FreeTDS (nothing listens on port 1)",
       {Var("c", "Provider=SQLOLEDB;Data Source=127.0.0.1,1;User ID=sa;Password=s3cret"), Call("connecttodb_ado", "c")},
       {Error("connecttodb_ado", "c",
              Lux("[FreeTDS][SQL Server]Unable to connect to data source [FreeTDS][SQL Server]Unable to connect: "
                  "Adaptive Server is unavailable or does not exist [FreeTDS][SQL Server]Unable to connect: Adaptive "
                  "Server is unavailable or does not exist QODBC: Unable to connect")),
        Done("connecttodb_ado")}},
      {"DSNs go to the ODBC driver manager",
       {Var("c", "DSN=nowhere;PWD=s3cret"), Call("connecttodb_ado", "c")},
       {Error("connecttodb_ado", "c",
              Lux("[unixODBC][Driver Manager]Data source name not found and no default driver specified QODBC: "
                  "Unable to connect")),
        Done("connecttodb_ado")}},
  });
  // A Jet file goes to the mdbtools driver, which opens it read-only; that driver cannot set the
  // cursor type Qt's ODBC driver asks for, so its statements fail with the driver's error. It
  // writes notes of its own to stderr, so lines are searched rather than compared. mdbtools never
  // frees some of what it parses: in the sanitizer build, this console's leaks are not looked for
  // (its memory errors still are).
  const char* asanOptions = std::getenv("ASAN_OPTIONS");
  // detect_leaks=0 is appended after a ':' to any options already set, and the box passes it to
  // the console it runs next.
  box.Setenv("ASAN_OPTIONS", std::string(asanOptions ? asanOptions : "") + ":detect_leaks=0");
  auto lines = box.Run({Var("c", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=old.mdb"), Call("connecttodb_ado", "c"),
                        Call("dbsuccess", "r"), Call("selectfromdb", R"("select * from x")")});
  // has reports whether any output line contains the given text, because the driver's own notes
  // sit among the lines.
  auto has = [&](const std::string& part) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
  };
  // The connect to the Jet file succeeds, and only the statement run through it fails.
  EXPECT_TRUE(has(Set("r", "true")));
  EXPECT_TRUE(
      has("lumenforge.selectfromdb\\rParameter(s): \\\"select * from x\\\"\\rFrame Number: 1\\rLUX error: "
          "LUX has encountered the following error: [unixODBC][Driver Manager]Driver does not support this "
          "function"));
}

}  // namespace
}  // namespace lf::data::testing
