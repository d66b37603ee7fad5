#pragma once
// The datagram family: sending and listening for variable datagrams, the TFTP server and the
// TFTP client with the size and progress the movie reads.
#include "net/udp/datagrams.h"
#include "net/udp/tftp_client.h"
#include "net/udp/tftp_server.h"

namespace lf::bridge {
class CommandContext;
class CommandTable;
}  // namespace lf::bridge

namespace lf::services {
class PlayerControl;
}

namespace lf::net::udp {

// The port of a TFTP command: 69 for an empty value, else the lenient conversion.
int TftpPort(const bridge::CommandContext& ctx, int arg);

class UdpFamily {
 public:
  explicit UdpFamily(services::PlayerControl& player) : listener_(player) {}

  void RegisterCommands(bridge::CommandTable& table);

  DatagramListener& Listener() { return listener_; }
  udp::Server& FileServer() { return server_; }
  udp::Client& FileClient() { return client_; }

 private:
  void SendFile(bridge::CommandContext& ctx);
  void GetFile(bridge::CommandContext& ctx);

  DatagramListener listener_;
  udp::Server server_;
  udp::Client client_;
};

}  // namespace lf::net::udp
