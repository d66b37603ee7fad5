// The MySQL commands through the console against a MariaDB server that the suite starts on
// 127.0.0.1 (tests/unit/data/mariadb_server.sh), and the ADO commands' way to the same server.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "unit/data/data_console.h"

namespace lf::data::testing {
namespace {

// One MariaDB server serves the whole suite, started before the first test and stopped after the
// last. dir_ and port_ are static, so every test reaches the same server, and each test skips
// itself when the start gave no port.
class MysqlConsole : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps two runs at once from sharing a server directory.
    dir_ = fs::temp_directory_path() / ("mariadb_test_" + std::to_string(getpid()));
    // The script prints the port, and atoi reads the leading digits, so "34567\n" gives 34567.
    // Empty or non-numeric output gives 0, which SetUp takes as a failed start.
    port_ = std::atoi(RunShell(Script() + " start " + ShellQuote(dir_.string())).out.c_str());
  }
  static void TearDownTestSuite() { EXPECT_EQ(RunShell(Script() + " stop " + ShellQuote(dir_.string())).exitCode, 0); }
  void SetUp() override {
    // Skipping keeps every case from failing on the connect when no server is running.
    if (port_ <= 0) GTEST_SKIP() << "the MariaDB server did not start";
  }

  static std::string Script() { return std::string(LF_SOURCE_DIR) + "/tests/unit/data/mariadb_server.sh"; }
  // mysqlconnect to the suite's server with compression `compress`, result in r.
  static std::string Connect(const std::string& compress = "true") {
    return Call("mysqlconnect",
                "\"127.0.0.1\",\"" + std::to_string(port_) + "\",\"" + compress + "\",\"lf\",pw,\"lf\",r");
  }
  // The password holds a space and a ';', so a successful connect shows that neither character
  // splits it on the way to the server.
  static std::string Password() { return Var("pw", "lf pw;x"); }
  // These are the two lines a successful connect prints, used to build expectations with Join.
  static std::vector<std::string> Connected() { return {Set("r", "true"), Done("mysqlconnect")}; }

  static inline fs::path dir_;
  static inline int port_ = 0;
};

TEST_F(MysqlConsole, QueriesResultsAndFields) {
  Sandbox box;
  // Cases run in order on one server, so the later cases read table p made in the first. An INSERT
  // has no result rows, so its count is 0, and two rows in one INSERT report 1, the first
  // generated id. With rows (1,'2') and (3,NULL), empty separators give "1,2;3,", the NULL giving
  // the empty text, and the separator \n is kept as its two characters. By the expected lines a
  // row past the end or below one reads the last row (9 and -1 both give 3), while column 0 or
  // column 3 gives the empty text.
  box.RunCases({
      {"rows as delimited text and field by field; NULL, field 0 and rows outside keep to the rules",
       {Password(), Connect(), Var("q", "CREATE TABLE p(id INT AUTO_INCREMENT PRIMARY KEY, a INT, b VARCHAR(9))"),
        Call("mysqlquery", "q,r"), Var("q", "INSERT INTO p(a, b) VALUES (1, '2'), (3, NULL)"),
        Call("mysqlquery", "q,r"), Call("mysqlgetnumberofrows", "r"), Call("mysqlgetlastinsertedid", "r"),
        Var("q", "SELECT a, b FROM p ORDER BY id"), Call("mysqlquery", "q,r"), Call("mysqlgetnumberofrows", "r"),
        Call("mysqlgetresults", R"("","",r)"), Call("mysqlgetresults", R"("::","\n",r)"),
        Call("mysqlgetfield", R"("1","1",r)"), Call("mysqlgetfield", R"("2","2",r)"),
        Call("mysqlgetfield", R"("x2y","0",r)"), Call("mysqlgetfield", R"("9","1",r)"),
        Call("mysqlgetfield", R"("-1","1",r)"), Call("mysqlgetfield", R"("1","3",r)")},
       Join({Connected(),
             {Set("r", "true"),   Done("mysqlquery"),           Set("r", "true"),       Done("mysqlquery"),
              Set("r", "0"),      Done("mysqlgetnumberofrows"), Set("r", "1"),          Done("mysqlgetlastinsertedid"),
              Set("r", "true"),   Done("mysqlquery"),           Set("r", "2"),          Done("mysqlgetnumberofrows"),
              Set("r", "1,2;3,"), Done("mysqlgetresults"),      Set("r", "1::2\\n3::"), Done("mysqlgetresults"),
              Set("r", "1"),      Done("mysqlgetfield"),        Set("r", ""),           Done("mysqlgetfield"),
              Set("r", ""),       Done("mysqlgetfield"),        Set("r", "3"),          Done("mysqlgetfield"),
              Set("r", "3"),      Done("mysqlgetfield"),        Set("r", ""),           Done("mysqlgetfield")}})},
      {"no rows gives the empty text; a rejected statement false and the reason",
       {Password(), Connect(), Var("q", "SELECT a FROM p WHERE a > 99"), Call("mysqlquery", "q,r"),
        Call("mysqlgetresults", R"("","",r)"), Call("mysqlquery", R"("SELEKT 1",r)"), Call("mysqlgetlasterror", "r"),
        Call("mysqlgetresults", R"("","",r)")},
       Join({Connected(),
             {Set("r", "true"), Done("mysqlquery"), Set("r", ""), Done("mysqlgetresults"), Set("r", "false"),
              Done("mysqlquery"),
              Set("r",
                  "You have an error in your SQL syntax; check the manual that corresponds to your MariaDB "
                  "server version for the right syntax to use near 'SELEKT 1' at line 1"),
              Done("mysqlgetlasterror"), Set("r", ""), Done("mysqlgetresults")}})},
      {"the server may not read the user's files through LOAD DATA LOCAL",
       {Password(), Connect(), Var("q", "LOAD DATA LOCAL INFILE '/etc/hostname' INTO TABLE p"),
        Call("mysqlquery", "q,r")},
       Join({Connected(), {Set("r", "false"), Done("mysqlquery")}})},
  });
}

