// The TFTP codec and the server's name check over any datagram: a packet that decodes encodes
// back to what was read, option values give block sizes within bounds, a requested name leads
// into the served folder or nowhere, and netascii survives the trip both ways however the
// blocks are cut.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "net/udp/tftp_packet.h"
#include "net/udp/tftp_root.h"

namespace {

namespace udp = lf::net::udp;
namespace fs = std::filesystem;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// The served folder, with a file, a folder and links that stay inside or lead out, removed when
// the run ends.
struct ServedFolder {
  ServedFolder() {
    std::string pattern = (fs::temp_directory_path() / "lf-fuzz-tftp-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) abort();
    base = pattern;
    fs::create_directories(base / "root/sub");
    fs::create_directories(base / "outside");
    std::ofstream(base / "root/sub/in.txt") << "x";
    std::ofstream(base / "outside/secret") << "s";
    fs::create_symlink(base / "outside", base / "root/away");
    fs::create_symlink("sub/in.txt", base / "root/near");
    fs::create_symlink("..", base / "root/sub/up");
    root = fs::canonical(base / "root");
  }
  ~ServedFolder() {
    std::error_code ec;
    fs::remove_all(base, ec);
  }
  fs::path base;
  fs::path root;
};

const ServedFolder& Served() {
  static const ServedFolder folder;
  return folder;
}

void CheckOptions(const udp::Options& options) {
  for (const auto& [name, value] : options) {
    for (char c : name) Check(c < 'A' || c > 'Z');
    if (auto size = udp::ClampedBlockSize(value)) Check(*size >= udp::kMinBlockSize && *size <= udp::kMaxBlockSize);
  }
}

void CheckPacket(std::string_view datagram) {
  const auto packet = udp::Decode(datagram);
  if (!packet) return;
  switch (packet->opcode) {
    case udp::Opcode::kReadRequest:
    case udp::Opcode::kWriteRequest: {
      const udp::Request& request = packet->request;
      Check(!request.file.empty());
      CheckOptions(request.options);
      const auto again = udp::Decode(udp::EncodeRequest(packet->opcode, request));
      Check(again && again->opcode == packet->opcode && again->request.file == request.file &&
            again->request.mode == request.mode && again->request.options == request.options);
      if (auto file = udp::ConfineToRoot(Served().root, request.file)) {
        // Inside the served folder, below it, never the folder itself.
        const std::string inside = file->lexically_normal().string();
        const std::string root = Served().root.string() + "/";
        Check(inside.size() > root.size() && inside.compare(0, root.size(), root) == 0);
        Check(inside.find("/../") == std::string::npos);
      }
      break;
    }
    case udp::Opcode::kData:
      Check(packet->data.data() + packet->data.size() == datagram.data() + datagram.size());
      Check(udp::EncodeData(packet->block, packet->data) == datagram);
      break;
    case udp::Opcode::kAck: Check(udp::EncodeAck(packet->block) == datagram); break;
    case udp::Opcode::kError: {
      Check(packet->message.find('\0') == std::string::npos);
      const auto again = udp::Decode(udp::EncodeError(packet->errorCode, packet->message));
      Check(again && again->errorCode == packet->errorCode && again->message == packet->message);
      break;
    }
    case udp::Opcode::kOptionAck: {
      CheckOptions(packet->options);
      const auto again = udp::Decode(udp::EncodeOptionAck(packet->options));
      Check(again && again->options == packet->options);
      break;
    }
  }
}

// Decodes `wire` in blocks of `block` bytes.
std::string DecodeInBlocks(std::string_view wire, size_t block) {
  udp::NetasciiDecoder decoder;
  std::string text;
  for (size_t at = 0; at < wire.size(); at += block) text += decoder.Decode(wire.substr(at, block));
  return text + decoder.Finish();
}

void CheckNetascii(std::string_view bytes, size_t block) {
  // Local text to netascii and back, cut anywhere.
  const std::string wire = udp::ToNetascii(bytes);
  Check(DecodeInBlocks(wire, block) == bytes);
  // Whatever a peer sends decodes the same however it is cut.
  Check(DecodeInBlocks(bytes, block) == DecodeInBlocks(bytes, bytes.size() + 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckPacket(bytes);
  CheckNetascii(bytes, size > 0 ? 1 + data[0] % 16 : 1);
  return 0;
}
