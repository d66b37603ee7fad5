// The mail commands through the headless console, against an SMTP sink and a DNS stub of the
// tests' own on 127.0.0.1 and a recording stand-in for xdg-email.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>

#include <QJsonArray>
#include <QJsonObject>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console.h"
#include "server_process.h"

namespace {

namespace fs = std::filesystem;
using lf::testing::Call;
using lf::testing::Done;
using lf::testing::JsonObject;
using lf::testing::kFileThere;
using lf::testing::ReadFile;
using lf::testing::RunConsole;
using lf::testing::ServerProcess;
using lf::testing::Set;
using lf::testing::Vars;
using lf::testing::Wait;
using lf::testing::Waited;
using lf::testing::WaitFor;
using lf::testing::WaitForFile;
using lf::testing::WithoutPoll;

// One message as the sink recorded it: the envelope sender and recipients (angle-bracketed, as the
// tests expect them), the SMTP command lines the client sent, and the DATA text.
struct Mail {
  std::string from;
  std::vector<std::string> to;
  std::string commands;  // one per line
  std::string data;
};

class MailConsole : public ::testing::Test {
 protected:
  // Appending the process id keeps runs in separate processes apart. remove_all first clears
  // whatever an earlier process with the same id left behind.
  static fs::path MakeFolder(const std::string& name) {
    const fs::path folder = fs::temp_directory_path() / (name + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
  }
  void TearDown() override {
    fs::remove_all(mails_);
    fs::remove_all(files_);
  }
  // Only the .json records are read, sorted by file name. Because the names are zero-padded
  // (mail001, mail002), mails[0] is the first message stored.
  std::vector<Mail> Mails() const {
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(mails_)) {
      if (entry.path().extension() == ".json") paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    std::vector<Mail> mails;
    for (const fs::path& path : paths) {
      const QJsonObject record = JsonObject(ReadFile(path));
      Mail mail;
      mail.from = record["from"].toString().toStdString();
      for (const QJsonValue& to : record["to"].toArray()) mail.to.push_back(to.toString().toStdString());
      // Each command is followed by "\n", so a whole command such as AUTH can be searched for in
      // the joined text.
      for (const QJsonValue& c : record["commands"].toArray()) mail.commands += c.toString().toStdString() + "\n";
      mail.data = record["data"].toString().toStdString();
      mails.push_back(mail);
    }
    return mails;
  }
  // Waits until the sink has stored its message number `n`: it does so once the client has closed
  // the connection, when the send has ended for the client too.
  std::string Stored(int n) const {
    char name[32];
    // For example, n=1 gives "mail001.json". The result is used as a step in a RunConsole list, as
    // the tests pass Stored(1) there.
    std::snprintf(name, sizeof name, "mail%03d.json", n);
    return WaitForFile((mails_ / name).string());
  }
  // The "host:port" form, naming the sink on the loopback address.
  std::string Server(const ServerProcess& sink) const { return "127.0.0.1:" + std::to_string(sink.Port()); }
  // Returns the full path so it can be joined with ";" into an attachment list.
  std::string File(const std::string& name, const std::string& content) const {
    std::ofstream(files_ / name) << content;
    return (files_ / name).string();
  }

  // Member initializers run for each test's new fixture, so every test starts with empty folders.
  fs::path mails_ = MakeFolder("mail_sink_");
  fs::path files_ = MakeFolder("mail_files_");
};

TEST_F(MailConsole, ThroughAServerRecipientsBlindCopiesAndAttachments) {
  // --auth makes the sink offer AUTH. The subject below carries CR LF plus a Bcc line, and the
  // to-list mixes ";" and "," separators with a quoted display name that contains a comma.
  ServerProcess sink("smtp_server.py", {mails_.string(), "--auth"});
  const std::string a = File("a.txt", "first file"), b = File("b.bin", "second");
  auto run = RunConsole(
      {Vars({{"server", Server(sink)},
             {"to", "Ann <ann@x.test>; bob@y.test, \"Doe, C\" <cid@z.test>"},
             {"bcc", "hidden@q.test"},
             {"files", a + ";" + b},
             {"subject", "Grüße\r\nBcc: evil@x.test"}}),
       Call("sendmail_adv", "server,\"user\",\"secret\",\"me@here.test\",to,bcc,subject,\"plain body\",files"),
       Stored(1)});
  // WithoutPoll drops the file-wait lines, leaving only the console's own replies.
  EXPECT_EQ(WithoutPoll(run.lines, kFileThere), std::vector<std::string>{Done("sendmail_adv")});
  const auto mails = Mails();
  ASSERT_EQ(mails.size(), 1u);
  const Mail& m = mails[0];
  EXPECT_EQ(m.from, "<me@here.test>");
  // The blind copy is an envelope recipient like the others, appended after the To addresses.
  EXPECT_EQ(m.to, (std::vector<std::string>{"<ann@x.test>", "<bob@y.test>", "<cid@z.test>", "<hidden@q.test>"}));
  // the sink offers AUTH but no STARTTLS: the credentials are never sent
  EXPECT_EQ(m.commands.find("AUTH"), std::string::npos) << m.commands;
  EXPECT_NE(m.data.find("To: \"Ann\" <ann@x.test>, bob@y.test, \"Doe, C\" <cid@z.test>\r\n"), std::string::npos)
      << m.data;
  // The Bcc address reaches the envelope only, never the message text.
  EXPECT_EQ(m.data.find("hidden@q.test"), std::string::npos) << m.data;
  EXPECT_EQ(m.data.find("\nBcc:"), std::string::npos) << m.data;
  // The CR LF in the subject is kept inside an encoded word, so the injected Bcc never becomes a
  // header line of its own.
  EXPECT_NE(m.data.find("Subject: =?UTF-8?B?"), std::string::npos) << m.data;
  for (const char* header : {"\r\nDate: ", "\r\nMessage-ID: <", "\r\nMIME-Version: 1.0\r\n",
                             "text/plain; charset=utf-8", "filename=\"a.txt\"", "filename=\"b.bin\"", "plain body"}) {
    EXPECT_NE(m.data.find(header), std::string::npos) << header << "\n" << m.data;
  }
}

TEST_F(MailConsole, HtmlBodiesEmptyListsAndTheNoAuthVariant) {
  // Without --auth, and the second call passes an empty user and password with the same sink.
  ServerProcess sink("smtp_server.py", {mails_.string()});
  auto run = RunConsole(
      {Vars({{"server", Server(sink)}}),
       Call("sendmail_adv_noauth", "server,\"me@here.test\",\"to@x.test\",\"\",\"s1\",\"<b>bold</b>\",\"html\""),
       Stored(1), Call("sendmail_adv", "server,\"\",\"\",\"me@here.test\",\"to@x.test\",\"\",\"s2\",\"text\",\"\""),
       Stored(2)});
  EXPECT_EQ(WithoutPoll(run.lines, kFileThere),
            (std::vector<std::string>{Done("sendmail_adv_noauth"), Done("sendmail_adv")}));
  const auto mails = Mails();
  ASSERT_EQ(mails.size(), 2u);
  for (const Mail& m : mails) EXPECT_EQ(m.to, std::vector<std::string>{"<to@x.test>"});  // an empty Bcc adds no one
  // The last argument "html" picks text/html, while the second send's "text" gives text/plain.
  // Empty attachment lists add no filename part.
  EXPECT_NE(mails[0].data.find("Content-Type: text/html; charset=utf-8"), std::string::npos) << mails[0].data;
  EXPECT_EQ(mails[0].data.find("filename="), std::string::npos);
  EXPECT_NE(mails[1].data.find("Content-Type: text/plain; charset=utf-8"), std::string::npos) << mails[1].data;
  EXPECT_EQ(mails[1].data.find("filename="), std::string::npos) << mails[1].data;
}

TEST_F(MailConsole, FailuresAreSilentAndABusyServerIgnoresTheSecondSend) {
  // The 800 ms delay keeps the first good send busy while the next one is issued. The refuser
  // rejects every session.
  ServerProcess sink("smtp_server.py", {mails_.string(), "--delay", "800"});
  const fs::path refused = MakeFolder("mail_refused_");
  ServerProcess refuser("smtp_server.py", {refused.string(), "--reject"});
  // The sends, in order, fail through a missing attachment, a refusing server, a host with a
  // space, and a recipient with CR LF. Waiting for session001.end makes the refused session finish
  // before the next call. Of the three good sends, the second arrives while the first is still
  // running and is dropped, so exactly two mails are stored.
  const std::string args = ",\"me@here.test\",\"to@x.test\",\"\",\"s\",\"b\",\"\"";
  auto run = RunConsole(
      {Vars({{"server", Server(sink)}, {"refuser", Server(refuser)}, {"missing", (files_ / "none.txt").string()}}),
       // each failure clears the busy flag, or the last two sends would be ignored
       Call("sendmail_adv_noauth", "server,\"me@here.test\",\"to@x.test\",\"\",\"s\",\"b\",missing"),
       Call("sendmail_adv_noauth", "refuser" + args), WaitForFile((refused / "session001.end").string()),
       Call("sendmail_adv_noauth", "\"bad host:25\"" + args),
       Call("sendmail_adv_noauth", "server,\"me@here.test\",\"evil\r\n@x.test\",\"\",\"s\",\"b\",\"\""),
       Call("sendmail_adv_noauth", "server" + args), Call("sendmail_adv_noauth", "server" + args), Stored(1),
       Call("sendmail_adv_noauth", "server" + args), Stored(2)});
  // This folder is not one of the fixture's, so TearDown would leave it.
  fs::remove_all(refused);
  // Failures must stay silent: no console line may report an error.
  for (const std::string& line : run.lines) EXPECT_EQ(line.find("\"error\""), std::string::npos) << line;
  EXPECT_EQ(Mails().size(), 2u);
}

TEST_F(MailConsole, DirectDeliveryThroughTheExchangers) {
  ServerProcess sink("smtp_server.py", {mails_.string()});
  // 127.0.0.1 (preference 10) takes mail; 127.0.0.2 (20) and 127.0.0.3 (100, first as text)
  // refuse connections: any other order writes "false" first.
  ServerProcess dns("dns_server.py",
                    {"example.test=20:127.0.0.2,10:127.0.0.1,100:127.0.0.3", "gone.test=nx", "nomx.test="});
  ::setenv("LUMENFORGE_DNS_SERVER", ("127.0.0.1:" + std::to_string(dns.Port())).c_str(), 1);
  ::setenv("LUMENFORGE_MX_PORT", std::to_string(sink.Port()).c_str(), 1);
  auto run =
      RunConsole({Call("sendmail", "\"me@here.test\",\"you@example.test\",\"hello\",\"the body\",r"),
                  WaitFor("r", 120000), Stored(1), Call("sendmail", "\"me@here.test\",\"you@gone.test\",\"s\",\"b\",n"),
                  Wait(800), Call("sendmail", "\"me@here.test\",\"you@here\r\nRCPT TO:<x@y>\",\"s\",\"b\",c")});
  ::unsetenv("LUMENFORGE_DNS_SERVER");
  ::unsetenv("LUMENFORGE_MX_PORT");
  // Only "c", whose recipient carries CR LF, is set before its Done line. "r" is set later, once
  // delivery has finished, and "n" (gone.test) is never set within the 800 ms wait.
  EXPECT_EQ(WithoutPoll(run.lines, kFileThere),
            (std::vector<std::string>{Done("sendmail"), Set("r", "true"), Waited("r"), Done("sendmail"), Waited(),
                                      Set("c", "false"), Done("sendmail")}));
  const auto mails = Mails();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].to, std::vector<std::string>{"<you@example.test>"});
  // Direct delivery writes the sender into both From and Sender.
  EXPECT_NE(mails[0].data.find("From: me@here.test\r\nSender: me@here.test\r\n"), std::string::npos) << mails[0].data;
}

