// The FTP connection commands through the headless console, against pyftpdlib and a scripted
// proxy on 127.0.0.1.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "console.h"
#include "files.h"
#include "server_process.h"

namespace {

namespace fs = std::filesystem;
using lf::testing::Call;
using lf::testing::ConsoleRun;
using lf::testing::Join;
using lf::testing::Poll;
using lf::testing::PollUntil;
using lf::testing::PollWhile;
using lf::testing::Quoted;
using lf::testing::ReadFile;
using lf::testing::RunConsole;
using lf::testing::ServerProcess;
using lf::testing::WriteFile;

// The values the run wrote, by variable (the last write wins), and the error boxes.
struct Outcome {
  // The last value written to each variable. A variable the console never wrote has no key, which
  // lets a test tell "left as it was" from an empty value.
  std::map<std::string, std::string> values;
  // Each output line that carries an error event, whole and in the order emitted.
  std::vector<std::string> errors;
  // The complete output, newline-separated, printed when an expectation fails.
  std::string all;
};

// Runs the console once over the input lines and folds its output into an Outcome. Every line is
// appended to all, values found by lf::testing::Written go into the map, and lines holding the
// error-event text are collected.
Outcome RunFtp(const std::vector<std::string>& input) {
  const ConsoleRun run = RunConsole(input);
  Outcome outcome;
  for (const std::string& line : run.lines) {
    outcome.all += line + "\n";
    if (const auto written = lf::testing::Written(line)) outcome.values[written->first] = written->second;
    if (line.find(R"("event":"error")") != std::string::npos) outcome.errors.push_back(line);
  }
  return outcome;
}

// Counts occurrences of piece in text, overlapping ones included, since each search restarts one
// past the previous match; "aaa" holds "aa" twice.
size_t Count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// Fills n bytes from position and seed, every value below 251, so the same arguments always give
// the same data. With seed 1 the first bytes are 1, 132 and 12 (263 mod 251).
std::string Bytes(size_t n, int seed) {
  std::string data(n, '\0');
  for (size_t i = 0; i < n; ++i) data[i] = static_cast<char>((i * 131 + seed) % 251);
  return data;
}

// Builds a per-process folder under the system temp folder, clearing whatever an earlier run with
// the same process id left. Its remote subfolder is what the server serves; local holds files the
// client reads and writes.
fs::path MakeRoot(const std::string& name) {
  const fs::path root = fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "remote");
  fs::create_directories(root / "local");
  return root;
}

// Waits until connection `n` has done with its log-in (a log-in never waits itself).
std::string LoggedIn(int n) {
  return PollUntil("ftp_isbusy", Quoted(std::to_string(n)) + ",loggingIn", "loggingIn", "false");
}

// Each test gets a fresh temp root and a server process serving root/remote. TearDown deletes the
// whole root.
class FtpSessions : public ::testing::Test {
 protected:
  void TearDown() override { fs::remove_all(root_); }
  // Opens connection `n` as `user` and waits for the log-in, which never waits itself.
  std::vector<std::string> Open(int n, const ServerProcess& server, const std::string& password = "secret",
                                const std::string& user = "user") const {
    // Connection numbers are passed to the console as quoted strings.
    const std::string c = Quoted(std::to_string(n));
    // The host keeps spaces around it, yet every test using Open expects the log-in to succeed.
    // ftp_setlogger comes before ftp_login so the log covers the log-in.
    return {Call("ftp_connect", c + "," + Quoted(" 127.0.0.1 ")),
            Call("ftp_port", c + "," + Quoted(std::to_string(server.Port()))), Call("ftp_setlogger", c),
            Call("ftp_login", c + "," + Quoted(user) + "," + Quoted(password)), LoggedIn(n)};
  }
  fs::path Remote(const std::string& name) const { return root_ / "remote" / name; }
  std::string Local(const std::string& name) const { return (root_ / "local" / name).string(); }

  // Must stay declared before server_, whose initializer reads it; members initialize in
  // declaration order.
  fs::path root_ = MakeRoot("ftp_sessions");
  ServerProcess server_{"ftp_sessions_server.py", {(root_ / "remote").string()}};
};

