/*
 * Runs one TFTP put or get at a time, blocking the caller in a nested Qt event loop until the
 * transfer ends. Client resolves the host and runs an Upload or Download that lives on its stack.
 * ClientTransfer binds an ephemeral socket and sends the request. It resends the last packet on
 * every timer tick, and fails once nothing valid has arrived for the whole time-out. The first
 * datagram from the server's address fixes the peer port. Subclasses build the request and handle
 * OACK, DATA and ACK, updating counts_; Abort fails the running transfer.
 */
#include "net/udp/tftp_client.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QUdpSocket>
#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>

#include "net/download_file.h"
#include "net/host_address.h"
#include "net/udp/datagrams.h"
#include "net/udp/tftp_packet.h"
#include "net/udp/udp_io.h"

namespace lf::net::udp {
namespace {

// A time-out of 0 or less means the usual one.
int TimeoutMs(const ClientSettings& settings) { return settings.timeoutMs > 0 ? settings.timeoutMs : 4000; }

// Resends come a quarter of the time-out apart, within 50 to 1000 ms. The default 4000 gives 1000
// ms, and a time-out of 100 gives 50.
int RetransmitInterval(int timeoutMs) { return std::clamp(timeoutMs / 4, 50, 1000); }

}  // namespace

// One transfer's protocol state. Put and Get differ only in what they send and expect.
class ClientTransfer {
 public:
  // settings_ and counts_ refer to the Client's members, which outlive the transfer built on Put's
  // or Get's stack.
  ClientTransfer(const ClientSettings& settings, TransferCounts& counts, const QHostAddress& server, int port)
      : settings_(settings), counts_(counts), server_(server), serverPort_(static_cast<quint16>(port)) {}
  virtual ~ClientTransfer() = default;

  void Start() {
    // The local socket matches the server's address family, and its system-chosen port is this
    // side's transfer id.
    const bool v4 = server_.protocol() == QAbstractSocket::IPv4Protocol;
    if (!socket_.bind(v4 ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(QHostAddress::AnyIPv6), 0))
      throw std::runtime_error("Cannot open a datagram socket: " + socket_.errorString().toStdString());
    ApplyReceiveBuffer(socket_, settings_.receiveBuffer);
    QObject::connect(&socket_, &QUdpSocket::readyRead, [this] { OnReadyRead(); });
    QObject::connect(&timer_, &QTimer::timeout, [this] { OnTimer(); });
    timer_.start(RetransmitInterval(TimeoutMs(settings_)));
    sinceAnswer_.start();
    Send(RequestPacket());
  }

  void Fail(std::string message) {
    // Only the first failure is kept; a later one, such as an abort after the end, is ignored.
    if (finished_) return;
    error_ = std::move(message);
    Finish();
  }

  // Runs until the transfer ends.
  void Wait() {
    // exec is skipped when the transfer has already finished, because a quit issued before exec
    // would not end it.
    if (!finished_) loop_.exec();
    if (error_) throw std::runtime_error(*error_);
  }

 protected:
  virtual std::string RequestPacket() = 0;
  // The first answer: OACK, or the server's plain reply (DATA 1 or ACK 0).
  virtual void OnOptionAck(const Options& options) = 0;
  virtual void OnData(uint16_t, std::string_view) { Refuse("unexpected DATA"); }
  virtual void OnAck(uint16_t) { Refuse("unexpected ACK"); }

  std::string Mode() const { return settings_.netascii ? "netascii" : "octet"; }
  Options RequestedOptions() const {
    // At the default block size no option is sent, and the server answers with plain DATA or ACK.
    if (settings_.blockSize == kDefaultBlockSize) return {};
    return {{"blksize", std::to_string(std::clamp(settings_.blockSize, kMinBlockSize, kMaxBlockSize))}};
  }
  // The block size the OACK grants: no more than asked for. nullopt (and the transfer fails)
  // for anything else.
  std::optional<int> GrantedBlockSize(const Options& options) {
    // A grant above the clamped request, one that ClampedBlockSize rejects, or any blksize when
    // none was requested ends the transfer. A missing blksize keeps the default.
    auto value = FindOption(options, "blksize");
    if (!value) return kDefaultBlockSize;
    auto granted = ClampedBlockSize(*value);
    if (!granted || *granted > std::clamp(settings_.blockSize, kMinBlockSize, kMaxBlockSize) ||
        RequestedOptions().empty()) {
      Refuse("bad blksize in the option acknowledgement");
      return std::nullopt;
    }
    return granted;
  }