TEST_F(MysqlConsole, ClientLifecycle) {
  Sandbox box;
  const std::string compression = R"(SHOW STATUS LIKE 'Compression')";
  // The first case has no mysqlconnect: queries and booleans give false, counts give 0, texts give
  // the empty string, and mysqlclose writes nothing. Each later Connect replaces the client made
  // before it. Field row 1, column 2 of the status query is the server's ON or OFF, so "yes" turns
  // compression on while "" and "false" leave it off. A refused login reports the server's reason
  // through mysqlgetlasterror and shows no message box.
  box.RunCases({
      {"without a client nothing is touched",
       {Call("mysqlisconnected", "r"), Call("mysqlquery", R"("select 1",r)"), Call("mysqlgetresults", R"("","",r)"),
        Call("mysqlgetfield", R"("1","1",r)"), Call("mysqlgetnumberofrows", "r"), Call("mysqlgetstat", "r"),
        Call("mysqlgetlasterror", "r"), Call("mysqlgetlastinsertedid", "r"), Call("mysqlclose", "")},
       {Set("r", "false"), Done("mysqlisconnected"), Set("r", "false"), Done("mysqlquery"), Set("r", ""),
        Done("mysqlgetresults"), Set("r", ""), Done("mysqlgetfield"), Set("r", "0"), Done("mysqlgetnumberofrows"),
        Set("r", ""), Done("mysqlgetstat"), Set("r", ""), Done("mysqlgetlasterror"), Set("r", "0"),
        Done("mysqlgetlastinsertedid"), Done("mysqlclose")}},
      {"compression: true and any other word on, false and empty off",
       {Password(), Var("q", compression), Connect("yes"), Call("mysqlquery", "q,r"),
        Call("mysqlgetfield", R"("1","2",r)"), Connect(""), Call("mysqlquery", "q,r"),
        Call("mysqlgetfield", R"("1","2",r)"), Connect("false"), Call("mysqlquery", "q,r"),
        Call("mysqlgetfield", R"("1","2",r)")},
       Join({Connected(),
             {Set("r", "true"), Done("mysqlquery"), Set("r", "ON"), Done("mysqlgetfield")},
             Connected(),
             {Set("r", "true"), Done("mysqlquery"), Set("r", "OFF"), Done("mysqlgetfield")},
             Connected(),
             {Set("r", "true"), Done("mysqlquery"), Set("r", "OFF"), Done("mysqlgetfield")}})},
      {"wrong credentials: false and the reason, no error box",
       {Call("mysqlconnect", "\"127.0.0.1\",\"" + std::to_string(port_) + "\",\"\",\"lf\",\"bad\",\"lf\",r"),
        Call("mysqlisconnected", "r"), Call("mysqlgetlasterror", "r")},
       {Set("r", "false"), Done("mysqlconnect"), Set("r", "false"), Done("mysqlisconnected"),
        Set("r", "Access denied for user 'lf'@'127.0.0.1' (using password: YES)"), Done("mysqlgetlasterror")}},
  });
}