// Four one-byte files and two folders are served. One connection then runs listings, lookups and
// passive-mode switches, and the logger text is read last to count the commands sent.
TEST_F(FtpSessions, ListingsComeInTheirOrderAndLookupsMatchAsTheyShould) {
  for (const char* name : {"A", "B", "C", "D"}) WriteFile(Remote(name), name);
  fs::create_directories(Remote("sub"));
  fs::create_directories(Remote("empty"));
  const Outcome out = RunFtp(Join({
      Open(1, server_),
      {Call("ftp_setlogger", Quoted("1")),
       Call("ftp_error", Quoted("1") + ",e"),
       Call("ftp_resumeposition", Quoted("1") + ",r"),
       Call("ftp_supportsresume", Quoted("1") + ",sr"),
       Call("ftp_getfilelist", Quoted("1") + ",files"),
       Call("ftp_getdirlist", Quoted("1") + ",dirs"),
       Call("ftp_getfilelist_det", Quoted("1") + ",det"),
       R"({"set":{"size":"untouched"}})",
       Call("ftp_getfilesize", Quoted("1") + "," + Quoted("a") + ",size"),
       Call("ftp_getfilesize", Quoted("1") + "," + Quoted("B") + ",sizeB"),
       Call("ftp_fileexists", Quoted("1") + "," + Quoted("a") + ",hasA"),
       Call("ftp_fileexists", Quoted("1") + "," + Quoted("Z") + ",hasZ"),
       Call("ftp_direxists", Quoted("1") + "," + Quoted("SUB") + ",hasSub"),
       Call("ftp_getdirattribs", Quoted("1") + "," + Quoted("sub") + ",subAttr"),
       Call("ftp_passive", Quoted("1") + "," + Quoted("TRUE")),
       Call("ftp_refresh", Quoted("1")),
       Call("ftp_passive", Quoted("1") + "," + Quoted("true")),
       Call("ftp_chdir", Quoted("1") + "," + Quoted("empty")),
       Call("ftp_getfilelist", Quoted("1") + ",inEmpty"),
       Call("ftp_getdir", Quoted("1") + ",dir"),
       Call("ftp_getloggerdata", "log")},
  }));
  EXPECT_TRUE(out.errors.empty()) << out.all;
  const auto& v = out.values;
  EXPECT_EQ(v.at("e"), "ftpNone");
  EXPECT_EQ(v.at("r"), "0");
  EXPECT_EQ(v.at("sr"), "true");
  // This follows NameList's order, checked in listing_test: all entries before the last come
  // reversed and the last stays last, so A,B,C,D gives C,B,A,D.
  EXPECT_EQ(v.at("files"), "C,B,A,D");
  EXPECT_EQ(v.at("dirs"), "empty,sub");
  // The first detail entry is name, date, size 1, attributes, owner and group. The three entries
  // after it follow as semicolon-separated blocks.
  EXPECT_TRUE(std::regex_match(v.at("det"), std::regex(R"((C|B|A|D),[^,;]+,1,-rw-r--r--,alice,staff(;[^;]+){3})")))
      << v.at("det");
  EXPECT_EQ(v.at("det").substr(0, 2), "C,");
  EXPECT_EQ(v.count("size"), 0u) << "a name differing in case leaves the variable as it was";
  EXPECT_EQ(v.at("sizeB"), "1");
  // ftp_fileexists finds "a" although only "A" exists, and ftp_direxists finds "SUB", whereas
  // ftp_getfilesize with "a" wrote nothing.
  EXPECT_EQ(v.at("hasA"), "true");
  EXPECT_EQ(v.at("hasZ"), "false");
  EXPECT_EQ(v.at("hasSub"), "true");
  EXPECT_EQ(v.at("subAttr").substr(0, 1), "d");
  // An empty folder lists as ".", the same text NameList gives for no entries.
  EXPECT_EQ(v.at("inEmpty"), ".") << v.at("log");
  EXPECT_EQ(v.at("dir"), "/empty");
  const std::string& log = v.at("log");
  EXPECT_EQ(Count(log, "] TYPE A"), 1u) << "TYPE goes out only when it changes";
  // There are eleven listing calls: three list calls, two size and two exists lookups, direxists,
  // getdirattribs, refresh and the listing inside empty. At two LIST each that makes 22.
  EXPECT_EQ(Count(log, "] LIST"), 2u * 11) << "every listing command refreshes twice";
  // Passive mode comes into effect only with the second ftp_passive, and the last listing after it
  // sends two LISTs, hence two PASV.
  EXPECT_EQ(Count(log, "] PASV"), 2u) << "\"TRUE\" is not \"true\": only the last listing is passive";
  EXPECT_EQ(Count(log, "] PASS ****"), 1u);
  EXPECT_EQ(Count(log, "secret"), 0u);
  // Log lines start with a bracketed date and time. The very first line is the connect line,
  // naming the host without its surrounding spaces.
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] Connecting to 127\.0\.0\.1:)")))
      << log.substr(0, 80);
}

