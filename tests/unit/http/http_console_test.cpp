// The HTTP client commands through the headless console, against a test server on 127.0.0.1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "console.h"
#include "server_process.h"

namespace {

using lf::testing::Call;
using lf::testing::ConsoleRun;
using lf::testing::Done;
using lf::testing::Error;
using lf::testing::Lux;
using lf::testing::PollUntil;
using lf::testing::Quoted;
using lf::testing::RunConsole;
using lf::testing::ServerProcess;
using lf::testing::Set;
using lf::testing::Wait;
using lf::testing::Waited;
using lf::testing::WaitFor;
using lf::testing::WaitForFile;
using lf::testing::WaitUntilHolds;
using lf::testing::WithoutPoll;

// Byte i is i % 251, so the values repeat only every 251 bytes and a shifted, dropped or repeated
// chunk changes the content. The result has n - start bytes.
std::string Body(size_t n, size_t start = 0) {
  std::string body;
  for (size_t i = start; i < n; ++i) body += static_cast<char>(i % 251);
  return body;
}

// Each test gets a folder named after the process id, removed on teardown, and its own server
// process.
class HttpConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("http_console_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Url(const std::string& path) const { return Quoted(server_.Base() + path); }
  std::string File(const std::string& name) const { return (dir_ / name).string(); }
  std::string QuotedFile(const std::string& name) const { return Quoted(File(name)); }
  std::string Read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }
  // Files left in the folder besides `expected` (temporary files that were not cleaned up).
  size_t Entries() const { return std::distance(std::filesystem::directory_iterator(dir_), {}); }
  // The request the server saw last, as JSON text.
  std::string LastRequest() {
    // The blocking get returns only after its file is written, so Read sees the whole answer. Its
    // counter variable p is not looked at.
    RunConsole({Call("httpget_adv2", Url("/last") + ",\"\",\"\"," + QuotedFile("last.json") + ",p")});
    return Read("last.json");
  }

  ServerProcess server_{"http_server.py"};
  std::filesystem::path dir_;
};

// --- httpget --------------------------------------------------------------------------------

TEST_F(HttpConsole, HttpGetReportsPercentagesAndTheFileIsInPlaceBeforeTheFinal100) {
  // The server sends one byte every 80 ms, so the eight reports are k/8 rounded half to even. For
  // example 1/8 = 12.5 gives 12 and 3/8 = 37.5 gives 38. Done comes first because the command
  // returns before any data has arrived.
  ConsoleRun run = RunConsole({Call("httpget", Url("/paced/8?chunk=1@amp@ms=80") + "," + QuotedFile("a.bin") + ",p"),
                               WaitFor("p", "100", 120000)});
  EXPECT_EQ(run.lines,
            (std::vector<std::string>{Done("httpget"), Set("p", "12"), Set("p", "25"), Set("p", "38"), Set("p", "50"),
                                      Set("p", "62"), Set("p", "75"), Set("p", "88"), Set("p", "100"), Waited("p")}));
  EXPECT_EQ(Read("a.bin"), Body(8));
  // httpget must send an HTTP/1.0 request.
  EXPECT_NE(LastRequest().find("HTTP/1.0"), std::string::npos);
}

