// Connectivity checks: what counts as an echo reply, the connection texts, each way of pinging,
// and the commands through the headless console (in a network namespace of their own where
// nothing must answer).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "console.h"
#include "net/connectivity/connection_state.h"
#include "net/connectivity/echo_packet.h"
#include "net/connectivity/icmp_ping.h"

namespace {

using namespace lf::net::connectivity;
using lf::testing::Call;
using lf::testing::Done;
using lf::testing::Error;
using lf::testing::Lux;
using lf::testing::RunConsole;
using lf::testing::Set;

// 0x45 is IP version 4 with a header length of five 32-bit words, so the header is 20 bytes long,
// and the other 19 bytes are zero.
std::string Ipv4Header() { return std::string("\x45") + std::string(19, '\0'); }

// Every packet is judged against id 0x1234 and sequence 7. A built request checksums to 0, since
// the sum includes its own checksum field.
TEST(EchoReply, OnlyTheReplyToOurRequestCounts) {
  const std::string request = BuildEchoRequest(IpVersion::kV4, 0x1234, 7, "h");
  EXPECT_EQ(InternetChecksum(request), 0);
  std::string reply = request;
  // Type 0 is the ICMPv4 echo reply, while the request keeps type 8. The checksum is left as built
  // for the request, and this case still counts as a reply.
  reply[0] = 0;
  // The 8-byte destination-unreachable header is followed by an IP header and our request, as a
  // router quotes it, so the request's id and sequence appear but not at the start.
  std::string unreachable = std::string("\x03\x01\0\0\0\0\0\0", 8) + Ipv4Header() + request;
  std::string v6reply = BuildEchoRequest(IpVersion::kV6, 0x1234, 7, "h");
  // 129 is the ICMPv6 echo reply type.
  v6reply[0] = static_cast<char>(129);
  struct Case {
    const char* what;
    std::string packet;
    IpVersion version;
    bool withIpHeader, anyId, expected;
  };
  // withIpHeader means the packet starts with an IP header whose length comes from its low nibble:
  // 0x4f claims 60 bytes, more than the packet holds, so it is rejected. anyId accepts any id, for
  // ping sockets that rewrite it. The sequence must still match.
  const std::vector<Case> cases = {
      {"our reply", reply, IpVersion::kV4, false, false, true},
      {"our reply behind its IP header", Ipv4Header() + reply, IpVersion::kV4, true, false, true},
      {"our own request seen on the loopback", request, IpVersion::kV4, false, false, false},
      {"a router's unreachable quoting our request", unreachable, IpVersion::kV4, false, false, false},
      {"another program's reply", BuildEchoRequest(IpVersion::kV4, 0x4321, 7, "h").replace(0, 1, 1, '\0'),
       IpVersion::kV4, false, false, false},
      {"a ping socket rewrites the id", BuildEchoRequest(IpVersion::kV4, 0x4321, 7, "h").replace(0, 1, 1, '\0'),
       IpVersion::kV4, false, true, true},
      {"an earlier sequence", BuildEchoRequest(IpVersion::kV4, 0x1234, 6, "h").replace(0, 1, 1, '\0'), IpVersion::kV4,
       false, false, false},
      {"cut short", reply.substr(0, 5), IpVersion::kV4, false, false, false},
      {"an IP header longer than the packet", std::string("\x4f") + reply, IpVersion::kV4, true, false, false},
      {"an ICMPv6 reply", v6reply, IpVersion::kV6, false, false, true},
      {"an ICMPv4 reply type on ICMPv6", reply, IpVersion::kV6, false, false, false},
  };
  // The arguments are the packet, the version, whether an IP header leads, the expected id and
  // sequence, and whether any id is accepted.
  for (const Case& c : cases)
    EXPECT_EQ(IsEchoReply(c.packet, c.version, c.withIpHeader, 0x1234, 7, c.anyId), c.expected) << c.what;
}

// A false first flag gives "Not connected" whatever the others are. Otherwise a true third flag
// gives the proxy text, then a true second flag gives Modem, and the rest is LAN.
TEST(ConnectionText, Precedence) {
  EXPECT_EQ(ConnectionText({false, true, true}), "Not connected");
  EXPECT_EQ(ConnectionText({true, true, true}), "Proxy server configured");
  EXPECT_EQ(ConnectionText({true, true, false}), "Connected through Modem");
  EXPECT_EQ(ConnectionText({true, false, false}), "Connected through LAN");
}

// PingWith gives no value when a method cannot be used here, and such methods are skipped. Any
// method that does run must see the loopback answer within 1000 ms. An empty host throws rather
// than returning false.
TEST(Ping, EachMethodReachesTheLoopback) {
  for (PingMethod method : {PingMethod::kPingSocket, PingMethod::kRawSocket, PingMethod::kPingProgram}) {
    const std::optional<bool> answered = PingWith(method, "127.0.0.1", 1000);
    if (!answered) continue;  // not open to this process (no rights, no program)
    EXPECT_TRUE(*answered) << static_cast<int>(method);
  }
  EXPECT_THROW(Ping("", 100), PingError);
}

// The console in a network namespace of its own: the loopback is up and ignores echo requests
// when `silent`, or stays down (no connection at all).
std::vector<std::string> RunIsolated(const std::string& setup, const std::vector<std::string>& input) {
  // unshare gives the shell a network namespace of its own. The && means the console starts only
  // if the setup succeeds. exec "$0" "$@" runs the words that follow the sh -c script, in place of
  // the shell. Only the output lines are returned.
  return RunConsole(input, {.launcher = "unshare --net sh -c '" + setup + " && exec \"$0\" \"$@\"'"}).lines;
}

// The loopback starts down in a new namespace, so it is brought up, and the kernel is then told to
// ignore echo requests so that nothing answers.
const char* kSilentLoopback = "ip link set lo up && echo 1 > /proc/sys/net/ipv4/icmp_echo_ignore_all";

// Each case is a name, the console input and the lines expected back. An invalid time-out still
// ends with Done after the error line.
TEST(ConnectivityConsole, PingAnswersAndErrors) {
  lf::testing::RunConsoleCases({
      {"the local machine answers",
       {Call("checkconnection_ping", R"("127.0.0.1","500",p)")},
       {Set("p", "true"), Done("checkconnection_ping")}},
      {"a time-out that is not a number",
       {Call("checkconnection_ping", R"("127.0.0.1","1/2",p)")},
       {Error("checkconnection_ping", R"("127.0.0.1","1/2",p)", Lux("'1/2' is not a valid integer value")),
        Done("checkconnection_ping")}},
  });
}

TEST(ConnectivityConsole, AHostThatDoesNotAnswerGivesFalseAfterTheTimeOut) {
  LF_HEADLESS_ONLY("the console runs in a network namespace of its own, which a kept projector is not in");
  // The time covers the whole console run, start-up included. At least 480 ms shows the ping
  // waited out the 500 ms time-out, and under 3000 ms leaves room for start-up.
  const auto start = std::chrono::steady_clock::now();
  const auto lines = RunIsolated(kSilentLoopback, {Call("checkconnection_ping", R"("127.0.0.1","500",p)")});
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  // When unshare cannot run, for example without the rights to make a namespace, its own error is
  // the only line, and the test is skipped rather than failed.
  if (lines.size() == 1 && lines[0].find("unshare") != std::string::npos) GTEST_SKIP() << lines[0];
  EXPECT_EQ(lines, (std::vector<std::string>{Set("p", "false"), Done("checkconnection_ping")}));
  EXPECT_GE(ms, 480);
  EXPECT_LT(ms, 3000);
}

TEST(ConnectivityConsole, NoNetworkAtAll) {
  LF_HEADLESS_ONLY("the console runs in a network namespace of its own, which a kept projector is not in");
  // The setup "true" leaves the loopback down, so there is no working interface. Both checks
  // report no connection, and a .invalid name fails to resolve.
  const auto lines = RunIsolated("true", {Call("checkconnection", "c"), Call("checkconnection_adv", "a"),
                                          Call("checkconnection_ping", R"("nohost.invalid","500",p)")});
  if (lines.size() == 1 && lines[0].find("unshare") != std::string::npos) GTEST_SKIP() << lines[0];
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                Set("c", "false"), Done("checkconnection"), Set("a", "Not connected"), Done("checkconnection_adv"),
                Error("checkconnection_ping", R"("nohost.invalid","500",p)", Lux("Host not found: 'nohost.invalid'")),
                Done("checkconnection_ping")}));
}

// The proxy text only appears when connected, because "Not connected" takes precedence, so an
// offline machine is skipped. The console inherits http_proxy from this process. Removing it
// afterwards keeps it out of later tests.
TEST(ConnectivityConsole, AnEnvironmentProxyIsReportedWhenConnected) {
  const auto plain = RunConsole({Call("checkconnection_adv", "a")});
  if (plain.lines.empty() || plain.lines[0] == Set("a", "Not connected")) GTEST_SKIP() << "this machine is offline";
  ::setenv("http_proxy", "http://127.0.0.1:3128", 1);
  const auto proxied = RunConsole({Call("checkconnection_adv", "a")});
  ::unsetenv("http_proxy");
  EXPECT_EQ(proxied.lines,
            (std::vector<std::string>{Set("a", "Proxy server configured"), Done("checkconnection_adv")}));
}

}  // namespace