// The server ends a connection's thread a moment after the client has closed it, so the test polls
// until the server counts one connection. The query fails while it counts more (the subquery then
// gives two rows), so mysqlquery writes true only once the replaced connections are gone.
TEST_F(MysqlConsole, AReplacedClientsConnectionIsClosedAndCloseEndsTheClient) {
  Sandbox box;
  // THREADS_CONNECTED counts the server's open client connections, so 1 means only the console's
  // current client is left, provided nothing else is connected to the suite's server.
  const std::string oneConnection =
      "SELECT IF((SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME = "
      "'THREADS_CONNECTED') = 1, 1, (SELECT 1 UNION SELECT 2))";
  // The second and third connects each replace the client before them, so two connections must end
  // before the poll can pass.
  const std::vector<std::string> lines =
      box.Run({Password(), Connect(), Connect(), Connect(), Var("q", oneConnection),
               lf::testing::PollUntil("mysqlquery", "q,alone", "alone", "true"), Call("mysqlisconnected", "r"),
               Call("mysqlclose", ""), Call("mysqlisconnected", "r")});
  // WithoutPoll drops the poll's repeated lines for alone, so the expectation holds however many
  // tries the server needed; isconnected then turns false after mysqlclose.
  EXPECT_EQ(lf::testing::WithoutPoll(lines, "alone"),
            Join({Connected(),
                  Connected(),
                  Connected(),
                  {Set("r", "true"), Done("mysqlisconnected"), Done("mysqlclose"), Set("r", "false"),
                   Done("mysqlisconnected")}}));
  EXPECT_NE(std::find(lines.begin(), lines.end(), lf::testing::Waited("alone")), lines.end())
      << "the server kept counting the replaced connections";
}

// The listener sends no greeting, so the connect writes false even though the connection arrived;
// the test checks both.
TEST_F(MysqlConsole, EmptyPortMeans3306) {
  // A listener of our own on 3306 sees the connection arrive.
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  int yes = 1;
  // SO_REUSEADDR lets bind take 3306 while an earlier socket on that port is still in TIME_WAIT.
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(3306);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A failed bind or listen skips the test, and the socket is closed first.
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 1) != 0) {
    close(listener);
    GTEST_SKIP() << "port 3306 is in use";
  }
  std::atomic<bool> arrived{false};
  std::thread accepter([&] {
    int connection = accept(listener, nullptr, nullptr);
    if (connection >= 0) {
      arrived = true;
      close(connection);  // no greeting: the client gives up
    }
  });
  Sandbox box;
  auto lines = box.Run({Call("mysqlconnect", R"("127.0.0.1","","","lf","x","lf",r)")});
  // shutdown makes an accept that is still waiting return with an error, so join cannot hang when
  // nothing connected; arrived then stays false.
  shutdown(listener, SHUT_RDWR);
  accepter.join();
  // The listener is closed only after join, so the thread never uses a closed descriptor.
  close(listener);
  EXPECT_TRUE(arrived);
  EXPECT_EQ(lines, (std::vector<std::string>{Set("r", "false"), Done("mysqlconnect")}));
}

TEST_F(MysqlConsole, AdoReachesTheServerThroughMysqlDrivers) {
  Sandbox box;
  // Pwd is braced so that its ';' stays in the value.
  const std::string connection =
      "Provider=MSDASQL;Driver={MySQL ODBC 8.0 Unicode Driver};Server=127.0.0.1;Port=" + std::to_string(port_) +
      ";Database=lf;Uid=lf;Pwd={lf pw;x};Option=2048";
  // The refused LOAD DATA shows its failure in a message box before Done, and the count of 0 shows
  // that no line of the file entered f.
  box.RunCases({
      {"the password with ';' is passed whole; Option 2048 compresses; local files are refused",
       {Var("c", connection), Call("connecttodb_ado", "c"), Call("dbsuccess", "r"),
        Call("selectfromdb", R"("SHOW STATUS LIKE 'Compression'")"), Call("getdelfromdb", R"(r,"","")"),
        Var("q", "CREATE TABLE IF NOT EXISTS f(x TEXT)"), Call("rundbquery", "q"),
        Var("q", "LOAD DATA LOCAL INFILE '/etc/hostname' INTO TABLE f"), Call("rundbquery", "q"),
        Call("selectfromdb", R"("SELECT count(*) FROM f")"), Call("getdelfromdb", R"(r,"","")")},
       {Done("connecttodb_ado"), Set("r", "true"), Done("dbsuccess"), Done("selectfromdb"), Set("r", "Compression,ON"),
        Done("getdelfromdb"), Done("rundbquery"),
        Message("SQL query has failed for the following reason: Load data local infile forbidden "
                "QMYSQL: Unable to execute query SQL statement: LOAD DATA LOCAL INFILE '/etc/hostname' "
                "INTO TABLE f"),
        Done("rundbquery"), Done("selectfromdb"), Set("r", "0"), Done("getdelfromdb")}},
  });
}

}  // namespace
}  // namespace lf::data::testing