TEST_F(MailConsole, ClientSideMailRunsXdgEmailWithEachFieldAsItsOwnArgument) {
  const fs::path bin = files_ / "bin";
  fs::create_directories(bin);
  const fs::path record = files_ / "argv.txt";
  {
    std::ofstream stub(bin / "xdg-email");
    // The stub writes each argument followed by "|" into a temporary file and then moves it into
    // place, so WaitForFile never reads a half-written record.
    stub << "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\"; done > '" << record.string() << ".tmp'\n"
         << "mv '" << record.string() << ".tmp' '" << record.string() << "'\n";
  }
  // owner_all makes the script executable.
  fs::permissions(bin / "xdg-email", fs::perms::owner_all);
  const std::string a = File("a b.txt", "x");
  // A missing PATH is saved as empty. The stub's folder is put first, so the stub is found before
  // any real xdg-email.
  const std::string path = ::getenv("PATH") ? ::getenv("PATH") : "";
  ::setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  // The body holds a newline and "$(id)", which must arrive unchanged and unexpanded. The trailing
  // ";" in files leaves a single attachment, and "-x" is refused as a recipient.
  auto run = RunConsole({Vars({{"body", "line 1\nline 2 $(id)"}, {"files", a + ";"}}),
                         Call("sendmail_clientside", "\"you@x.test\",\"Hi; there\",body,files"),
                         WaitForFile(record.string()), Call("sendmail_clientside", "\"-x\",\"s\",\"b\",\"\"")});
  ::setenv("PATH", "/nonexistent", 1);
  // With PATH pointing nowhere, the tool must report that xdg-email is missing.
  auto missing = RunConsole({Call("sendmail_clientside", "\"you@x.test\",\"s\",\"b\",\"\"")});
  ::setenv("PATH", path.c_str(), 1);
  const std::vector<std::string> lines = WithoutPoll(run.lines, kFileThere);
  // Three lines remain after the waits are removed; the first two are checked.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], Done("sendmail_clientside"));
  EXPECT_NE(lines[1].find("Not a mail address: '-x'"), std::string::npos) << lines[1];
  std::stringstream argv;
  argv << std::ifstream(record).rdbuf();
  // The order is --utf8, the subject, the body, each attachment, and the recipient last, with each
  // field as one argument.
  EXPECT_EQ(argv.str(), "--utf8|--subject|Hi; there|--body|line 1\nline 2 $(id)|--attach|" + a + "|you@x.test|");
  ASSERT_FALSE(missing.lines.empty());
  EXPECT_NE(missing.lines[0].find("Cannot start the mail program: xdg-email was not found"), std::string::npos)
      << missing.lines[0];
}

}  // namespace