// One 300000-byte remote file is downloaded onto a missing local file, a 100000-byte prefix of it,
// a full copy, and a longer unrelated file. Three more downloads fail on an empty name, a missing
// local folder and a missing remote file, and then one upload follows.
TEST_F(FtpSessions, DownloadsResumeWithoutDamagingAWholeFileAndUploadsArrive) {
  const std::string data = Bytes(300000, 1);
  WriteFile(Remote("big.bin"), data);
  WriteFile(Local("part.bin"), data.substr(0, 100000));
  WriteFile(Local("whole.bin"), data);
  WriteFile(Local("larger.bin"), std::string(400000, 'z'));
  WriteFile(Local("up.bin"), Bytes(70000, 2));
  const std::string c = Quoted("1");
  // Each download is followed by reading success, error and byte count into variables suffixed
  // with the tag, so the seven results don't overwrite one another.
  auto get = [&](const std::string& remote, const std::string& local, const std::string& tag) {
    return std::vector<std::string>{Call("ftp_getfile", c + "," + Quoted(remote) + "," + Quoted(local)),
                                    Call("ftp_success", c + ",ok_" + tag), Call("ftp_error", c + ",err_" + tag),
                                    Call("ftp_bytestransfered", c + ",bytes_" + tag)};
  };
  const Outcome out = RunFtp(Join({
      Open(1, server_),
      {Call("ftp_setlogger", c)},
      get("big.bin", Local("new.bin"), "new"),
      get("big.bin", Local("part.bin"), "part"),
      get("big.bin", Local("whole.bin"), "whole"),
      get("big.bin", Local("larger.bin"), "larger"),
      get("", Local("x.bin"), "noname"),
      get("big.bin", (root_ / "none" / "x.bin").string(), "nofolder"),
      get("missing.bin", Local("m.bin"), "missing"),
      {Call("ftp_sendfile", c + "," + Quoted(Local("up.bin")) + "," + Quoted("up.bin")),
       Call("ftp_success", c + ",ok_up"), Call("ftp_bytestransfered", c + ",bytes_up"),
       Call("ftp_transfertime", c + ",time_up"), Call("ftp_getloggerdata", "log")},
  }));
  EXPECT_TRUE(out.errors.empty()) << out.all;
  const auto& v = out.values;
  EXPECT_EQ(ReadFile(Local("new.bin")), data);
  EXPECT_EQ(v.at("ok_new"), "true");
  EXPECT_EQ(v.at("bytes_new"), "300000");
  EXPECT_EQ(ReadFile(Local("part.bin")), data);
  // The prefix is resumed: REST 100000 is sent and only 300000 - 100000 = 200000 bytes move.
  EXPECT_EQ(v.at("bytes_part"), "200000");
  EXPECT_NE(v.at("log").find("] REST 100000"), std::string::npos);
  EXPECT_EQ(ReadFile(Local("whole.bin")), data);
  // A local file as long as the remote one counts as complete and gets no RETR, as the RETR count
  // below shows.
  EXPECT_EQ(v.at("ok_whole"), "true");
  EXPECT_EQ(ReadFile(Local("larger.bin")), std::string(400000, 'z'));
  // A local file longer than the remote cannot be resumed. It is left byte for byte as it was, and
  // the error is ftpTransferResumeFailed.
  EXPECT_EQ(v.at("ok_larger"), "false");
  EXPECT_EQ(v.at("err_larger"), "ftpTransferResumeFailed");
  EXPECT_EQ(v.at("err_noname"), "ftpFileNotFound");
  EXPECT_EQ(v.at("err_nofolder"), "ftpFileOpen");
  EXPECT_EQ(v.at("err_missing"), "ftpTransferGet");
  EXPECT_FALSE(fs::exists(Local("m.bin"))) << "a download that never started leaves no empty file";
  EXPECT_EQ(ReadFile(Remote("up.bin")), ReadFile(Local("up.bin")));
  EXPECT_EQ(v.at("ok_up"), "true");
  EXPECT_EQ(v.at("bytes_up"), "70000");
  EXPECT_EQ(Count(v.at("log"), "] RETR big.bin"), 2u) << "new, part and nothing else";
}

