#pragma once
// The TFTP server: serves and accepts files inside one folder, every transfer on a socket of its
// own, all on the main thread's event loop.
#include <QUdpSocket>
#include <filesystem>
#include <list>
#include <memory>
#include <string_view>

namespace lf::net::udp {

class ServerTransfer;

class Server {
 public:
  // More transfers than this at once are refused.
  static constexpr size_t kMaxTransfers = 32;

  Server();
  ~Server();

  // (Re)binds the port on the listen address and serves `root`. Throws std::runtime_error when
  // the port cannot be bound.
  void Start(int port, const std::filesystem::path& root);
  // Closes the socket and ends every transfer.
  void Stop();
  bool Running() const { return socket_ != nullptr; }
  quint16 Port() const { return socket_ ? socket_->localPort() : 0; }
  size_t Transfers() const { return transfers_.size(); }
  void SetReceiveBuffer(int bytes) { receiveBuffer_ = bytes; }

 private:
  void OnRequest(std::string_view bytes, const QHostAddress& client, quint16 port);
  void Reply(const QHostAddress& client, quint16 port, const std::string& packet);
  void Remove(ServerTransfer* transfer);

  std::unique_ptr<QUdpSocket> socket_;
  std::filesystem::path root_;
  std::list<std::unique_ptr<ServerTransfer>> transfers_;
  int receiveBuffer_ = 0;
};

}  // namespace lf::net::udp