// None of these answers is usable, so 100 must never be written and the older file must keep its
// bytes.
TEST_F(HttpConsole, HttpGetWritesNoFileAndNoProgressForResponsesItCannotUse) {
  struct Case {
    const char* what;
    std::string path;
  } cases[] = {
      {"no Content-Length", "/nolength/3000"}, {"a 404 page", "/status/404"}, {"a body cut short", "/truncated/3000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("old.bin", "complete older file");
    ConsoleRun run =
        RunConsole({Call("httpget", Url(c.path) + "," + QuotedFile("old.bin") + ",p"), WaitFor("p", "100", 1500)});
    for (const std::string& line : run.lines) EXPECT_EQ(line.find(R"("value":"100")"), std::string::npos) << line;
    EXPECT_EQ(run.lines.back(), Waited("p", true));
    EXPECT_EQ(Read("old.bin"), "complete older file");
    // A count of one means that old.bin is the only entry and no temporary file was left.
    EXPECT_EQ(Entries(), 1u);
  }
}

// Both issued in one frame, so that the second comes before the first has reported anything. The
// real projector turns its event loop while it talks to the page, so there the first report can
// still come before the second command runs: only the model promises that "first" is never written.
TEST_F(HttpConsole, ASecondHttpGetIsIgnoredButItsVariableTakesOverTheProgress) {
  ConsoleRun run = RunConsole(
      {lf::testing::Frame({{"httpget", Url("/paced/4?chunk=1@amp@ms=150") + "," + QuotedFile("first.bin") + ",first"},
                           {"httpget", Url("/bytes/10") + "," + QuotedFile("second.bin") + ",second"}}),
       WaitFor("second", "100", 120000)});
  if (!lf::testing::PlayerMode()) {
    for (const std::string& line : run.lines) EXPECT_EQ(line.find(R"("name":"first")"), std::string::npos) << line;
  }
  // The second command never starts its own transfer: second.bin is never created. Yet the first
  // transfer's progress, up to 100, goes to the variable named by the second command.
  EXPECT_EQ(run.lines.back(), Waited("second"));
  EXPECT_EQ(run.lines[run.lines.size() - 2], Set("second", "100"));
  EXPECT_EQ(Read("first.bin"), Body(4));
  EXPECT_FALSE(Exists("second.bin"));
}

// The answer is a redirect, and the file must hold the body of the page it leads to.
TEST_F(HttpConsole, HttpGetFollowsRedirects) {
  ConsoleRun run = RunConsole(
      {Call("httpget", Url("/redirect/3000") + "," + QuotedFile("r.bin") + ",p"), WaitFor("p", "100", 120000)});
  EXPECT_EQ(run.lines.back(), Waited("p"));
  EXPECT_EQ(Read("r.bin"), Body(3000));
}

// --- httpget_adv ----------------------------------------------------------------------------

std::vector<std::string> StatisticsReport(const std::string& bytes, const std::string& total,
                                          const std::string& remaining, const std::string& rate) {
  // The command writes bytes, total, remaining and rate in that order, which is not the order in
  // which the test passes the names.
  return {Set("b", bytes), Set("t", total), Set("r", remaining), Set("s", rate)};
}

// The three cases are a fresh download, a resume from 1000 bytes, and a server whose full answer
// to a Range request must overwrite the partial file.
TEST_F(HttpConsole, HttpGetAdvancedWritesFourVariablesInOrderAndResumesOnlyAFittingPartialAnswer) {
  const std::string names = ",b,r,s,t";
  struct Case {
    const char* what;
    std::string path;
    std::string before;  // the file before; empty: none
    std::string start;   // the bytes of the first report
  } cases[] = {
      {"a new file", "/bytes/3000", "", "0"},
      {"a partial file resumes with a Range request", "/bytes/3000", Body(1000), "1000"},
      {"a server that ignores ranges rewrites the file", "/norange/3000", std::string(1000, 'x'), "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir_ / "s.bin");
    if (!c.before.empty()) Write("s.bin", c.before);
    // Three reports: the first, one as the data ends (no time remains), the last, which empties the
    // remaining time and then the rate again. A real projector sends each variable on its own, so
    // the waits look at what the variables hold.
    ConsoleRun run = RunConsole({Call("httpget_adv", Url(c.path) + ",\"\",\"\"," + QuotedFile("s.bin") + names),
                                 WaitUntilHolds("r", "0:00:00"), WaitUntilHolds("r", ""), WaitUntilHolds("s", "")});
    std::erase_if(run.lines, [](const std::string& line) { return line.starts_with(R"({"event":"waited")"); });
    // With the waited lines removed there are 13 lines: the first line, then three reports of four
    // writes each.
    ASSERT_EQ(run.lines.size(), 13u) << ::testing::PrintToString(run.lines);
    std::vector<std::string> head(run.lines.begin() + 1, run.lines.begin() + 5);
    std::vector<std::string> data(run.lines.begin() + 5, run.lines.begin() + 9);
    std::vector<std::string> last(run.lines.begin() + 9, run.lines.begin() + 13);
    // The first report gives the starting size (0, or 1000 when resuming) and the total. Remaining
    // time and rate are still empty.
    EXPECT_EQ(head, StatisticsReport(c.start, "3000", "", ""));
    EXPECT_EQ(data[0], Set("b", "3000"));
    EXPECT_EQ(data[2], Set("r", "0:00:00"));
    // The rate has two decimals and the unit kb/sec. Its value depends on timing, so only its form
    // is checked.
    EXPECT_TRUE(std::regex_search(data[3], std::regex(R"("value":"\d+\.\d\d kb/sec")"))) << data[3];
    EXPECT_EQ(last, StatisticsReport("3000", "3000", "", ""));
    EXPECT_EQ(Read("s.bin"), Body(3000));
    if (!c.before.empty()) {
      // Resuming sends "bytes=1000-". The norange case sends the same header, but its server
      // answers in full and the file is rewritten from 0.
      EXPECT_NE(LastRequest().find("bytes=1000-"), std::string::npos);
    }
  }
}

// The data arrive in 400 chunks of 1000 bytes, one every millisecond. Between 3 and 59
// four-variable reports pass, so reports are merged but not all dropped.
TEST_F(HttpConsole, HttpGetAdvancedCoalescesItsReports) {
  // 400 reads of 1000 bytes over half a second or more: one report per read would be 1600 writes.
  ConsoleRun run = RunConsole(
      {Call("httpget_adv", Url("/paced/400000?chunk=1000@amp@ms=1") + ",\"\",\"\"," + QuotedFile("c.bin") + ",b,r,s,t"),
       WaitFor("b", "400000", 120000), Wait(100)});
  size_t writes = 0;
  for (const std::string& line : run.lines) writes += line.find("setvariable") != std::string::npos;
  EXPECT_LT(writes, 4u * 60);
  EXPECT_GE(writes, 4u * 3);
  EXPECT_EQ(Read("c.bin").size(), 400000u);
}

// --- the blocking GET -------------------------------------------------------------------------

TEST_F(HttpConsole, BlockingGetCountsPerPhaseAndFailuresWriteNoFile) {
  Write("old.bin", "older");
  ConsoleRun run =
      RunConsole({Call("httpget_adv2", Url("/bytes/3000") + ",\"\",\"\"," + QuotedFile("g.bin") + ",q"),
                  Call("httpget_adv2", Url("/status/404") + ",\"\",\"\"," + QuotedFile("old.bin") + ",q"),
                  Call("httpget_adv2", Url("/truncated/3000") + ",\"\",\"\"," + QuotedFile("old.bin") + ",q"),
                  Call("httpget_adv2", Quoted("http://127.0.0.1:1/x") + ",\"\",\"\"," + QuotedFile("old.bin") + ",q")});
  ASSERT_GE(run.lines.size(), 5u);
  // The first write to q is a number that varies from run to run, so only its form is checked. The
  // fixed writes that follow are OK, 3000, OK and the done line.
  EXPECT_TRUE(std::regex_match(run.lines[0], std::regex(R"(\{"event":"setvariable","name":"q","value":"\d+"\})")));
  EXPECT_EQ(std::vector<std::string>(run.lines.begin() + 1, run.lines.begin() + 5),
            (std::vector<std::string>{Set("q", "OK"), Set("q", "3000"), Set("q", "OK"), Done("httpget_adv2")}));
  EXPECT_EQ(Read("g.bin"), Body(3000));
  std::string errors;
  for (const std::string& line : run.lines) {
    if (line.find(R"("event":"error")") != std::string::npos) errors += line + "\n";
  }
  // The error carries the server's status line. Its trailing CR appears as \r inside the JSON
  // text.
  EXPECT_NE(errors.find("LUX error: LUX has encountered the following error: HTTP/1.1 404 Not Found\\r"),
            std::string::npos)
      << errors;
  // The 404, the short body and the refused connection on port 1 each give exactly one error line.
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 3) << errors;
  EXPECT_EQ(Read("old.bin"), "older");
  // Two entries, g.bin and old.bin: no failed call left a temporary file.
  EXPECT_EQ(Entries(), 2u);
}

// One frame: the blocking get waits for its transfer, so the read of its file that the movie
// issued after it runs first, inside that wait, and finds no file yet. A later frame finds it.
TEST_F(HttpConsole, ACallIssuedInTheSameFrameRunsInsideTheBlockingGetsWait) {
  const std::string read = QuotedFile("f.bin") + ",r";
  ConsoleRun run = RunConsole({lf::testing::Frame({{"httpget_adv2", Url("/paced/8?chunk=1@amp@ms=50") + ",\"\",\"\"," +
                                                                        QuotedFile("f.bin") + ",q"},
                                                   {"loadfromfile", read}}),
                               Call("fileexists", read)});
  // at gives a line's index, or the line count when the line is absent, so the assert below also
  // proves that the error line was found.
  const auto at = [&](const std::string& line) {
    return std::find(run.lines.begin(), run.lines.end(), line) - run.lines.begin();
  };
  const auto failed = at(Error("loadfromfile", read, Lux("Cannot open file " + File("f.bin"))));
  ASSERT_LT(failed + 1, static_cast<long>(run.lines.size())) << ::testing::PrintToString(run.lines);
  EXPECT_EQ(run.lines[failed + 1], Done("loadfromfile"));
  // The failed read comes before the blocking get's done line, so it ran while the get was still
  // waiting.
  EXPECT_LT(failed, at(Done("httpget_adv2")));
  // In the later frame, fileexists sees the finished file.
  EXPECT_EQ(std::vector<std::string>(run.lines.end() - 2, run.lines.end()),
            (std::vector<std::string>{Set("r", "true"), Done("fileexists")}));
  EXPECT_EQ(Read("f.bin"), Body(8));
}

// The server asks for credentials. The right ones get the 100-byte body, and the wrong ones leave
// no file.
TEST_F(HttpConsole, BlockingGetAnswersAnAuthenticationChallenge) {
  ConsoleRun run =
      RunConsole({Call("httpget_adv2", Url("/auth/100") + ",\"user\",\"secret\"," + QuotedFile("a.bin") + ",q"),
                  Call("httpget_adv2", Url("/auth/100") + ",\"user\",\"wrong\"," + QuotedFile("b.bin") + ",q")});
  (void)run;
  EXPECT_EQ(Read("a.bin"), Body(100));
  EXPECT_FALSE(Exists("b.bin"));
}

// The proxy demands the credentials pu:pp, and setproxy reads them from the variables pu and pp
// that the first line sets. "1" turns basic authentication on, "yes" leaves it on, and "0" turns
// it off, so the third get draws a 407 and writes nothing. The last call's port "abc" must be
// refused as not an integer.
TEST_F(HttpConsole, ProxyBasicAuthenticationIsOnForOneOffForZeroAndOtherwiseUnchanged) {
  ServerProcess proxy("http_server.py", {"--proxy-auth", "pu:pp"});
  const std::string port = std::to_string(proxy.Port());
  auto setProxy = [&](const std::string& basic) {
    return Call("http2_setproxy", Quoted(basic) + "," + Quoted("127.0.0.1") + "," + Quoted(port) + ",pu,pp");
  };
  auto get = [&](const std::string& name) {
    return Call("http2_proxyget", Quoted("127.0.0.1:1") + "," + Quoted("/bytes/100") + "," + QuotedFile(name) + ",q");
  };
  ConsoleRun run =
      RunConsole({R"({"set":{"pu":"pu","pp":"pp"}})", setProxy("1"), get("one.bin"), setProxy("yes"), get("yes.bin"),
                  setProxy("0"), get("zero.bin"), Call("http2_setproxy", "\"1\",\"x\",\"abc\",pu,pp")});
  EXPECT_EQ(Read("one.bin"), Body(100));
  EXPECT_EQ(Read("yes.bin"), Body(100));
  EXPECT_FALSE(Exists("zero.bin"));
  std::string all;
  for (const std::string& line : run.lines) all += line + "\n";
  EXPECT_NE(all.find("407 Proxy Authentication Required"), std::string::npos) << all;
  EXPECT_NE(all.find("'abc' is not a valid integer value"), std::string::npos) << all;
}

// --- slots ------------------------------------------------------------------------------------

TEST_F(HttpConsole, SlotsKeepTheirOwnTextsWhichSurviveCloseAndReopen) {
  // Slots 1 and 10 each keep their own "received,total" text. It is empty before any transfer and
  // stays after http_close and after a reopen. getfile and getstr return their done lines before
  // any data arrive.
  const std::string progress1 = Call("http_progress", "\"1\",t1");
  const std::string progress10 = Call("http_progress", "\"10\",t10");
  ConsoleRun run = RunConsole(
      {Call("http_open", "\"1\",o"), Call("http_open", "\"10\",o"), progress1,
       Call("http_getfile", "\"1\"," + Url("/bytes/3000") + ",\"\",\"\"," + QuotedFile("s1.bin")),
       Call("http_getstr", "\"10\"," + Url("/bytes/500") + ",\"\",\"\",\"\""),
       PollUntil("http_progress", "\"1\",w", "w", "3000,3000"), PollUntil("http_progress", "\"10\",w", "w", "500,500"),
       progress1, progress10, Call("http_close", "\"1\""), progress1, Call("http_open", "\"1\",o"), progress1});
  // WithoutPoll removes the polling lines for w, and the lines left must be exactly those of the
  // listed calls.
  EXPECT_EQ(WithoutPoll(run.lines, "w"),
            (std::vector<std::string>{Set("o", "true"), Done("http_open"), Set("o", "true"), Done("http_open"),
                                      Set("t1", ""), Done("http_progress"), Done("http_getfile"), Done("http_getstr"),
                                      Set("t1", "3000,3000"), Done("http_progress"), Set("t10", "500,500"),
                                      Done("http_progress"), Done("http_close"), Set("t1", "3000,3000"),
                                      Done("http_progress"), Set("o", "true"), Done("http_open"),
                                      Set("t1", "3000,3000"), Done("http_progress")}));
  EXPECT_EQ(Read("s1.bin"), Body(3000));
}

// Valid slots are 1 to 10, and a slot number with trailing letters is refused as a whole, not read
// as 1. Each case gives exactly two lines, and the first must contain the full error text ending
// in an escaped CR.
TEST_F(HttpConsole, SlotNumbersAreStrictAndInRange) {
  const std::string prefix = "LUX error: LUX has encountered the following error: ";
  struct Case {
    const char* what;
    std::string call;
    std::string error;
  } cases[] = {
      {"slot 0", Call("http_open", "\"0\",o"), "Slot number 0 is out of range: slots are 1 to 10."},
      {"slot 11", Call("http_progress", "\"11\",o"), "Slot number 11 is out of range: slots are 1 to 10."},
      {"not a number", Call("http_close", "\"1x\""), "'1x' is not a valid integer value"},
      {"a slot never opened", Call("http_getfile", "\"3\"," + Url("/bytes/1") + ",\"\",\"\"," + QuotedFile("x")),
       "Slot 3 is not open."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConsoleRun run = RunConsole({c.call});
    ASSERT_EQ(run.lines.size(), 2u);
    EXPECT_NE(run.lines[0].find(prefix + c.error + "\\r"), std::string::npos) << run.lines[0];
  }
}

// Slot 2 fails on a 404 and its text stays empty. Slot 3's body stops at 1500 of 3000 and its text
// keeps that count. Slot 4 is aborted, and its text is unchanged 500 ms later.
TEST_F(HttpConsole, SlotTransfersThatFailOrAreAbortedLeaveNoFile) {
  Write("keep.bin", "older");
  ConsoleRun run = RunConsole(
      {Call("http_open", "\"2\",o"), Call("http_open", "\"3\",o"), Call("http_open", "\"4\",o"),
       Call("http_getfile", "\"2\"," + Url("/status/404") + ",\"\",\"\"," + QuotedFile("keep.bin")),
       Call("http_getfile", "\"3\"," + Url("/truncated/3000") + ",\"\",\"\"," + QuotedFile("keep.bin")),
       Call("http_getfile", "\"4\"," + Url("/paced/100?chunk=10@amp@ms=1000") + ",\"\",\"\"," + QuotedFile("slow.bin")),
       PollUntil("http_progress", "\"3\",u", "u", "1500,3000"), Call("http_abort", "\"4\""),
       Call("http_progress", "\"2\",t"), Call("http_progress", "\"3\",t"), Call("http_progress", "\"4\",t"), Wait(500),
       Call("http_progress", "\"4\",t")});
  std::vector<std::string> texts;
  for (const std::string& line : run.lines) {
    if (line.find(R"("name":"t")") != std::string::npos) texts.push_back(line);
  }
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], Set("t", ""));
  EXPECT_EQ(texts[1], Set("t", "1500,3000"));
  EXPECT_EQ(texts[2], texts[3]);  // an aborted transfer's text stays
  // Neither failure touched keep.bin, and the aborted download left neither slow.bin nor a
  // temporary file.
  EXPECT_EQ(Read("keep.bin"), "older");
  EXPECT_FALSE(Exists("slow.bin"));
  EXPECT_EQ(Entries(), 1u);
}

