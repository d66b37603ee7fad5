#pragma once
// The embedded HTTP server family: start and stop the server, the response text and the resume
// that answers requests waiting for the movie.
#include <memory>

#include "net/httpserver/http_server.h"

namespace lf::bridge {
class CommandTable;
struct BridgeState;
}  // namespace lf::bridge

namespace lf::services {
class PlayerControl;
}

namespace lf::net::httpserver {

class HttpServerFamily {
 public:
  HttpServerFamily(services::PlayerControl& player, const bridge::BridgeState& state);
  ~HttpServerFamily();

  void RegisterCommands(bridge::CommandTable& table);
  Server& HttpServer() { return *server_; }

 private:
  std::unique_ptr<Movie> movie_;
  std::unique_ptr<Server> server_;
};

}  // namespace lf::net::httpserver
