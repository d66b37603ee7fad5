/*
 * Sends an MX query as one UDP datagram to a chosen DNS server and passes the parsed answer to a
 * callback. ChooseDnsServer takes a configured "host:port" text, or else the first usable
 * nameserver line of /etc/resolv.conf. LookUpExchangers builds the query under a random id and
 * starts a Lookup, which owns itself. Lookup resends the datagram when its timer expires, skips
 * replies from other addresses, ports or ids, and reports kFailed once its tries run out.
 */
#include "net/mail/mx_resolver.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTimer>
#include <QUdpSocket>
#include <fstream>
#include <random>
#include <sstream>

#include "services/qt_run_soon.h"

namespace lf::net::mail {

namespace {

constexpr int kTimeoutMs = 3000;
// With two tries of 3000 ms each, a silent server yields kFailed after about 6 seconds.
constexpr int kTries = 2;

// One query and its retries; deletes itself when it has called `done`.
class Lookup : public QObject {
 public:
  Lookup(const DnsServer& server, std::string query, uint16_t id, std::function<void(MxAnswer)> done)
      : server_(QString::fromStdString(server.address)),
        port_(static_cast<quint16>(server.port)),
        query_(std::move(query)),
        id_(id),
        done_(std::move(done)) {
    connect(&socket_, &QUdpSocket::readyRead, this, [this] { Read(); });
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { Send(); });
    Send();
  }

 private:
  void Send() {
    // tries_ counts sends: the first and second calls send, and the third, after the second
    // timeout, finishes with a default MxAnswer whose outcome is kFailed.
    if (tries_++ >= kTries) return Finish(MxAnswer{});
    socket_.writeDatagram(query_.data(), static_cast<qint64>(query_.size()), server_, port_);
    timer_.start(kTimeoutMs);
  }
  void Read() {
    while (socket_.hasPendingDatagrams()) {
      // The buffer takes the pending datagram's size, so the datagram is read whole; a negative
      // size becomes an empty buffer.
      QByteArray packet(static_cast<int>(std::max<qint64>(socket_.pendingDatagramSize(), 0)), '\0');
      QHostAddress from;
      quint16 fromPort = 0;
      socket_.readDatagram(packet.data(), packet.size(), &from, &fromPort);
      // TolerantConversion lets an IPv4-mapped IPv6 source match an IPv4 server address.
      if (fromPort != port_ || !from.isEqual(server_, QHostAddress::TolerantConversion)) continue;
      // nullopt means the datagram is not this id's answer, so reading goes on; the first accepted
      // answer ends the lookup.
      if (auto answer =
              ParseMxResponse(std::string_view(packet.constData(), static_cast<size_t>(packet.size())), id_)) {
        return Finish(std::move(*answer));
      }
    }
  }
  void Finish(MxAnswer answer) {
    timer_.stop();
    socket_.close();
    if (done_) {
      // done_ is cleared before the call, so a second Finish cannot call it again.
      auto done = std::move(done_);
      done_ = nullptr;
      done(std::move(answer));
    }
    // The object is deleted later, because Finish runs inside its own signal handlers.
    deleteLater();
  }

  QUdpSocket socket_;
  QTimer timer_;
  QHostAddress server_;
  quint16 port_;
  std::string query_;
  uint16_t id_;
  std::function<void(MxAnswer)> done_;
  int tries_ = 0;
};

std::optional<DnsServer> ParseServer(const std::string& text) {
  DnsServer server;
  std::string host = text;
  const size_t colon = text.rfind(':');
  if (colon != std::string::npos && text.find(':') == colon) {  // "host:port"; IPv6 needs [..]:port
    host = text.substr(0, colon);
    try {
      server.port = std::stoi(text.substr(colon + 1));
    } catch (const std::exception&) {
      return std::nullopt;
    }
  } else if (!text.empty() && text.front() == '[' && text.find("]:") != std::string::npos) {
    const size_t close = text.find("]:");
    host = text.substr(1, close - 1);
    try {
      server.port = std::stoi(text.substr(close + 2));
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  if (server.port <= 0 || server.port > 65535 || QHostAddress(QString::fromStdString(host)).isNull())
    return std::nullopt;
  server.address = host;
  return server;
}

}  // namespace

std::optional<DnsServer> ChooseDnsServer(const std::optional<std::string>& configured) {
  // A configured value is used alone: if it cannot be parsed, the result is nullopt and
  // resolv.conf is not read.
  if (configured && !configured->empty()) return ParseServer(*configured);
  std::ifstream conf("/etc/resolv.conf");
  for (std::string line; std::getline(conf, line);) {
    std::istringstream words(line);
    std::string keyword, address;
    if (words >> keyword >> address && keyword == "nameserver") {
      if (auto server = ParseServer(address)) return server;
    }
  }
  return std::nullopt;
}

void LookUpExchangers(const DnsServer& server, const std::string& domain, std::function<void(MxAnswer)> done) {
  static std::mt19937 random{std::random_device{}()};
  const uint16_t id = static_cast<uint16_t>(random());
  std::string query = BuildMxQuery(id, domain);
  // An empty query means the domain was rejected. kNoDomain is passed through RunSoon instead of
  // being called here.
  if (query.empty()) {
    MxAnswer none;
    none.outcome = MxOutcome::kNoDomain;
    services::RunSoon(qApp, [done = std::move(done), none] { done(none); });
    return;
  }
  new Lookup(server, std::move(query), id, std::move(done));
}

}  // namespace lf::net::mail
