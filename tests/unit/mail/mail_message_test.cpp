// Mail building blocks: recipient lists, header lines, attachment lists, the SMTP address, DNS
// answers, the order of exchangers and the retry plan of direct delivery.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "net/mail/direct_delivery.h"
#include "net/mail/mail_family.h"
#include "net/mail/mail_message.h"
#include "net/mail/mx_lookup.h"

namespace {

using namespace lf::net::mail;

// Keeps only the address of each parsed mailbox, dropping display names.
std::vector<std::string> Addresses(const std::string& list) {
  std::vector<std::string> out;
  for (const Mailbox& box : ParseAddressList(list)) out.push_back(box.address);
  return out;
}

TEST(AddressList, SeparatorsDisplayNamesAndRefusals) {
  struct Case {
    const char* list;
    std::vector<std::string> addresses;
  };
  // ";" and "," both separate entries, a comma inside a quoted name does not, empty entries are
  // skipped, and an empty list gives no addresses.
  const std::vector<Case> cases = {
      {"a@x; b@y, c@z", {"a@x", "b@y", "c@z"}},
      {"Ann Smith <a@x>;\"Doe, C\" <c@z>", {"a@x", "c@z"}},
      {" ; a@x ,, ", {"a@x"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Addresses(c.list), c.addresses) << c.list;
  // CR LF, empty angle brackets, a space in the local part and a trailing newline each throw.
  for (const char* bad : {"a@x\r\nRCPT TO:<evil@y>", "Ann <>", "two words@x", "a@x\n"}) {
    EXPECT_THROW(ParseAddressList(bad), MailError) << bad;
  }
  const auto boxes = ParseAddressList("\"Doe, C\" <c@z>; Jürgen <j@x>");
  EXPECT_EQ(FormatMailbox(boxes[0]), "\"Doe, C\" <c@z>");
  // An ASCII name with a comma stays quoted, while a non-ASCII name becomes a UTF-8 encoded word.
  EXPECT_EQ(FormatMailbox(boxes[1]), "=?UTF-8?B?SsO8cmdlbg==?= <j@x>");
}

TEST(Headers, SubjectsAreEncodedAndBlindCopiesNeverAppear) {
  EXPECT_EQ(EncodeHeaderText("Plain subject"), "Plain subject");
  // A CR LF forces encoding, even though the text is ASCII.
  EXPECT_EQ(EncodeHeaderText("Hi\r\nBcc: evil@x"), "=?UTF-8?B?SGkNCkJjYzogZXZpbEB4?=");
  std::string mixed;
  for (int i = 0; i < 30; ++i) mixed += "\xc3\xa9";  // 60 bytes of "é"
  const std::string encoded = EncodeHeaderText(mixed);
  size_t words = 0;
  // Folds are "\r\n " (three bytes), so the next word starts at end+3. On the last word end equals
  // size(), which pushes start past the end and stops the loop.
  for (size_t start = 0; start < encoded.size(); ++words) {
    size_t end = encoded.find("\r\n ", start);
    if (end == std::string::npos) end = encoded.size();
    EXPECT_LE(end - start, 75u);
    start = end + 3;
  }
  EXPECT_EQ(words, 2u);                   // 44 bytes (22 characters, none split), then 16
  EXPECT_EQ(encoded.find("\r\n "), 72u);  // "=?UTF-8?B?" + 60 digits for 44 bytes + "?="

  MailMessage message;
  message.from = "me@here.test";
  message.to = ParseAddressList("Ann <a@x>");
  message.subject = "s";
  const auto lines = HeaderLines(message, 0, "id1");
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  // The Message-ID takes the domain part of `from`.
  EXPECT_NE(all.find("Message-ID: <id1@here.test>\n"), std::string::npos) << all;
  EXPECT_NE(all.find("To: \"Ann\" <a@x>\n"), std::string::npos) << all;
  EXPECT_NE(all.find("MIME-Version: 1.0\n"), std::string::npos) << all;
  EXPECT_NE(all.find("Date: "), std::string::npos) << all;
  EXPECT_EQ(all.find("Bcc"), std::string::npos) << all;
  message.from = "me@here\r\nBcc: x@y";
  // A CR LF in the sender throws instead of producing a header line.
  EXPECT_THROW(HeaderLines(message, 0, "id"), MailError);
}

TEST(Attachments, EmptyItemsBetweenSeparatorsCountTheLastOneIsDropped) {
  EXPECT_EQ(SplitAttachments(""), std::vector<std::string>{});
  EXPECT_EQ(SplitAttachments("a;b"), (std::vector<std::string>{"a", "b"}));
  // Empty items between separators are kept; only the item after the final ";" is dropped. So ";"
  // yields one empty item.
  EXPECT_EQ(SplitAttachments("a;;b;"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(SplitAttachments(";"), std::vector<std::string>{""});
}

TEST(ClientSide, EachFieldIsItsOwnArgumentAndRecipientsCannotAddFields) {
  // "-s $(id)" travels as a single argument, so it cannot act as an option or be expanded.
  EXPECT_EQ(XdgEmailArguments("a@x", "-s $(id)", "b;c", {"/tmp/f 1"}),
            (std::vector<std::string>{"xdg-email", "--utf8", "--subject", "-s $(id)", "--body", "b;c", "--attach",
                                      "/tmp/f 1", "a@x"}));
  // Query parts such as ?bcc= or &cc=, a leading dash and a newline all throw.
  for (const char* bad : {"a@x?bcc=e@y", "a@x&cc=e@y", "--help", "a@x\n"}) {
    EXPECT_THROW(XdgEmailArguments(bad, "", "", {}), MailError) << bad;
  }
}

TEST(SmtpServer, HostAndPortOnly) {
  // A bare host gets port 25, and brackets around IPv6 stay. Port 0, ports above 65535, trailing
  // characters, a user part, a path and an empty string give nullopt.
  const std::map<std::string, std::optional<std::string>> cases = {
      {"mail.example.test", "smtp://mail.example.test:25/me"},
      {"127.0.0.1:2525", "smtp://127.0.0.1:2525/me"},
      {"[::1]:2525", "smtp://[::1]:2525/me"},
      {"host:0", std::nullopt},
      {"host:99999", std::nullopt},
      {"host:25x", std::nullopt},
      {"user@host", std::nullopt},
      {"host/path", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [server, url] : cases) EXPECT_EQ(SmtpUrl(server, "me"), url) << server;
}

std::string MxAnswerPacket(uint16_t id, int rcode, const std::vector<std::pair<int, std::string>>& records) {
  // Starting from the real query keeps the id and question as ParseMxResponse expects. The header
  // bytes are then overwritten with `rcode` and the record count.
  std::string p = BuildMxQuery(id, "example.test");
  p[2] = static_cast<char>(0x81);
  p[3] = static_cast<char>(0x80 | rcode);
  p[7] = static_cast<char>(records.size());
  for (const auto& [pref, host] : records) {
    // The preference goes high byte first.
    std::string rdata = {static_cast<char>(pref >> 8), static_cast<char>(pref & 0xff)};
    if (host == "@") {
      rdata += "\xc0\x0c";  // a pointer to the question's name
    } else {
      // Each dot-separated label is written with its length first, so "z.mx" becomes
      // 1,'z',2,'m','x',0. Empty labels are skipped, so the host "" gives only the closing zero,
      // which the null-MX case uses.
      for (size_t start = 0; start <= host.size();) {
        size_t dot = host.find('.', start);
        if (dot == std::string::npos) dot = host.size();
        if (dot > start) rdata += static_cast<char>(dot - start) + host.substr(start, dot - start);
        start = dot + 1;
      }
      rdata += '\0';
    }
    // The same fixed bytes come before every record.
    p += std::string("\xc0\x0c\x00\x0f\x00\x01\x00\x00\x00\x3c", 10);
    // The rdata length, high byte then low byte.
    p += static_cast<char>(rdata.size() >> 8);
    p += static_cast<char>(rdata.size() & 0xff);
    p += rdata;
  }
  return p;
}

TEST(MxLookup, AnswersAndTheirOrder) {
  auto found = ParseMxResponse(MxAnswerPacket(7, 0, {{20, "b.mx"}, {10, "z.mx"}, {20, "A.mx"}, {5, "@"}}), 7);
  ASSERT_TRUE(found);
  ASSERT_EQ(found->outcome, MxOutcome::kFound);
  SortExchangers(found->records);
  std::vector<std::string> hosts;
  for (const auto& r : found->records) hosts.push_back(r.host);
  // Ordering is by preference, and "@" resolves to the question's name. The two hosts with
  // preference 20 end up reordered by name, with A.mx ahead of b.mx even though b.mx came first in
  // the packet.
  EXPECT_EQ(hosts, (std::vector<std::string>{"example.test", "z.mx", "A.mx", "b.mx"}));
  std::vector<MxRecord> numeric = {{100, "a"}, {20, "b"}, {3, "c"}};  // numbers, not text
  SortExchangers(numeric);
  EXPECT_EQ(numeric[0].host, "c");
  EXPECT_EQ(numeric[2].host, "a");

  EXPECT_EQ(ParseMxResponse(MxAnswerPacket(7, 0, {}), 7)->outcome, MxOutcome::kNoRecords);
  EXPECT_EQ(ParseMxResponse(MxAnswerPacket(7, 3, {}), 7)->outcome, MxOutcome::kNoDomain);
  // A single record with preference 0 and an empty host counts as no domain.
  EXPECT_EQ(ParseMxResponse(MxAnswerPacket(7, 0, {{0, ""}}), 7)->outcome, MxOutcome::kNoDomain);  // null MX
  EXPECT_EQ(ParseMxResponse(MxAnswerPacket(7, 2, {}), 7)->outcome, MxOutcome::kFailed);
  // A different id yields an empty result rather than an outcome.
  EXPECT_FALSE(ParseMxResponse(MxAnswerPacket(8, 0, {}), 7));  // another query's answer
  const std::string whole = MxAnswerPacket(7, 0, {{10, "z.mx"}});
  // Cutting off three bytes makes the packet unreadable, which is reported as kFailed.
  EXPECT_EQ(ParseMxResponse(whole.substr(0, whole.size() - 3), 7)->outcome, MxOutcome::kFailed);
  std::string loop = MxAnswerPacket(7, 0, {{10, "@"}});
  loop[loop.size() - 1] = 0x32;  // the pointer points at itself
  loop[loop.size() - 2] = static_cast<char>(0xc0);
  loop = loop.substr(0, loop.size());
  EXPECT_NO_THROW(ParseMxResponse(loop, 7));
  // An empty label and a 64-byte label both make the query empty.
  EXPECT_EQ(BuildMxQuery(1, "a..b"), "");
  EXPECT_EQ(BuildMxQuery(1, std::string(64, 'a') + ".test"), "");
  // The domain is the part after "@", or the whole text when there is no "@".
  EXPECT_EQ(DomainOf("you@example.test"), "example.test");
  EXPECT_EQ(DomainOf("example.test"), "example.test");
}

TEST(DirectDelivery, AttemptsPausesAndReports) {
  struct Run {
    std::vector<std::string> log;
    std::vector<std::function<void()>> pending;
  };
  // attempt succeeds only on its succeedOn-th call, so 0 never succeeds. after queues the
  // continuation instead of starting a timer, and the loop below runs the queued steps in FIFO
  // order.
  auto plan = [](const std::vector<std::string>& exchangers, int succeedOn, Run& run) {
    int attempts = 0;
    DirectDelivery::Hooks hooks;
    hooks.attempt = [&run, &attempts, succeedOn](const std::string& host, std::function<void(bool)> done) {
      run.log.push_back("try " + host);
      done(++attempts == succeedOn);
    };
    hooks.after = [&run](int ms, std::function<void()> then) {
      run.log.push_back("pause " + std::to_string(ms));
      run.pending.push_back(std::move(then));
    };
    hooks.report = [&run](bool ok) { run.log.push_back(ok ? "true" : "false"); };
    hooks.finished = [&run] { run.log.push_back("end"); };
    DirectDelivery delivery(exchangers, RetryPolicy{2, 4000}, std::move(hooks));
    delivery.Start();
    while (!run.pending.empty()) {  // the event loop, in order
      auto next = std::move(run.pending.front());
      run.pending.erase(run.pending.begin());
      next();
    }
  };
  Run failing;
  // With RetryPolicy{2, 4000}, each exchanger is tried twice. Every result is reported, and a 4000
  // ms pause follows every attempt except the last.
  plan({"a", "b"}, 0, failing);
  EXPECT_EQ(failing.log, (std::vector<std::string>{"try a", "false", "pause 4000", "try a", "false", "pause 4000",
                                                   "try b", "false", "pause 4000", "try b", "false", "end"}));
  Run third;
  // The third attempt is b's first, and success ends the plan at once with no further pause.
  plan({"a", "b"}, 3, third);
  EXPECT_EQ(third.log, (std::vector<std::string>{"try a", "false", "pause 4000", "try a", "false", "pause 4000",
                                                 "try b", "true", "end"}));
  Run none;
  // With no exchangers, nothing is tried or reported, and only finished runs.
  plan({}, 1, none);
  EXPECT_EQ(none.log, std::vector<std::string>{"end"});
}

}  // namespace