TEST_F(FtpSessions, FolderAndItemOperations) {
  for (const char* name : {"A", "B", "C", "D", "E"}) WriteFile(Remote(name), name);
  fs::create_directories(Remote("sub"));
  const std::string c = Quoted("1");
  // Set up by the JSON line: "three" has an empty middle item and a trailing comma, olds and news
  // differ in length, and the move folder is " sub " with spaces. "evil" holds a CR LF inside a
  // file name.
  const Outcome out = RunFtp(Join({
      Open(1, server_),
      {Call("ftp_setlogger", c),
       R"({"set":{"three":"n1,,n2,","olds":"A,B,C","news":"X,Y","moves":"A,B"}})",
       Call("ftp_mcreatedir", c + ",three"),
       Call("ftp_mrenamefile", c + ",olds,news"),
       Call("ftp_mmovefile", c + ",moves," + Quoted(" sub ")),
       Call("ftp_movefile", c + "," + Quoted("C") + "," + Quoted("n1/")),
       Call("ftp_renamefile", c + "," + Quoted("D") + "," + Quoted("D")),
       Call("ftp_renamefile", c + "," + Quoted("D") + "," + Quoted("F")),
       Call("ftp_mdeletefile", c + "," + Quoted("F")),
       Call("ftp_makedir", c + "," + Quoted("gone")),
       Call("ftp_deletedir", c + "," + Quoted("gone")),
       Call("ftp_deletefile", c + "," + Quoted("nothere")),
       Call("ftp_success", c + ",okDelete"),
       Call("ftp_error", c + ",errDelete"),
       Call("ftp_sendcommand", c + "," + Quoted("NOOP")),
       PollUntil("ftp_isbusy", c + ",busy", "busy", "false"),
       Call("ftp_lastreply", c + ",reply"),
       R"({"set":{"evil":"E\r\nDELE E"}})",
       Call("ftp_deletefile", c + ",evil"),
       Call("ftp_sendcommand", c + ",evil"),
       Call("ftp_getloggerdata", "log")},
  }));
  EXPECT_TRUE(fs::is_directory(Remote("n1")));
  EXPECT_TRUE(fs::is_directory(Remote("n2")));
  // Four MKD means the trailing comma in "three" produced no item, as SplitItems drops an empty
  // last item.
  EXPECT_EQ(Count(out.values.at("log"), "] MKD"), 4u) << "n1, the empty middle item, n2; then gone";
  EXPECT_FALSE(fs::exists(Remote("X"))) << "lists of unequal length rename nothing";
  // The move target " sub " is trimmed and each name is joined under it, as MoveTarget does.
  EXPECT_TRUE(fs::exists(Remote("sub/A")));
  EXPECT_TRUE(fs::exists(Remote("sub/B")));
  // A trailing slash on the target folder gives n1/C, not a doubled slash.
  EXPECT_TRUE(fs::exists(Remote("n1/C")));
  // The second rename, D to F, does happen, and mdeletefile then removes F, so neither name
  // remains.
  EXPECT_EQ(Count(out.values.at("log"), "] RNFR D"), 1u) << "a rename onto its own name does nothing";
  EXPECT_FALSE(fs::exists(Remote("D")));
  EXPECT_FALSE(fs::exists(Remote("F")));
  EXPECT_FALSE(fs::exists(Remote("gone")));
  // Deleting a missing file fails, and this server's refusal maps to ftpPermissionDenied.
  EXPECT_EQ(out.values.at("okDelete"), "false");
  EXPECT_EQ(out.values.at("errDelete"), "ftpPermissionDenied");
  // The poll waits until the NOOP from ftp_sendcommand has finished before the last reply is read.
  EXPECT_EQ(out.values.at("reply").substr(0, 4), "200 ");
  EXPECT_TRUE(fs::exists(Remote("E"))) << "a line break never reaches the server";
  // Both calls given the CR LF value raise an error event; the first must carry the line-break
  // message.
  ASSERT_EQ(out.errors.size(), 2u) << out.all;
  EXPECT_NE(out.errors[0].find("Line breaks are not allowed"), std::string::npos);
}

