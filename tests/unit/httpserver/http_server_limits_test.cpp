// The embedded HTTP server against clients that would take all it has: connections beyond the
// caps are closed as they come, and a request trickled in a byte at a time still meets its
// deadline.
#include <gtest/gtest.h>

#include <QTcpSocket>
#include <memory>
#include <vector>

#include "net/httpserver/http_server.h"
#include "net_fixture.h"

namespace {

using lf::net::httpserver::Server;
using lf::testing::FreeTcpPort;
using lf::testing::PumpUntil;

class QuietMovie : public lf::net::httpserver::Movie {
 public:
  std::optional<std::string> Get(const std::string&) override { return "1"; }
  void Set(const std::string&, const std::string&) override {}
  void GotoFrame(const std::string&) override {}
  void GotoLabel(const std::string&) override {}
  void Play() override {}
};

// A client once its connection is made (and, when the server closes it at once, gone again).
std::unique_ptr<QTcpSocket> Connect(int port) {
  auto socket = std::make_unique<QTcpSocket>();
  bool connected = false;
  QObject::connect(socket.get(), &QTcpSocket::connected, [&connected] { connected = true; });
  socket->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
  EXPECT_TRUE(PumpUntil([&] { return connected; }, 60000));
  return socket;
}

TEST(HttpServerCaps, ConnectionsBeyondTheCapsAreClosed) {
  lf::testing::App();
  QuietMovie movie;
  Server server(movie);
  Server::Limits limits;
  limits.idleMs = 120000;
  limits.maxConnections = 3;
  limits.maxPerAddress = 2;
  server.SetLimits(limits);
  const int port = FreeTcpPort();
  server.Start(port);
  std::vector<std::unique_ptr<QTcpSocket>> clients;
  for (int i = 0; i < 3; ++i) clients.push_back(Connect(port));
  // The third from the same address is closed; the first two stay.
  EXPECT_TRUE(PumpUntil([&] { return clients[2]->state() == QAbstractSocket::UnconnectedState; }, 60000));
  EXPECT_EQ(server.Connections(), 2u);
  EXPECT_EQ(clients[0]->state(), QAbstractSocket::ConnectedState);
  EXPECT_GE(Server::MaxConnectionsFor(100000), 1u);
  EXPECT_LT(Server::MaxConnectionsFor(100000), 100000u) << "a quarter of the descriptor limit at the most";
}

TEST(HttpServerCaps, ATrickledRequestMeetsItsDeadline) {
  lf::testing::App();
  QuietMovie movie;
  Server server(movie);
  Server::Limits limits;
  limits.idleMs = 60000;
  limits.requestMs = 300;
  server.SetLimits(limits);
  const int port = FreeTcpPort();
  server.Start(port);
  auto client = Connect(port);
  // A byte every 50 ms keeps the idle timer from ever firing; the request's own deadline ends it.
  const std::string request = "GET /?get&a HTTP/1.1\r\nHost: x\r\n";
  size_t sent = 0;
  const bool closed = PumpUntil(
      [&] {
        if (client->state() == QAbstractSocket::UnconnectedState) return true;
        client->write(&request[sent++ % request.size()], 1);
        lf::testing::Pump(50);
        return false;
      },
      120000);
  EXPECT_TRUE(closed) << "the server kept a trickled request open";
}

}  // namespace
