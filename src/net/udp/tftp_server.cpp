#include "net/udp/tftp_server.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <stdexcept>

#include "net/download_file.h"
#include "net/host_address.h"
#include "net/udp/datagrams.h"
#include "net/udp/tftp_packet.h"
#include "net/udp/tftp_root.h"
#include "net/udp/udp_io.h"
#include "platform/environment.h"
#include "platform/whole_file.h"

namespace lf::net::udp {
namespace {

constexpr int kRetransmitMs = 1000;
constexpr int kRetries = 5;
constexpr int kLingerMs = 2000;

bool ModeIsKnown(const std::string& mode) { return mode == "octet" || mode == "binary" || mode == "netascii"; }

// The largest file a client may upload: LUMENFORGE_TFTP_MAX_UPLOAD bytes, else 1 GiB.
constexpr long long kDefaultMaxUpload = 1LL << 30;
long long MaxUpload() {
  const auto value = platform::EnvironmentValue("LUMENFORGE_TFTP_MAX_UPLOAD");
  const long long limit = value ? std::atoll(value->c_str()) : 0;
  return limit > 0 ? limit : kDefaultMaxUpload;
}

// Free bytes for an unprivileged user in the folder that holds `path`; -1 when unknown.
long long FreeSpaceFor(const std::string& path) {
  struct statvfs info {};
  if (::statvfs(platform::FolderOf(path).c_str(), &info) != 0) return -1;
  return static_cast<long long>(info.f_bavail) * static_cast<long long>(info.f_frsize);
}

// Room kept free on the disk: an upload never fills it to the last byte.
constexpr long long kSpareBytes = 16LL << 20;
constexpr long long kFreeSpaceStep = 1LL << 20;

}  // namespace

// One read or write request, served from its own port.
class ServerTransfer {
 public:
  using Done = std::function<void(ServerTransfer*)>;

  ServerTransfer(const QHostAddress& client, quint16 port, Done done) : client_(client), port_(port), done_(done) {}
  virtual ~ServerTransfer() = default;

  bool Open(const QHostAddress& local, int receiveBuffer) {
    if (!socket_.bind(local, 0)) return false;
    ApplyReceiveBuffer(socket_, receiveBuffer);
    QObject::connect(&socket_, &QUdpSocket::readyRead, [this] { OnReadyRead(); });
    QObject::connect(&timer_, &QTimer::timeout, [this] { OnTimer(); });
    return true;
  }

  // Answers the request: the first block or OACK, or an error that ends the transfer.
  virtual void Begin(const Request& request) = 0;

 protected:
  virtual void OnPacket(const Packet& packet) = 0;

  void Send(std::string packet) {
    last_ = std::move(packet);
    retries_ = 0;
    timer_.start(kRetransmitMs);
    Resend();
  }
  void Resend() { socket_.writeDatagram(last_.data(), static_cast<qint64>(last_.size()), client_, port_); }
  void SendError(uint16_t code, std::string_view message) {
    const std::string packet = EncodeError(code, message);
    socket_.writeDatagram(packet.data(), static_cast<qint64>(packet.size()), client_, port_);
    End(false);
  }
  // The options this server takes: blksize (clamped), tsize (answered with `size`).
  Options AcceptedOptions(const Options& asked, long long size) {
    Options accepted;
    if (auto blksize = FindOption(asked, "blksize")) {
      if (auto clamped = ClampedBlockSize(*blksize)) {
        blockSize_ = *clamped;
        accepted.emplace_back("blksize", std::to_string(blockSize_));
      }
    }
    if (FindOption(asked, "tsize")) accepted.emplace_back("tsize", std::to_string(size));
    return accepted;
  }
  // Stays a while after the last ACK, to send it again should the client not have had it.
  void Linger() {
    lingering_ = true;
    timer_.stop();
    QTimer::singleShot(kLingerMs, &socket_, [this] { End(true); });
  }
  bool Lingering() const { return lingering_; }
  void End(bool ok) {
    if (ended_) return;
    ended_ = true;
    timer_.stop();
    OnEnd(ok);
    done_(this);
  }
  virtual void OnEnd(bool) {}

  int blockSize_ = kDefaultBlockSize;
  bool netascii_ = false;

 private:
  void OnReadyRead() {
    ForEachDatagram(socket_, [this](std::string_view bytes, const QHostAddress& from, quint16 port) {
      if (ended_) return false;
      if (port != port_ || !from.isEqual(client_, QHostAddress::ConvertV4MappedToIPv4)) {
        const std::string packet = EncodeError(kUnknownTransferId, "Unknown transfer ID");
        socket_.writeDatagram(packet.data(), static_cast<qint64>(packet.size()), from, port);
        return true;
      }
      auto packet = Decode(bytes);
      if (!packet) return true;
      if (packet->opcode == Opcode::kError) {
        End(false);
        return false;
      }
      OnPacket(*packet);
      return !ended_;
    });
  }
  void OnTimer() {
    if (++retries_ > kRetries) return End(false);
    Resend();
  }