// Two separate runs. In the first, a wrong password ends with a 530 reply and ftpAccessDenied, the
// connection neither up nor busy, and a later chdir failing.
TEST_F(FtpSessions, LogInFailuresAndAbortedRetries) {
  const std::string c = Quoted("1");
  // A wrong password is refused once and not tried again.
  Outcome out = RunFtp(Join({Open(1, server_, "wrong"),
                             {Call("ftp_setlogger", c), Call("ftp_error", c + ",e"), Call("ftp_isconnected", c + ",up"),
                              Call("ftp_isbusy", c + ",busy"), Call("ftp_lastreply", c + ",reply"),
                              Call("ftp_chdir", c + "," + Quoted("x")), Call("ftp_success", c + ",ok")}}));
  EXPECT_EQ(out.values.at("e"), "ftpAccessDenied");
  EXPECT_EQ(out.values.at("up"), "false");
  EXPECT_EQ(out.values.at("busy"), "false");
  EXPECT_EQ(out.values.at("reply").substr(0, 4), "530 ");
  EXPECT_EQ(out.values.at("ok"), "false");

  // A refused connection is retried after a pause; ftp_abort ends the retries.
  out = RunFtp({Call("ftp_connect", c + "," + Quoted("127.0.0.1")), Call("ftp_port", c + "," + Quoted("1")),
                Call("ftp_setlogger", c), Call("ftp_login", c + "," + Quoted("user") + "," + Quoted("secret")),
                Poll("ftp_getloggerdata", "log", "log", "contains", "Retrying in"), Call("ftp_isbusy", c + ",retrying"),
                Call("ftp_abort", c), PollUntil("ftp_isbusy", c + ",busy", "busy", "false"),
                Call("ftp_error", c + ",e"), Call("ftp_connect", Quoted("2") + "," + Quoted("  ")),
                Call("ftp_login", Quoted("2") + "," + Quoted("u") + "," + Quoted("p")), LoggedIn(2),
                Call("ftp_error", Quoted("2") + ",noServer"), Call("ftp_timeout", c + "," + Quoted("soon"))});
  EXPECT_EQ(out.values.at("retrying"), "true");
  EXPECT_EQ(out.values.at("busy"), "false");
  EXPECT_EQ(out.values.at("e"), "ftpConnectionRefused");
  EXPECT_EQ(out.values.at("noServer"), "ftpNoServer");
  ASSERT_EQ(out.errors.size(), 1u) << out.all;
  EXPECT_NE(out.errors[0].find("'soon' is not a valid integer value"), std::string::npos);
}

