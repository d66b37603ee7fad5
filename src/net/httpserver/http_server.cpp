#include "net/httpserver/http_server.h"

#include <sys/resource.h>

#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <stdexcept>

#include "net/host_address.h"
#include "platform/listen_address.h"

namespace lf::net::httpserver {

// One client connection: what it sent so far, its idle timer, and whether it waits for the movie.
class Connection {
 public:
  Connection(QTcpSocket* socket, int idleMs, int requestMs, std::function<void(Connection&, const Request&)> handle,
             std::function<void(Connection*)> closed)
      : socket_(socket),
        peer_(socket->peerAddress()),
        idleMs_(idleMs),
        handle_(std::move(handle)),
        closed_(std::move(closed)) {
    idle_.setSingleShot(true);
    QObject::connect(&idle_, &QTimer::timeout, [this] { Close(); });
    // The idle timer restarts with every byte; this one does not, so a request trickled in a byte
    // at a time still ends.
    requestDeadline_.setSingleShot(true);
    QObject::connect(&requestDeadline_, &QTimer::timeout, [this] {
      if (!answered_ && !waiting && !busy_) Close();
    });
    requestDeadline_.start(requestMs);
    QObject::connect(socket_, &QTcpSocket::readyRead, [this] { OnReadyRead(); });
    QObject::connect(socket_, &QTcpSocket::disconnected, [this] { Closed(); });
    idle_.start(idleMs_);
  }
  ~Connection() {
    QObject::disconnect(socket_, nullptr, nullptr, nullptr);
    socket_->abort();
    socket_->deleteLater();
  }

  bool waiting = false;
  Request request;
  const QHostAddress& Peer() const { return peer_; }

  // The request waits for the movie, however long it takes: the client is not idle.
  void StartWaiting() {
    waiting = true;
    idle_.stop();
  }

  void Respond(int status, const std::string& body) {
    if (answered_) return;
    answered_ = true;
    waiting = false;
    const std::string bytes = FormatResponse(request, status, body);
    socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
    socket_->disconnectFromHost();  // after the bytes are written
    idle_.start(idleMs_);           // a client that never reads loses the connection anyway
  }
  void Close() {
    if (socket_->state() == QAbstractSocket::UnconnectedState) return Closed();
    socket_->abort();  // emits disconnected
  }
  // Reading a variable from the real player runs an event loop, in which the client may leave:
  // the connection is then removed only after its request has been handled.
  bool Busy() const { return busy_; }
  void Closed() {
    if (busy_) {
      closedWhileBusy_ = true;
    } else {
      closed_(this);
    }
  }

 private:
  void OnReadyRead() {
    if (answered_ || waiting) {
      socket_->readAll();  // nothing after the request is read
      return;
    }
    received_ += socket_->readAll().toStdString();
    idle_.start(idleMs_);
    ParseResult parsed = ParseRequest(received_);
    if (parsed.state == ParseResult::State::kIncomplete) return;
    request = std::move(parsed.request);
    requestDeadline_.stop();
    if (parsed.state == ParseResult::State::kRefused) {
      if (request.version.empty()) request.version = "HTTP/1.1";
      return Respond(parsed.status, ReplyLine(parsed.reason));
    }
    busy_ = true;
    handle_(*this, request);
    busy_ = false;
    if (closedWhileBusy_) closed_(this);
  }

  QTcpSocket* socket_;
  QHostAddress peer_;
  int idleMs_;
  std::function<void(Connection&, const Request&)> handle_;
  std::function<void(Connection*)> closed_;
  QTimer idle_;
  QTimer requestDeadline_;
  std::string received_;
  bool answered_ = false;
  bool busy_ = false;
  bool closedWhileBusy_ = false;
};

Server::Server(Movie& movie) : movie_(movie) {}

Server::~Server() { Stop(); }

void Server::Start(int port) {
  Stop();
  RequirePort(port);
  const QHostAddress address = ListenHostAddress();
  auto server = std::make_unique<QTcpServer>();
  if (!server->listen(address, static_cast<quint16>(port)))
    throw std::runtime_error("Cannot listen on " + address.toString().toStdString() + " port " + std::to_string(port) +
                             ": " + server->errorString().toStdString());
  QObject::connect(server.get(), &QTcpServer::newConnection, [this] { Accept(); });
  server_ = std::move(server);
}

void Server::Stop() {
  server_.reset();
  connections_.clear();
}

size_t Server::MaxConnectionsFor(size_t wanted) {
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return wanted;
  return std::min<size_t>(wanted, static_cast<size_t>(files.rlim_cur / 4));
}

size_t Server::ConnectionsFrom(const QHostAddress& peer) const {
  size_t n = 0;
  for (const auto& connection : connections_) n += connection->Peer().isEqual(peer) ? 1 : 0;
  return n;
}

void Server::Accept() {
  const size_t maxConnections = MaxConnectionsFor(limits_.maxConnections);
  while (server_ && server_->hasPendingConnections()) {
    QTcpSocket* socket = server_->nextPendingConnection();
    socket->setParent(nullptr);
    if (connections_.size() >= maxConnections || ConnectionsFrom(socket->peerAddress()) >= limits_.maxPerAddress) {
      socket->abort();  // over the cap: the descriptor is given back at once
      delete socket;
      continue;
    }
    connections_.push_back(std::make_unique<Connection>(
        socket, limits_.idleMs, limits_.requestMs, [this](Connection& c, const Request& r) { Handle(c, r); },
        [this](Connection* c) { QTimer::singleShot(0, server_.get(), [this, c] { Remove(c); }); }));
  }
}

void Server::Handle(Connection& connection, const Request& request) {
  if (auto refused = RefusalReason(request, platform::ListenAddress()))
    return connection.Respond(403, ReplyLine(*refused));
  const std::vector<std::string> pieces = RequestPieces(request);
  if (!pieces.empty() && pieces[0] == "gotolabel_ret" && Waiting() >= limits_.maxWaiting)
    return connection.Respond(503, ReplyLine("Too many waiting requests"));
  Answer answer;
  try {
    answer = RunOperation(pieces, movie_, responseText_);
  } catch (const std::exception& e) {
    answer = {ReplyLine(e.what()), true, false};
  }
  if (answer.waits) {
    resumed_ = false;  // cleared when a waiting request starts, shared by every waiting request
    connection.StartWaiting();
    return;
  }
  connection.Respond(answer.failed ? 500 : 200, answer.body);
}

void Server::Resume() {
  resumed_ = true;
  for (auto& connection : connections_)
    if (connection->waiting) connection->Respond(200, ReplyLine(responseText_));
}

size_t Server::Waiting() const {
  size_t n = 0;
  for (const auto& connection : connections_) n += connection->waiting ? 1 : 0;
  return n;
}

void Server::Remove(Connection* connection) {
  for (auto it = connections_.begin(); it != connections_.end(); ++it) {
    if (it->get() != connection) continue;
    if (connection->Busy()) return connection->Closed();  // removed when its handler returns
    connections_.erase(it);
    return;
  }
}

}  // namespace lf::net::httpserver