  QHostAddress client_;
  quint16 port_;
  Done done_;
  QUdpSocket socket_;
  QTimer timer_;
  std::string last_;
  int retries_ = 0;
  bool ended_ = false;
  bool lingering_ = false;
};

namespace {

// Opens `path` for reading when it is a regular file, without ever blocking: a named pipe or a
// device would hold the open (and so the player) until someone else acted. -1 with errno set.
int OpenRegularFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    errno = EACCES;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// The size of a file's netascii form, read in pieces: every CR and LF becomes two bytes.
long long NetasciiSize(QFile& file) {
  long long size = 0;
  for (;;) {
    const QByteArray piece = file.read(1 << 16);
    if (piece.isEmpty()) break;
    size += piece.size() + std::count_if(piece.begin(), piece.end(), [](char c) { return c == '\r' || c == '\n'; });
  }
  file.seek(0);
  return size;
}

// A read request: the server sends the file, a netascii one converted as it goes.
class Sending : public ServerTransfer {
 public:
  Sending(const QHostAddress& client, quint16 port, Done done, const std::filesystem::path& file)
      : ServerTransfer(client, port, std::move(done)), path_(file.string()) {}

  void Begin(const Request& request) override {
    const int fd = OpenRegularFile(path_);
    if (fd < 0 || !file_.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
      if (fd >= 0) ::close(fd);
      const bool missing = fd < 0 && errno == ENOENT;
      return SendError(missing ? kFileNotFound : kAccessViolation, missing ? "File not found" : "Access violation");
    }
    netascii_ = request.mode == "netascii";
    const long long size = netascii_ && FindOption(request.options, "tsize") ? NetasciiSize(file_) : file_.size();
    const Options accepted = AcceptedOptions(request.options, size);
    if (accepted.empty()) return SendNextBlock();
    Send(EncodeOptionAck(accepted));  // block 0: the client's ACK 0 starts the data
  }

 protected:
  void OnPacket(const Packet& packet) override {
    if (packet.opcode != Opcode::kAck) return SendError(kIllegalOperation, "Illegal TFTP operation");
    if (packet.block != block_) return;  // duplicate ACKs send nothing again
    if (block_ != 0 && lastLength_ < static_cast<size_t>(blockSize_)) return End(true);
    SendNextBlock();
  }

 private:
  void SendNextBlock() {
    const size_t want = static_cast<size_t>(blockSize_);
    while (pending_.size() < want && !atEnd_) {
      const QByteArray bytes = file_.read(netascii_ ? 1 << 16 : blockSize_);
      if (bytes.size() < 0) return SendError(kNotDefined, "Read error");
      if (bytes.isEmpty()) atEnd_ = true;
      const std::string_view raw(bytes.constData(), static_cast<size_t>(bytes.size()));
      pending_ += netascii_ ? ToNetascii(raw) : std::string(raw);
    }
    const std::string chunk = pending_.substr(0, want);
    pending_.erase(0, chunk.size());
    lastLength_ = chunk.size();
    ++block_;
    Send(EncodeData(block_, chunk));
  }

  std::string path_;
  QFile file_;
  std::string pending_;  // read (and converted) but not sent yet
  bool atEnd_ = false;
  uint16_t block_ = 0;
  size_t lastLength_ = 0;
};

// A write request: the server receives the file into a temporary file renamed over the target at
// the end, so that a broken transfer leaves what was there.
class Receiving : public ServerTransfer {
 public:
  Receiving(const QHostAddress& client, quint16 port, Done done, const std::filesystem::path& file)
      : ServerTransfer(client, port, std::move(done)), target_(file.string()) {}

  void Begin(const Request& request) override {
    long long announced = 0;
    if (auto tsize = FindOption(request.options, "tsize")) announced = std::atoll(tsize->c_str());
    if (!Fits(announced)) return SendError(kDiskFull, "Disk full or allocation exceeded");
    try {
      file_ = DownloadFile::Create(target_);
    } catch (const std::exception&) {
      return SendError(kDiskFull, "Disk full or allocation exceeded");
    }
    netascii_ = request.mode == "netascii";
    const Options accepted = AcceptedOptions(request.options, announced);
    Send(accepted.empty() ? EncodeAck(0) : EncodeOptionAck(accepted));
  }

