#pragma once
// The embedded HTTP server: QTcpServer on the main thread, one answer per connection. Requests
// that wait for the movie (gotolabel_ret) are kept in a list until the movie resumes them.
#include <QTcpServer>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "net/httpserver/http_operations.h"
#include "net/httpserver/http_request.h"

namespace lf::net::httpserver {

class Connection;

class Server {
 public:
  struct Limits {
    int idleMs = 10000;      // a connection silent for this long is closed
    size_t maxWaiting = 64;  // more requests than this waiting for the movie are answered 503
    // Connections beyond these are closed as they come; the total also leaves most of the
    // process's file descriptors to the movie's own files (see MaxConnectionsFor).
    size_t maxConnections = 256;
    size_t maxPerAddress = 32;
    int requestMs = 30000;  // the whole request must have come by then, however it trickles in
  };
  // The connection cap under a descriptor limit: at most `wanted`, and at most a quarter of the
  // descriptors the process may open.
  static size_t MaxConnectionsFor(size_t wanted);

  explicit Server(Movie& movie);
  ~Server();

  // (Re)binds the port on the listen address. Throws std::runtime_error when it cannot.
  void Start(int port);
  // Closes the listening socket and every connection.
  void Stop();
  bool Running() const { return server_ != nullptr; }
  quint16 Port() const { return server_ ? server_->serverPort() : 0; }

  void SetLimits(const Limits& limits) { limits_ = limits; }

  void SetResponseText(std::string text) { responseText_ = std::move(text); }
  // Sets the resume flag: every waiting request is answered with the response text.
  void Resume();
  size_t Waiting() const;
  size_t Connections() const { return connections_.size(); }
  bool Resumed() const { return resumed_; }

 private:
  void Accept();
  void Handle(Connection& connection, const Request& request);
  void Remove(Connection* connection);
  size_t ConnectionsFrom(const QHostAddress& peer) const;

  Movie& movie_;
  Limits limits_;
  std::unique_ptr<QTcpServer> server_;
  std::list<std::unique_ptr<Connection>> connections_;
  std::string responseText_;
  bool resumed_ = false;
};

}  // namespace lf::net::httpserver
