// The embedded HTTP server in this process, answered to curl and Python's http.client over
// 127.0.0.1.
#include <gtest/gtest.h>

#include "net/httpserver/http_server.h"
#include "net_fixture.h"

namespace {

using lf::player::PlayerEvent;
using lf::testing::Child;
using lf::testing::NetBridge;

// Each test gets its own bridge and starts the server through the starthttp command on a free
// port; an empty string back means it is listening.
class HttpServer : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = lf::testing::FreeTcpPort();
    ASSERT_EQ(net_.Call("starthttp", "\"" + std::to_string(port_) + "\""), "");
  }
  QString Url(const std::string& query) {
    return QString::fromStdString("http://127.0.0.1:" + std::to_string(port_) + query);
  }
  // curl's whole answer (-i: status line and headers too).
  std::string Curl(const QStringList& args) {
    // Progress output is silenced, and the status line and headers are kept so answers compare
    // byte for byte; the time limit stops a hung server from hanging the test, and exit code 0 is
    // expected.
    Child curl("curl", QStringList{"-s", "-i", "--max-time", "10"} + args);
    EXPECT_EQ(curl.Finish(), 0);
    return curl.Output();
  }

  NetBridge net_;
  int port_ = 0;
};

// Builds the exact 200 answer FormatResponse gives for a body; for example, Ok("OK\r\n") carries
// Content-Length: 4.
std::string Ok(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// The path before the query is ignored, + and %20 decode to spaces, SET does nothing because
// keywords are case-sensitive, and an unset variable reads as an empty body.
TEST_F(HttpServer, CurlReadsAndSetsVariables) {
  net_.headless.player.Define("title", "Space Game");
  EXPECT_EQ(Curl({Url("/?get&title")}), Ok("Space Game\r\n"));
  EXPECT_EQ(Curl({Url("/x/y?set&a&hello%20world")}), Ok("OK\r\n"));
  EXPECT_EQ(net_.Var("a"), "hello world");
  EXPECT_EQ(Curl({Url("/?set&b&x+y")}), Ok("OK\r\n"));
  EXPECT_EQ(net_.Var("b"), "x y");
  EXPECT_EQ(Curl({Url("/?SET&c&1")}), Ok(""));
  EXPECT_EQ(net_.Var("c"), std::nullopt);
  EXPECT_EQ(Curl({Url("/?get&nothing")}), Ok(""));
  // The form body's pieces come before the query's, so set&d&posted runs and the extra ignored
  // piece does not stop it.
  EXPECT_EQ(Curl({"--data", "set&d&posted", Url("/?ignored")}), Ok("OK\r\n"));
  EXPECT_EQ(net_.Var("d"), "posted");
  const std::string failed = Curl({Url("/?get")});
  EXPECT_EQ(failed.substr(0, 35), "HTTP/1.1 500 Internal Server Error\r");
  // A foreign Origin and a renamed Host are both answered 403 before the operation runs, so e is
  // never set.
  EXPECT_EQ(Curl({"-H", "Origin: https://evil.example", Url("/?set&e&1")}).substr(0, 24), "HTTP/1.1 403 Forbidden\r\n");
  EXPECT_EQ(Curl({"-H", "Host: rebound.example", Url("/?set&e&1")}).substr(0, 24), "HTTP/1.1 403 Forbidden\r\n");
  EXPECT_EQ(net_.Var("e"), std::nullopt);
}

TEST_F(HttpServer, GotoOperationsMoveTheMovie) {
  net_.headless.player.ClearEvents();
  // Only the leading digits of 7x reach the player, recorded as frame 7.
  EXPECT_EQ(Curl({Url("/?gotoframe&7x")}), Ok("Gone!\r\n"));
  EXPECT_EQ(Curl({Url("/?gotolabel&intro")}), Ok("Gone!\r\n"));
  const auto& events = net_.headless.player.Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, PlayerEvent::Kind::kGotoFrame);
  EXPECT_EQ(events[0].number, 7);
  EXPECT_EQ(events[1].kind, PlayerEvent::Kind::kGotoLabel);
  EXPECT_EQ(events[1].name, "/");
  EXPECT_EQ(events[1].value, "intro");
}

// Python's http.client sends a request and prints the status and body it read.
const char* kClient = R"(
import http.client, sys
c = http.client.HTTPConnection("127.0.0.1", int(sys.argv[1]), timeout=15)
c.request(sys.argv[2], sys.argv[3])
print("sent", flush=True)
r = c.getresponse()
print(r.status, repr(r.read().decode()), flush=True)
)";