 protected:
  void OnPacket(const Packet& packet) override {
    if (packet.opcode != Opcode::kData) return SendError(kIllegalOperation, "Illegal TFTP operation");
    if (Lingering()) {
      if (packet.block == acked_) Resend();
      return;
    }
    if (packet.block != static_cast<uint16_t>(acked_ + 1)) {
      if (packet.block == acked_) Resend();  // our ACK was lost
      return;
    }
    if (packet.data.size() > static_cast<size_t>(blockSize_)) return SendError(kIllegalOperation, "Block too large");
    const std::string bytes = netascii_ ? decoder_.Decode(packet.data) : std::string(packet.data);
    if (!Fits(file_->Written() + static_cast<long long>(bytes.size())) || !file_->Write(bytes)) {
      return SendError(kDiskFull, "Disk full or allocation exceeded");
    }
    ++acked_;
    const std::string ack = EncodeAck(acked_);
    if (packet.data.size() < static_cast<size_t>(blockSize_)) {
      const std::string rest = netascii_ ? decoder_.Finish() : std::string();
      if (!file_->Write(rest) || !file_->Commit()) return SendError(kDiskFull, "Disk full or allocation exceeded");
      Send(ack);
      return Linger();
    }
    Send(ack);
  }
  void OnEnd(bool ok) override {
    if (!ok && file_) file_->Discard();
  }

 private:
  // Whether a file of `size` bytes may be kept: within the upload limit, and with room to spare
  // on the disk (looked at again once a megabyte has come).
  bool Fits(long long size) {
    if (size > maxUpload_) return false;
    if (size < checkedUpTo_) return true;
    const long long onDisk = file_ ? file_->Written() : 0;
    const long long upTo = std::max(size, onDisk + kFreeSpaceStep);  // until the next look
    checkedUpTo_ = upTo;
    const long long free = FreeSpaceFor(target_);
    return free < 0 || upTo - onDisk + kSpareBytes <= free;
  }

  std::string target_;
  long long maxUpload_ = MaxUpload();
  long long checkedUpTo_ = 0;
  std::unique_ptr<DownloadFile> file_;
  NetasciiDecoder decoder_;
  uint16_t acked_ = 0;
};

}  // namespace

Server::Server() = default;

Server::~Server() { Stop(); }

void Server::Start(int port, const std::filesystem::path& root) {
  Stop();
  RequirePort(port);
  const QHostAddress address = ListenHostAddress();
  auto socket = std::make_unique<QUdpSocket>();
  if (!socket->bind(address, static_cast<quint16>(port)))
    throw std::runtime_error("Cannot listen on " + address.toString().toStdString() + " port " + std::to_string(port) +
                             ": " + socket->errorString().toStdString());
  ApplyReceiveBuffer(*socket, receiveBuffer_);
  QObject::connect(socket.get(), &QUdpSocket::readyRead, [this, s = socket.get()] {
    ForEachDatagram(*s, [this, s](std::string_view bytes, const QHostAddress& client, quint16 clientPort) {
      OnRequest(bytes, client, clientPort);
      return s == socket_.get();
    });
  });
  socket_ = std::move(socket);
  root_ = root;
}

void Server::Stop() {
  socket_.reset();
  transfers_.clear();
}

void Server::Reply(const QHostAddress& client, quint16 port, const std::string& packet) {
  socket_->writeDatagram(packet.data(), static_cast<qint64>(packet.size()), client, port);
}

void Server::OnRequest(std::string_view bytes, const QHostAddress& client, quint16 port) {
  auto packet = Decode(bytes);
  if (!packet) return Reply(client, port, EncodeError(kIllegalOperation, "Illegal TFTP operation"));
  const bool read = packet->opcode == Opcode::kReadRequest;
  if (!read && packet->opcode != Opcode::kWriteRequest) return;  // stray packets of ended transfers
  if (!ModeIsKnown(packet->request.mode))
    return Reply(client, port, EncodeError(kIllegalOperation, "Unknown transfer mode"));
  if (transfers_.size() >= kMaxTransfers) return Reply(client, port, EncodeError(kNotDefined, "Server busy"));
  auto file = ConfineToRoot(root_, packet->request.file);
  if (!file) return Reply(client, port, EncodeError(kAccessViolation, "Access violation"));

  auto done = [this](ServerTransfer* t) { QTimer::singleShot(0, socket_.get(), [this, t] { Remove(t); }); };
  std::unique_ptr<ServerTransfer> transfer;
  if (read) {
    transfer = std::make_unique<Sending>(client, port, done, *file);
  } else {
    transfer = std::make_unique<Receiving>(client, port, done, *file);
  }
  if (!transfer->Open(socket_->localAddress(), receiveBuffer_))
    return Reply(client, port, EncodeError(kNotDefined, "Cannot open a transfer socket"));
  ServerTransfer* started = transfer.get();
  transfers_.push_back(std::move(transfer));
  started->Begin(packet->request);
}

void Server::Remove(ServerTransfer* transfer) {
  transfers_.remove_if([transfer](const std::unique_ptr<ServerTransfer>& t) { return t.get() == transfer; });
}

}  // namespace lf::net::udp