// Slot 5 is reopened while its transfer is running. The old transfer still completes its file, but
// the text read after that matches the text read just after the reopen.
TEST_F(HttpConsole, AReopenedSlotsOldTransferFinishesSilently) {
  ConsoleRun run = RunConsole(
      {Call("http_open", "\"5\",o"),
       Call("http_getfile", "\"5\"," + Url("/paced/40?chunk=10@amp@ms=100") + ",\"\",\"\"," + QuotedFile("old.bin")),
       Wait(150), Call("http_open", "\"5\",o"), Call("http_progress", "\"5\",a"), WaitForFile(File("old.bin")),
       Call("http_progress", "\"5\",b")});
  std::string a, b;
  for (const std::string& line : run.lines) {
    if (line.find(R"("name":"a")") != std::string::npos) a = line;
    if (line.find(R"("name":"b")") != std::string::npos) b = line;
  }
  // Only the part from "value" on is compared, because the two lines name different variables.
  EXPECT_EQ(a.substr(a.find("value")), b.substr(b.find("value")));
  EXPECT_EQ(Read("old.bin"), Body(40));
}

// geturl only reports an openurl event carrying the unchanged URL.
TEST_F(HttpConsole, GetUrlIsReportedNotOpened) {
  lf::testing::RunConsoleCases({{"geturl",
                                 {Call("geturl", Quoted("https://example.org/a?b=c"))},
                                 {R"({"event":"openurl","url":"https://example.org/a?b=c"})", Done("geturl")}}});
}

}  // namespace