TEST_F(HttpServer, GotoLabelReturnWaitsForTheMovieToResume) {
  // A text set before the requests is replaced before the resume, so it never shows in an answer.
  net_.Call("sethttpresponse", "\"old\"");
  Child first("python3", {"-c", kClient, QString::number(port_), "GET", "/?gotolabel_ret&ask&42"});
  Child second("python3", {"-c", kClient, QString::number(port_), "GET", "/?gotolabel_ret&ask&43"});
  // Waiting for sent makes sure both requests are written before the server's count is checked.
  ASSERT_EQ(first.ReadLine(), "sent");
  ASSERT_EQ(second.ReadLine(), "sent");
  auto& server = net_.headless.wiring.Families().HttpServer().HttpServer();
  // Both connections are held open without an answer until the movie resumes.
  ASSERT_TRUE(lf::testing::PumpUntil([&] { return server.Waiting() == 2; }));
  const auto params = net_.Var("httpparams");
  // Either request may be handled second, and httpparams keeps the argument of whichever came
  // later.
  EXPECT_TRUE(params == "42" || params == "43");  // the later request's argument
  EXPECT_FALSE(server.Resumed());
  // The movie's label frames answer: response text, then resume; a text set after that is too late.
  net_.Call("sethttpresponse", "\"the answer\"");
  net_.Call("httpresume");
  net_.Call("sethttpresponse", "\"too late\"");
  ASSERT_EQ(first.Finish(), 0);
  ASSERT_EQ(second.Finish(), 0);
  // Every waiting client gets the text current at httpresume, with CRLF appended; the text set
  // afterwards reaches neither.
  EXPECT_EQ(first.Output(), "200 'the answer\\r\\n'\n");
  EXPECT_EQ(second.Output(), "200 'the answer\\r\\n'\n");
  EXPECT_TRUE(server.Resumed());
  bool played = false, label = false;
  // The held requests must also have jumped to the label and started playback.
  for (const auto& e : net_.headless.player.Events()) {
    played |= e.kind == PlayerEvent::Kind::kPlay;
    label |= e.kind == PlayerEvent::Kind::kGotoLabel && e.value == "ask";
  }
  EXPECT_TRUE(played && label);
  // A request without its argument answers the response text at once, with the error.
  Child missing("python3", {"-c", kClient, QString::number(port_), "GET", "/?gotolabel_ret&ask"});
  ASSERT_EQ(missing.Finish(), 0);
  EXPECT_EQ(missing.Output(), "sent\n500 'too late\\r\\ngotolabel_ret needs 2 parameter(s)\\r\\n'\n");
}

// A client killed while held must leave the waiting count; a later resume then finds nobody to
// answer, and the server still serves the next request.
TEST_F(HttpServer, AClientThatLeavesWhileWaitingChangesNothing) {
  {
    Child leaving("python3", {"-c", kClient, QString::number(port_), "GET", "/?gotolabel_ret&ask&1"});
    ASSERT_EQ(leaving.ReadLine(), "sent");
  }  // killed
  auto& server = net_.headless.wiring.Families().HttpServer().HttpServer();
  ASSERT_TRUE(lf::testing::PumpUntil([&] { return server.Waiting() == 0; }));
  net_.Call("httpresume");
  EXPECT_EQ(Curl({Url("/?set&after&1")}), Ok("OK\r\n"));
}

TEST_F(HttpServer, ARequestWithoutVersionGetsTheBareLine) {
  net_.headless.player.Define("title", "Space Game");
  // The raw socket reads until the server closes, so the test also shows the connection ends after
  // the bare line.
  Child raw("python3", {"-c", R"(
import socket, sys
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=10)
s.sendall(b"GET /?get&title\r\n")
data = b""
while True:
    chunk = s.recv(4096)
    if not chunk: break
    data += chunk
print(repr(data))
)",
                        QString::number(port_)});
  ASSERT_EQ(raw.Finish(), 0);
  EXPECT_EQ(raw.Output(), "b'Space Game\\r\\n'\n");
}

// A 70000-byte form body is refused with 413 and a 9000-byte header with 431; neither request runs
// its set.
TEST_F(HttpServer, OversizedRequestsAreRefused) {
  const std::string big(70000, 'x');
  EXPECT_EQ(Curl({"--data", QString::fromStdString("set&a&" + big), Url("/")}).substr(0, 32),
            "HTTP/1.1 413 Payload Too Large\r\n");
  EXPECT_EQ(Curl({"-H", QString::fromStdString("X-Big: " + big.substr(0, 9000)), Url("/?set&a&1")}).substr(0, 46),
            "HTTP/1.1 431 Request Header Fields Too Large\r\n");
  EXPECT_EQ(net_.Var("a"), std::nullopt);
}