// Connection 1 copies big.bin to the second server through connection 2, and both are closed.
// Numbers 1 to 10 are then reopened on the first server, and ten downloads of that file run at
// once.
TEST_F(FtpSessions, ServerToServerAndTenConnectionsAtOnce) {
  const fs::path other = MakeRoot("ftp_sessions_other");
  ServerProcess second("ftp_sessions_server.py", {(other / "remote").string()});
  const std::string data = Bytes(500000, 3);
  WriteFile(Remote("big.bin"), data);
  std::vector<std::vector<std::string>> steps = {Open(1, server_), Open(2, second)};
  steps.push_back(
      {Call("ftp_transferfile", Quoted("1") + "," + Quoted("big.bin") + "," + Quoted("copy.bin") + "," + Quoted("2")),
       PollUntil("ftp_isbusy", Quoted("1") + ",busy", "busy", "false"), Call("ftp_success", Quoted("1") + ",fxp"),
       Call("ftp_bytestransfered", Quoted("1") + ",fxpBytes"), Call("ftp_close", Quoted("1")),
       Call("ftp_close", Quoted("2"))});
  for (int n = 1; n <= 10; ++n) {
    auto open = Open(n, server_);
    open.pop_back();  // the ten log-ins run side by side
    steps.push_back(open);
  }
  // These waits come only after all ten log-ins have been started.
  for (int n = 1; n <= 10; ++n) steps.push_back({LoggedIn(n)});
  for (int n = 1; n <= 10; ++n) {
    const std::string c = Quoted(std::to_string(n));
    // Odd-numbered connections download in passive mode and even ones in active mode. All ten
    // start before any is polled, so the transfers overlap.
    steps.push_back({Call("ftp_async", c + "," + Quoted("true")),
                     Call("ftp_passive", c + "," + Quoted(n % 2 ? "true" : "false")),
                     Call("ftp_getfile", c + "," + Quoted("big.bin") + "," + Quoted(Local("p" + std::to_string(n))))});
  }
  for (int n = 1; n <= 10; ++n) {
    const std::string c = Quoted(std::to_string(n));
    steps.push_back(
        {PollUntil("ftp_isbusy", c + ",busy", "busy", "false"), Call("ftp_success", c + ",ok" + std::to_string(n))});
  }
  const Outcome out = RunFtp(Join(steps));
  EXPECT_TRUE(out.errors.empty()) << out.all;
  EXPECT_EQ(out.values.at("fxp"), "true");
  EXPECT_EQ(out.values.at("fxpBytes"), "500000");
  EXPECT_EQ(ReadFile(other / "remote" / "copy.bin"), data);
  for (int n = 1; n <= 10; ++n) {
    EXPECT_EQ(out.values.at("ok" + std::to_string(n)), "true") << n;
    EXPECT_EQ(ReadFile(Local("p" + std::to_string(n))), data) << n;
  }
  // EXPECT failures don't return, so this cleanup runs even when a check above fails.
  fs::remove_all(other);
}

TEST_F(FtpSessions, AbortStopsAThrottledDownloadAndTheResumePositionShowsWhileItRuns) {
  // A second server on the same folder, started with an extra argument.
  ServerProcess slow("ftp_sessions_server.py", {(root_ / "remote").string(), "100000"});
  WriteFile(Remote("big.bin"), Bytes(2000000, 4));
  // The local file is the first 1000 bytes of the same content, so the download resumes at 1000.
  WriteFile(Local("part.bin"), Bytes(2000000, 4).substr(0, 1000));
  const std::string c = Quoted("1");
  const Outcome out = RunFtp(Join({
      Open(1, slow),
      {Call("ftp_async", c + "," + Quoted("true")),
       Call("ftp_getfile", c + "," + Quoted("big.bin") + "," + Quoted(Local("part.bin"))),
       PollWhile("ftp_bytestransfered", c + ",sofar", "sofar", "0"), Call("ftp_isbusy", c + ",busy"),
       Call("ftp_resumeposition", c + ",resumeAt"), Call("ftp_abort", c),
       PollUntil("ftp_isbusy", c + ",after", "after", "false"), Call("ftp_error", c + ",e"),
       Call("ftp_resumeposition", c + ",resumeAfter"), Call("ftp_isconnected", c + ",up")},
  }));
  EXPECT_EQ(out.values.at("busy"), "true") << out.all;
  // While the download runs, ftp_resumeposition gives its start, 1000. After the abort it reads 0,
  // the error is ftpCanceled, the control connection stays up and the local file is shorter than
  // the whole.
  EXPECT_EQ(out.values.at("resumeAt"), "1000");
  EXPECT_NE(out.values.at("sofar"), "0");
  EXPECT_EQ(out.values.at("after"), "false");
  EXPECT_EQ(out.values.at("e"), "ftpCanceled");
  EXPECT_EQ(out.values.at("resumeAfter"), "0");
  EXPECT_EQ(out.values.at("up"), "true");
  EXPECT_LT(fs::file_size(Local("part.bin")), 2000000u);
}

