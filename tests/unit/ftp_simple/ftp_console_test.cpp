// The simple FTP commands through the headless console, against pyftpdlib on 127.0.0.1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console.h"
#include "net/ftp/ftp_client.h"
#include "net/ftp/ftp_reply.h"
#include "server_process.h"

namespace {

using lf::testing::Call;
using lf::testing::ConsoleRun;
using lf::testing::Done;
using lf::testing::Message;
using lf::testing::Quoted;
using lf::testing::RunConsole;
using lf::testing::ServerProcess;
using lf::testing::Set;

// Feed returns false until a line carries the opening code followed by a space, so an indented
// line and a second "230-" line both continue the reply, and Take then yields the code with all
// four lines. Once that reply is taken, a line without a reply code throws FtpError, as does a
// line one byte longer than kMaxReplyLine. SplitListing keeps an empty line between CRLFs but adds
// no entry after the last one. ParseEndpoint defaults the port to 21 and takes the brackets off an
// IPv6 host.
TEST(FtpReplies, MultiLineRepliesAndBounds) {
  lf::net::ftp::ReplyParser parser;
  EXPECT_FALSE(parser.Feed("230-Welcome"));
  EXPECT_FALSE(parser.Feed(" 230 indented text does not end it"));
  EXPECT_FALSE(parser.Feed("230-nor does a dash"));
  EXPECT_TRUE(parser.Feed("230 Done"));
  const auto reply = parser.Take();
  EXPECT_EQ(reply.code, 230);
  EXPECT_EQ(reply.lines.size(), 4u);
  EXPECT_THROW(parser.Feed("hello"), lf::net::ftp::FtpError);
  EXPECT_THROW(parser.Feed(std::string(lf::net::ftp::kMaxReplyLine + 1, '2')), lf::net::ftp::FtpError);
  EXPECT_EQ(lf::net::ftp::SplitListing("a\r\n\r\nb\r\n"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(lf::net::ftp::ParseEndpoint("host:2121").port, 2121);
  EXPECT_EQ(lf::net::ftp::ParseEndpoint("host").port, 21);
  EXPECT_EQ(lf::net::ftp::ParseEndpoint("[::1]:99").host, "::1");
}

// Each test gets its own served folder with sub/, a three-byte a.txt and a 3000-byte f3000.bin,
// and a server process on it.
class FtpConsole : public ::testing::Test {
 protected:
  // The process id keeps parallel test processes apart, and remove_all first clears what an
  // earlier process with the same id may have left.
  static std::filesystem::path MakeRoot() {
    auto root = std::filesystem::temp_directory_path() / ("ftp_console_" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "sub");
    std::ofstream(root / "a.txt") << "hi\n";
    std::ofstream(root / "f3000.bin", std::ios::binary) << std::string(3000, 'x');
    return root;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  // The address, user, password and folder arguments that every one-shot command takes first. The
  // port is read from the running server.
  std::string Session(const std::string& password = "secret", const std::string& folder = "") const {
    return Quoted("127.0.0.1:" + std::to_string(server_.Port())) + "," + Quoted("user") + "," + Quoted(password) + "," +
           Quoted(folder);
  }
  // The local folder sits inside the served root, so a test that uses it has to create it first.
  std::string Local(const std::string& name) const { return (root_ / "local" / name).string(); }

  // root_ is declared before server_ and is therefore built first, so the folder exists when the
  // server starts on it.
  std::filesystem::path root_ = MakeRoot();
  ServerProcess server_{"ftp_server.py", {root_.string()}};
};

// The first download writes its byte count to s and then "Done.", and the two writes must be
// adjacent. The second uses an upper-case scheme and a wrong password, and u must receive the
// server's own 530 reply text.
TEST_F(FtpConsole, FtpGetCountsBytesThenSaysDoneAndFailuresWriteTheServersReplyAndNoFile) {
  std::filesystem::create_directories(root_ / "local");
  const std::string address = "ftp://127.0.0.1:" + std::to_string(server_.Port());
  ConsoleRun run =
      RunConsole({Call("ftpget", Quoted(address + "/f3000.bin") + "," + Quoted(Local("g.bin")) + "," + Quoted("user") +
                                     "," + Quoted("secret") + ",s"),
                  R"({"wait":{"ms":5000,"name":"s","value":"Done."}})",
                  Call("ftpget", Quoted("FTP://127.0.0.1:" + std::to_string(server_.Port()) + "/a.txt") + "," +
                                     Quoted(Local("w.bin")) + "," + Quoted("user") + "," + Quoted("wrong") + ",u"),
                  R"({"wait":{"ms":8000,"name":"u"}})", R"({"wait":{"ms":1000}})"});
  std::string all;
  for (const std::string& line : run.lines) all += line + "\n";
  EXPECT_NE(all.find(Set("s", "3000") + "\n" + Set("s", "Done.")), std::string::npos) << all;
  EXPECT_EQ(std::filesystem::file_size(Local("g.bin")), 3000u);
  EXPECT_NE(all.find(Set("u", "530 Authentication failed.")), std::string::npos) << all;
  EXPECT_FALSE(std::filesystem::exists(Local("w.bin")));
  // g.bin is the only entry, so the failed download left neither its target nor any temporary
  // file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_ / "local"), {}), 1);
}

// Every command logs in with the wrong password, so each one fails at its first step and must
// still show its own message before its done line.
TEST_F(FtpConsole, EachOneShotShowsItsOwnMessageWhenAStepFails) {
  const std::string bad = Session("wrong");
  struct Case {
    std::string word, args, message;
  } cases[] = {
      {"sendftpfile", bad + "," + Quoted("/etc/hostname") + "," + Quoted("x"), "Sendfile failed, or folder Exists."},
      {"makeftpfolder", bad + "," + Quoted("n"), "Makefolder failed, or folder Exists."},
      {"ftpmakedir", bad + "," + Quoted("n"), "Makedir failed."},
      {"ftpdeletefile", bad + "," + Quoted("a.txt"), "Delete File failed."},
      {"ftpremovedir", bad + "," + Quoted("sub"), "Removedir failed."},
      {"ftprenamefile", bad + "," + Quoted("a.txt") + "," + Quoted("b.txt"), "Rename failed."},
      {"ftpfilesize", bad + "," + Quoted("a.txt") + ",z", "Get Size failed."},
      {"ftpgetfilelist", bad + "," + Quoted("") + "," + Quoted("true") + ",z", "Get Filelist failed."},
  };
  std::vector<std::string> input, expected;
  for (const Case& c : cases) {
    input.push_back(Call(c.word, c.args));
    expected.push_back(Message(c.message));
    // The two commands with a result variable also write a failure value, 0 for the size and an
    // empty list, between the message and the done line.
    if (c.word == "ftpfilesize") expected.push_back(Set("z", "0"));
    if (c.word == "ftpgetfilelist") expected.push_back(Set("z", ""));
    expected.push_back(Done(c.word));
  }
  EXPECT_EQ(RunConsole(input).lines, expected);
  // No command got past the login, so a.txt is still there.
  EXPECT_TRUE(std::filesystem::exists(root_ / "a.txt"));
}

// The same sequence runs twice, first in active mode and then in passive mode, and both passes
// must give identical lines.
TEST_F(FtpConsole, OneShotsActiveAndPassive) {
  for (const char* mode : {"ftpunsetpassive", "ftpsetpassive"}) {
    SCOPED_TRACE(mode);
    // This pass starts from the state the first pass started with: new/ gone and a.txt back, after
    // the earlier pass renamed and deleted it.
    std::filesystem::remove_all(root_ / "new");
    std::filesystem::remove(root_ / "up.txt");
    std::ofstream(root_ / "a.txt") << "hi\n";
    const std::string s = Session();
    ConsoleRun run = RunConsole(
        {Call(mode, ""), Call("makeftpfolder", s + "," + Quoted("new")), Call("makeftpfolder", s + "," + Quoted("new")),
         Call("sendftpfile",
              Session("secret", "new") + "," + Quoted((root_ / "f3000.bin").string()) + "," + Quoted("up.bin")),
         Call("ftpfilesize", Session("secret", "new") + "," + Quoted("up.bin") + ",z"),
         Call("ftpfilesize", s + "," + Quoted("nothere") + ",z"),
         Call("ftpgetfilelist", s + "," + Quoted("a.txt") + "," + Quoted("false") + ",l"),
         Call("ftpgetfilelist", s + "," + Quoted("") + "," + Quoted("TRUE") + ",l"),
         Call("ftprenamefile", s + "," + Quoted("a.txt") + "," + Quoted("b.txt")),
         Call("ftpdeletefile", s + "," + Quoted("b.txt")),
         Call("ftpdeletefile", Session("secret", "new") + "," + Quoted("up.bin")),
         Call("ftpremovedir", s + "," + Quoted("new")), Call("ftpmakedir", s + "," + Quoted("sub"))});
    // A second makeftpfolder of an existing folder and an ftpmakedir of the existing sub each show
    // their message. A missing file's size is -1, which differs from the 0 written when the login
    // fails. The upload into new/ reports the full 3000 bytes.
    EXPECT_EQ(run.lines,
              (std::vector<std::string>{
                  Done(mode), Done("makeftpfolder"), Message("Makefolder failed, or folder Exists."),
                  Done("makeftpfolder"), Done("sendftpfile"), Set("z", "3000"), Done("ftpfilesize"), Set("z", "-1"),
                  Done("ftpfilesize"), Set("l", "a.txt"), Done("ftpgetfilelist"), Set("l", ""), Done("ftpgetfilelist"),
                  Done("ftprenamefile"), Done("ftpdeletefile"), Done("ftpdeletefile"), Done("ftpremovedir"),
                  Message("Makedir failed."), Done("ftpmakedir")}));
    EXPECT_FALSE(std::filesystem::exists(root_ / "a.txt"));
    EXPECT_FALSE(std::filesystem::exists(root_ / "b.txt"));
    EXPECT_FALSE(std::filesystem::exists(root_ / "new"));
  }
}

// The variable n holds a name followed by CR LF and a DELE command. The command must refuse that
// name instead of sending it, so a.txt survives.
TEST_F(FtpConsole, LineBreaksInANameAreRefusedNotSentAsACommand) {
  ConsoleRun run = RunConsole({R"({"set":{"n":"x\r\nDELE a.txt"}})", Call("ftpdeletefile", Session() + ",n")});
  EXPECT_EQ(run.lines, (std::vector<std::string>{Message("Delete File failed."), Done("ftpdeletefile")}));
  EXPECT_TRUE(std::filesystem::exists(root_ / "a.txt"));
}

}  // namespace