TEST_F(HttpServer, StartStopAndPorts) {
  NetBridge other;
  // A second bridge cannot bind the port the fixture's server holds, and its error text is
  // returned.
  const std::string error = other.Call("starthttp", "\"" + std::to_string(port_) + "\"");
  EXPECT_EQ(error.substr(0, 30), "Cannot listen on 127.0.0.1 por") << error;
  // An empty value means port 80, which may be taken or need privileges here.
  const std::string eighty = other.Call("starthttp", "\"\"");
  auto& otherServer = other.headless.wiring.Families().HttpServer().HttpServer();
  // Either the bind to 80 worked or the error names port 80.
  EXPECT_TRUE(otherServer.Port() == 80 || eighty.find("port 80:") != std::string::npos) << eighty;
  other.Call("stophttp");
  EXPECT_FALSE(otherServer.Running());
  net_.Call("stophttp");
  // The fixture's server is stopped too, so nothing listens on its port any more.
  Child curl("curl", {"-s", "--max-time", "5", Url("/?get&a")});
  EXPECT_EQ(curl.Finish(), 7);  // could not connect
}

}  // namespace

namespace {

TEST(HttpServerLimits, SilentConnectionsCloseButWaitingRequestsStay) {
  NetBridge net;
  auto& server = net.headless.wiring.Families().HttpServer().HttpServer();
  // The checks below show an idle limit of 300 ms and room for one waiting request.
  server.SetLimits({300, 1});
  const int port = lf::testing::FreeTcpPort();
  ASSERT_EQ(net.Call("starthttp", "\"" + std::to_string(port) + "\""), "");
  // A client that sends half a request and then nothing is cut off; one that waits for the
  // movie longer than that is not; a second waiting request is over the limit.
  Child silent("python3", {"-c", R"(
import socket, sys, time
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=10)
s.sendall(b"GET /?get&a HTTP/1.1\r\n")
start = time.monotonic()
print(repr(s.recv(100)), round(time.monotonic() - start, 1))
)",
                           QString::number(port)});
  // This request is held by gotolabel_ret and fills the single waiting place.
  Child waiting("python3", {"-c", kClient, QString::number(port), "GET", "/?gotolabel_ret&ask&1"});
  ASSERT_EQ(waiting.ReadLine(), "sent");
  ASSERT_TRUE(lf::testing::PumpUntil([&] { return server.Waiting() == 1; }));
  // A second held request over the limit is answered 503 at once instead of waiting.
  Child refused("python3", {"-c", kClient, QString::number(port), "GET", "/?gotolabel_ret&ask&2"});
  ASSERT_EQ(refused.Finish(), 0);
  EXPECT_EQ(refused.Output(), "sent\n503 'Too many waiting requests\\r\\n'\n");
  ASSERT_EQ(silent.Finish(), 0);
  // Cut off after the 300 ms idle limit: closed without an answer, long before the client's own 10 s.
  const std::string silentOutput = silent.Output();
  // Output starting with an empty bytes literal means the server closed without answering; the
  // seconds waited follow it.
  ASSERT_EQ(silentOutput.rfind("b'' ", 0), 0u) << silentOutput;
  const double waited = std::stod(silentOutput.substr(4));
  EXPECT_GE(waited, 0.2) << silentOutput;
  EXPECT_LT(waited, 3.0) << silentOutput;
  // Pumping past another idle period shows the idle timer never closes a request that is waiting
  // for the movie.
  lf::testing::Pump(400);
  EXPECT_EQ(server.Waiting(), 1u);
  net.Call("sethttpresponse", "\"late but there\"");
  net.Call("httpresume");
  ASSERT_EQ(waiting.Finish(), 0);
  EXPECT_EQ(waiting.Output(), "200 'late but there\\r\\n'\n");
}

}  // namespace

namespace {

// A movie whose variables take a while to read, as the real player's do: the event loop runs
// meanwhile, and the client may be gone by the time the value comes.
class SlowMovie : public lf::net::httpserver::Movie {
 public:
  std::optional<std::string> Get(const std::string&) override {
    // Running the event loop inside Get lets the client's close be seen while the value is still
    // being read.
    lf::testing::Pump(300);
    return "slow";
  }
  void Set(const std::string&, const std::string&) override {}
  void GotoFrame(const std::string&) override {}
  void GotoLabel(const std::string&) override {}
  void Play() override {}
};

// The client sends a get and closes before the slow value comes; the server must drop that
// connection after Get returns and still answer the next client.
TEST(HttpServerLimits, AClientLeavingWhileTheMovieIsReadIsDroppedAfterwards) {
  lf::testing::App();
  SlowMovie movie;
  lf::net::httpserver::Server server(movie);
  const int port = lf::testing::FreeTcpPort();
  server.Start(port);
  Child leaving("python3", {"-c", R"(
import socket, sys
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=10)
s.sendall(b"GET /?get&a HTTP/1.1\r\n\r\n")
s.close()
)",
                            QString::number(port)});
  ASSERT_EQ(leaving.Finish(), 0);
  // Gives the first Get time to finish before the next request arrives.
  lf::testing::Pump(500);
  // Without -i, curl's output is the body alone.
  Child curl("curl", {"-s", "--max-time", "10",
                      QString::fromStdString("http://127.0.0.1:" + std::to_string(port) + "/?get&a")});
  ASSERT_EQ(curl.Finish(), 0);
  EXPECT_EQ(curl.Output(), "slow\r\n");
}

}  // namespace
