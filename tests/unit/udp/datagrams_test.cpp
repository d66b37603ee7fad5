// Datagram messaging against Python sockets on 127.0.0.1.
#include <gtest/gtest.h>

#include <QUdpSocket>

#include "net_fixture.h"

namespace {

using lf::testing::Child;
using lf::testing::FreeUdpPort;
using lf::testing::NetBridge;
using lf::testing::PumpUntil;

// Sends each argument after the port as one datagram ("@N" sends N bytes of "a@eq@xxx..."), then "done@eq@1".
const char* kSender = R"(
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
port = int(sys.argv[1])
for p in sys.argv[2:] + ["done@eq@1"]:
    data = (b"big@eq@" + b"x" * (int(p[1:]) - 7)) if p.startswith("@") else p.encode()
    s.sendto(data, ("127.0.0.1", port))
)";

// Each datagram carries name@eq@value pairs joined by &. The expectations show several rules:
// spaces and a trailing CR LF are trimmed from a value, a pair after a doubled & is never set, a
// trailing & does no harm, and a lone LF inside a value is stored as CR LF.
TEST(Datagrams, EachDatagramSetsItsVariables) {
  NetBridge net;
  const int port = FreeUdpPort();
  // The port goes in as a quoted string. An empty result from Call means the word succeeded; a
  // failing word returns its message instead, as the last test checks.
  ASSERT_EQ(net.Call("socketlistenon", "\"" + std::to_string(port) + "\""), "");
  Child sender("python3", {"-c", kSender, QString::number(port), "name@eq@ Hello World \r\n", "a@eq@1&&b@eq@2",
                           "c@eq@1&d@eq@2&", "@8193", "@8192", "line@eq@one\ntwo"});
  // The script finishes sending before the test pumps at all. "done" is sent last, so waiting for
  // it gives every earlier datagram its chance to be handled.
  ASSERT_EQ(sender.Finish(), 0) << sender.Output();
  ASSERT_TRUE(PumpUntil([&] { return net.Var("done").has_value(); }));
  EXPECT_EQ(net.Var("name"), "Hello World");
  EXPECT_EQ(net.Var("a"), "1");
  EXPECT_EQ(net.Var("b"), std::nullopt);
  EXPECT_EQ(net.Var("c"), "1");
  EXPECT_EQ(net.Var("d"), "2");
  EXPECT_EQ(net.Var("line"), "one\r\ntwo");
  // 8193 bytes are dropped whole; 8192 bytes arrive whole.
  ASSERT_TRUE(net.Var("big"));
  // An "@N" argument sends b"big@eq@" followed by N - 7 x's, so the whole datagram is N bytes and
  // the value is N - 7. For 8192 that is 8185.
  EXPECT_EQ(net.Var("big")->size(), 8192u - 7);
}

// A second socketlistenon moves the listener rather than adding one, so the datagram sent to the
// first port never sets "old". After socketlistenoff, the second port stops delivering as well.
TEST(Datagrams, ListenOffAndRebindOnAnotherPort) {
  NetBridge net;
  const int first = FreeUdpPort();
  const int second = FreeUdpPort();
  ASSERT_EQ(net.Call("socketlistenon", "\"" + std::to_string(first) + "\""), "");
  ASSERT_EQ(net.Call("socketlistenon", "\"" + std::to_string(second) + "\""), "");
  Child old("python3", {"-c", kSender, QString::number(first), "old@eq@1"});
  Child now("python3", {"-c", kSender, QString::number(second), "new@eq@1"});
  ASSERT_EQ(old.Finish(), 0);
  ASSERT_EQ(now.Finish(), 0);
  // Checking "old" only after "new" has arrived gives both datagrams the same time to land.
  ASSERT_TRUE(PumpUntil([&] { return net.Var("new").has_value(); }));
  EXPECT_EQ(net.Var("old"), std::nullopt);
  ASSERT_EQ(net.Call("socketlistenoff"), "");
  Child late("python3", {"-c", kSender, QString::number(second), "late@eq@1"});
  ASSERT_EQ(late.Finish(), 0);
  // No variable can be awaited for a datagram that should never arrive, so the test pumps for a
  // fixed while before checking that "late" stayed unset.
  lf::testing::Pump(200);
  EXPECT_EQ(net.Var("late"), std::nullopt);
}

// The receiver binds port 0 and prints the port the system chose, then prints the repr of the
// first datagram it gets. An exact match therefore shows the payload went out as one datagram,
// with its spaces and LF unchanged.
TEST(Datagrams, SendGoesOutAsOneDatagramUnchanged) {
  NetBridge net;
  Child receiver("python3", {"-c", R"(
import socket
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 0))
s.settimeout(120)
print(s.getsockname()[1], flush=True)
print(repr(s.recv(65536)), flush=True)
)"});
  // Generous deadlines: a loaded machine may take seconds to start the interpreter.
  const std::string port = receiver.ReadLine(120000);
  ASSERT_FALSE(port.empty());
  // payload is passed to socketsend unquoted, so the variable's value is sent rather than its
  // name.
  net.headless.player.Define("payload", "x@eq@10 & y@eq@20\n");
  EXPECT_EQ(net.Call("socketsend", "\"localhost\",\"" + port + "\",payload"), "");
  EXPECT_EQ(receiver.ReadLine(120000), R"(b'x@eq@10 & y@eq@20\n')");
}

// Each failing word returns its message as the result of Call. Only the start of the message is
// compared, because the text may go on after it.
TEST(Datagrams, ErrorsGoThroughTheErrorGuard) {
  NetBridge net;
  QUdpSocket taken;
  // Binding to port 0 takes a free port, and taken holds it for the whole loop. That gives both
  // listening words a port they must fail on.
  ASSERT_TRUE(taken.bind(QHostAddress::LocalHost, 0));
  const std::string busy = std::to_string(taken.localPort());
  struct Case {
    const char* word;
    std::string args;
    std::string error;  // how the message starts
  };
  const Case cases[] = {
      {"socketlistenon", "\"12x\"", "'12x' is not a valid integer value"},
      {"socketlistenon", "\"" + busy + "\"", "Cannot listen on 127.0.0.1 port " + busy},
      {"socketlistenon", "\"70000\"", "Invalid port number: 70000"},
      {"socketsend", "\"127.0.0.1\",\"1.5\",\"x\"", "'1.5' is not a valid integer value"},
      {"socketsend", "\"no-such-host.invalid\",\"9\",\"x\"", "Host not found: no-such-host.invalid"},
      {"startfileserver", "\"" + busy + "\"", "Cannot listen on 127.0.0.1 port " + busy},
  };
  for (const Case& c : cases) {
    const std::string error = net.Call(c.word, c.args);
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.word << " " << c.args << ": " << error;
  }
}

}  // namespace