  void Send(std::string packet) {
    last_ = std::move(packet);
    Resend();
  }
  void Resend() {
    // Until the server answers, packets go to the port the caller gave; after that, to the port
    // the server answered from.
    socket_.writeDatagram(last_.data(), static_cast<qint64>(last_.size()), server_,
                          peerPort_ ? peerPort_ : serverPort_);
  }
  void Refuse(const std::string& why) {
    const std::string packet = EncodeError(kIllegalOperation, why);
    socket_.writeDatagram(packet.data(), static_cast<qint64>(packet.size()), server_, peerPort_);
    Fail("TFTP transfer failed: " + why);
  }
  void Finish() {
    if (finished_) return;
    finished_ = true;
    timer_.stop();
    socket_.close();
    loop_.quit();
    OnFinished(!error_);
  }
  virtual void OnFinished(bool) {}

  const ClientSettings& settings_;
  TransferCounts& counts_;
  bool answered_ = false;

 private:
  void OnReadyRead() {
    if (finished_) return;
    ForEachDatagram(socket_, [this](std::string_view bytes, const QHostAddress& from, quint16 port) {
      OnDatagram(bytes, from, port);
      return !finished_;
    });
  }

  void OnDatagram(std::string_view bytes, const QHostAddress& from, quint16 port) {
    if (!from.isEqual(server_, QHostAddress::ConvertV4MappedToIPv4)) return;
    if (peerPort_ == 0) {
      peerPort_ = port;  // the server's transfer id
    } else if (port != peerPort_) {
      const std::string packet = EncodeError(kUnknownTransferId, "Unknown transfer ID");
      socket_.writeDatagram(packet.data(), static_cast<qint64>(packet.size()), from, port);
      return;
    }
    auto packet = Decode(bytes);
    // Undecodable datagrams are dropped without restarting the silence clock.
    if (!packet) return;
    sinceAnswer_.restart();
    switch (packet->opcode) {
      case Opcode::kError: Fail("TFTP error " + std::to_string(packet->errorCode) + ": " + packet->message); return;
      case Opcode::kOptionAck:
        // Only the first OACK is acted on; a repeat, for example one answering a resent request,
        // is ignored.
        if (answered_) return;
        answered_ = true;
        OnOptionAck(packet->options);
        return;
      case Opcode::kData:
        OnData(packet->block, packet->data);
        // answered_ is set after the handler, so the handler can still tell whether this is the
        // server's first reply.
        answered_ = true;
        return;
      case Opcode::kAck:
        OnAck(packet->block);
        answered_ = true;
        return;
      default: Refuse("unexpected request");
    }
  }

  void OnTimer() {
    // Silence for the whole time-out fails the transfer; otherwise each tick resends the last
    // packet, whether or not it was lost.
    if (sinceAnswer_.elapsed() >= TimeoutMs(settings_)) {
      Fail("TFTP transfer timed out");
      return;
    }
    Resend();
  }

  QHostAddress server_;
  quint16 serverPort_;
  quint16 peerPort_ = 0;
  QUdpSocket socket_;
  QTimer timer_;
  QElapsedTimer sinceAnswer_;
  QEventLoop loop_;
  std::string last_;
  bool finished_ = false;
  std::optional<std::string> error_;
};

namespace {

class Upload : public ClientTransfer {
 public:
  Upload(const ClientSettings& settings, TransferCounts& counts, const QHostAddress& server, int port,
         const std::string& localFile, std::string remoteName)
      : ClientTransfer(settings, counts, server, port),
        file_(QString::fromStdString(localFile)),
        remoteName_(std::move(remoteName)) {
    if (!file_.open(QIODevice::ReadOnly))
      throw std::runtime_error("Cannot open file " + localFile + ": " + file_.errorString().toStdString());
    counts_.size = file_.size();
    if (settings_.netascii) {
      // In netascii the whole file is converted up front, so blocks are cut from the converted
      // text. Progress counts converted bytes, capped at the file size below.
      const QByteArray all = file_.readAll();
      wire_ = ToNetascii(std::string_view(all.constData(), static_cast<size_t>(all.size())));
    }
  }

 protected:
  std::string RequestPacket() override {
    return EncodeRequest(Opcode::kWriteRequest, {remoteName_, Mode(), RequestedOptions()});
  }
  void OnOptionAck(const Options& options) override {
    auto granted = GrantedBlockSize(options);
    if (!granted) return;
    blockSize_ = *granted;
    SendNextBlock();
  }
  void OnAck(uint16_t block) override {
    if (!answered_) {
      // Without an OACK, the only valid first reply to a write request is ACK 0, and the first
      // block goes out at the default size.
      if (block != 0) return Refuse("unexpected ACK");
      return SendNextBlock();  // no OACK: 512-byte blocks
    }
    // An ACK for another block is ignored, so a duplicate ACK never sends the next block twice.
    if (block != block_) return;  // a duplicate or stray ACK sends nothing again
    acked_ += lastLength_;
    counts_.progress = std::min(acked_, counts_.size);
    // A short block ends the transfer, so a size that is a multiple of the block size ends with an
    // empty block. For example, 1024 bytes in 512-byte blocks go as 512, 512 and then 0.
    if (lastLength_ < static_cast<size_t>(blockSize_)) return Finish();
    SendNextBlock();
  }