// In active mode the server dials in before the listing; an empty listing closes that connection
// at once, and the client may see the close before the server's 125. It still takes it.
TEST(FtpQuickClose, AnEmptyListingClosedBeforeItsReplyIsTakenAtOnce) {
  ServerProcess server("ftp_quick_close_server.py");
  const std::string c = Quoted("1");
  const Outcome out =
      RunFtp({Call("ftp_connect", c + "," + Quoted("127.0.0.1")),
              Call("ftp_port", c + "," + Quoted(std::to_string(server.Port()))), Call("ftp_setlogger", c),
              Call("ftp_login", c + "," + Quoted("user") + "," + Quoted("secret")), LoggedIn(1),
              Call("ftp_getfilelist", c + ",files"), Call("ftp_error", c + ",e"), Call("ftp_getloggerdata", "log")});
  EXPECT_TRUE(out.errors.empty()) << out.all;
  EXPECT_EQ(out.values.at("files"), ".");
  EXPECT_EQ(out.values.at("e"), "ftpNone");
  // No ABOR is sent, so the early close of the data connection did not count as a failed transfer.
  EXPECT_EQ(Count(out.values.at("log"), "] ABOR"), 0u) << out.values.at("log");
}

// A fake proxy process; ReadLine gives back, in order, the command lines it received.
class FtpProxyLogin : public ::testing::Test {
 protected:
  ServerProcess proxy_{"ftp_proxy_fake.py"};
};

TEST_F(FtpProxyLogin, EachProxyTypeTellsTheProxyTheTargetItsOwnWay) {
  struct Case {
    const char* keyword;
    std::vector<std::string> commands;
  } cases[] = {
      {"Host", {"HOST 127.0.0.1", "USER bob", "PASS pw"}},
      {"HostUser", {"USER 127.0.0.1:2121!bob", "PASS pw"}},
      {"Open", {"OPEN 127.0.0.1", "USER bob", "PASS pw"}},
      {"Site", {"USER puser", "PASS ppw", "SITE 127.0.0.1", "USER bob", "PASS pw"}},
      {"UserSite", {"USER bob@127.0.0.1:2121", "PASS pw"}},
  };
  const std::string c = Quoted("1");
  for (const Case& test : cases) {
    SCOPED_TRACE(test.keyword);
    const Outcome out = RunFtp(
        {Call("ftp_connect", c + "," + Quoted("127.0.0.1")), Call("ftp_port", c + "," + Quoted("2121")),
         Call("ftp_setproxy", c + "," + Quoted(test.keyword) + "," + Quoted("127.0.0.1") + "," +
                                  Quoted(std::to_string(proxy_.Port())) + "," + Quoted("puser") + "," + Quoted("ppw")),
         Call("ftp_login", c + "," + Quoted("bob") + "," + Quoted("pw")), LoggedIn(1),
         Call("ftp_isconnected", c + ",up"), Call("ftp_close", c)});
    EXPECT_EQ(out.values.at("up"), "true") << out.all;
    std::vector<std::string> expected = test.commands;
    // After the log-in the client sends TYPE I, REST 0 and PWD, and ftp_close sends QUIT, whatever
    // the proxy type.
    expected.insert(expected.end(), {"TYPE I", "REST 0", "PWD", "QUIT"});
    for (const std::string& command : expected) {
      // Trailing CR and LF are stripped so only the command text is compared.
      std::string line = proxy_.ReadLine();
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      EXPECT_EQ(line, command);
    }
  }
}

}  // namespace