 private:
  void SendNextBlock() {
    std::string chunk = NextChunk();
    lastLength_ = chunk.size();
    ++block_;  // wraps past 65535 to 0
    Send(EncodeData(block_, chunk));
  }
  std::string NextChunk() {
    if (settings_.netascii) {
      // The offset may pass the end; substr from the end then yields the empty final block.
      const size_t at = std::min(wireOffset_, wire_.size());
      wireOffset_ = at + static_cast<size_t>(blockSize_);
      return wire_.substr(at, static_cast<size_t>(blockSize_));
    }
    const QByteArray bytes = file_.read(blockSize_);
    if (bytes.size() < 0) {
      Fail("Cannot read the local file: " + file_.errorString().toStdString());
      return {};
    }
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
  }

  QFile file_;
  std::string remoteName_;
  std::string wire_;  // the netascii form of the whole file
  size_t wireOffset_ = 0;
  int blockSize_ = kDefaultBlockSize;
  uint16_t block_ = 0;
  size_t lastLength_ = 0;
  long long acked_ = 0;
};

class Download : public ClientTransfer {
 public:
  Download(const ClientSettings& settings, TransferCounts& counts, const QHostAddress& server, int port,
           std::string remoteName, const std::string& localFile)
      : ClientTransfer(settings, counts, server, port),
        file_(DownloadFile::Create(localFile)),  // renamed over the local file only when complete
        localFile_(localFile),
        remoteName_(std::move(remoteName)) {
    // A download's size is not known ahead, so it stays 0 and only progress grows.
    counts_.size = 0;
  }

 protected:
  std::string RequestPacket() override {
    return EncodeRequest(Opcode::kReadRequest, {remoteName_, Mode(), RequestedOptions()});
  }
  void OnOptionAck(const Options& options) override {
    auto granted = GrantedBlockSize(options);
    if (!granted) return;
    blockSize_ = *granted;
    // ACK 0 accepts the OACK and asks for DATA block 1.
    Send(EncodeAck(0));
  }
  void OnData(uint16_t block, std::string_view data) override {
    // expected_ - 1 is promoted to int, and the cast brings it back to 16 bits: after a wrap to 0,
    // the previous block is 65535.
    if (block != static_cast<uint16_t>(expected_)) {
      if (block == static_cast<uint16_t>(expected_ - 1) && answered_) Resend();  // our ACK was lost
      return;
    }
    if (data.size() > static_cast<size_t>(blockSize_)) return Refuse("block larger than agreed");
    Write(settings_.netascii ? decoder_.Decode(data) : std::string(data));
    // Progress counts bytes as they arrived on the wire, before netascii decoding.
    counts_.progress += static_cast<long long>(data.size());
    Send(EncodeAck(expected_));
    ++expected_;
    if (data.size() < static_cast<size_t>(blockSize_)) {
      if (settings_.netascii) Write(decoder_.Finish());
      // Only a complete download is committed over the local file; on any failure OnFinished
      // discards the partial file.
      if (!file_->Commit()) return Fail("Cannot write file \"" + localFile_ + "\"");
      Finish();
    }
  }
  void OnFinished(bool ok) override {
    if (!ok) file_->Discard();
  }

 private:
  void Write(const std::string& bytes) {
    if (!file_->Write(bytes)) Fail("Cannot write file \"" + localFile_ + "\"");
  }

  std::unique_ptr<DownloadFile> file_;
  std::string localFile_;
  std::string remoteName_;
  NetasciiDecoder decoder_;
  int blockSize_ = kDefaultBlockSize;
  uint16_t expected_ = 1;
};

}  // namespace

Client::Client() = default;
Client::~Client() = default;

void Client::Put(const std::string& host, int port, const std::string& localFile, const std::string& remoteName) {
  RequirePort(port);
  const QHostAddress server = ResolveHost(host);
  // The counts are reset for each transfer and stay readable after it ends.
  counts_ = {};
  Upload upload(settings_, counts_, server, port, localFile, remoteName);
  Run(upload);
}

void Client::Get(const std::string& host, int port, const std::string& remoteName, const std::string& localFile) {
  RequirePort(port);
  const QHostAddress server = ResolveHost(host);
  counts_ = {};
  Download download(settings_, counts_, server, port, remoteName, localFile);
  Run(download);
}

void Client::Run(ClientTransfer& transfer) {
  // running_ lets Abort reach the transfer, and a second Put or Get started from within the nested
  // loop throws here.
  if (running_) throw std::runtime_error("A TFTP transfer is already running");
  running_ = &transfer;
  // The guard clears running_ on every exit, including the exception from Wait, so a failed
  // transfer does not block the next one.
  struct Clear {
    ClientTransfer*& running;
    ~Clear() { running = nullptr; }
  } clear{running_};
  transfer.Start();
  transfer.Wait();
}

void Client::Abort() {
  if (running_) running_->Fail("TFTP transfer aborted");
}

}  // namespace lf::net::udp
