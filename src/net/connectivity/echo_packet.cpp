/*
 * Builds and recognises ICMP echo requests and replies for IPv4 and IPv6, using the Internet
 * checksum over big-endian 16-bit words. The identifier sits at byte 4 and the sequence at byte 6.
 */
#include "net/connectivity/echo_packet.h"

namespace lf::net::connectivity {

namespace {

constexpr uint8_t kEchoRequestV4 = 8, kEchoReplyV4 = 0;
constexpr uint8_t kEchoRequestV6 = 128, kEchoReplyV6 = 129;
constexpr size_t kHeader = 8;

uint16_t Read16(std::string_view bytes, size_t at) {
  return static_cast<uint16_t>((static_cast<uint8_t>(bytes[at]) << 8) | static_cast<uint8_t>(bytes[at + 1]));
}

void Write16(std::string& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<char>(value >> 8);
  bytes[at + 1] = static_cast<char>(value & 0xff);
}

}  // namespace

uint16_t InternetChecksum(std::string_view bytes) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) sum += Read16(bytes, i);
  // An odd trailing byte counts as the high byte of a last word, so a lone 0x12 adds 0x1200.
  if (bytes.size() % 2) sum += static_cast<uint32_t>(static_cast<uint8_t>(bytes.back()) << 8);
  while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

std::string BuildEchoRequest(IpVersion version, uint16_t id, uint16_t sequence, std::string_view payload) {
  std::string packet(kHeader, '\0');
  packet[0] = static_cast<char>(version == IpVersion::kV4 ? kEchoRequestV4 : kEchoRequestV6);
  Write16(packet, 4, id);
  Write16(packet, 6, sequence);
  packet.append(payload);
  // The checksum is computed while its own field is still zero and then written in. IPv6 requests
  // keep it zero.
  if (version == IpVersion::kV4) Write16(packet, 2, InternetChecksum(packet));
  return packet;
}

bool IsEchoReply(std::string_view packet, IpVersion version, bool withIpHeader, uint16_t id, uint16_t sequence,
                 bool anyId) {
  if (withIpHeader) {
    if (packet.empty()) return false;
    // The low nibble of the first byte gives the IPv4 header length in 32-bit words, so 0x45 means
    // 20 bytes.
    const size_t ipHeader = (static_cast<uint8_t>(packet[0]) & 0x0f) * 4u;
    if (ipHeader < 20 || packet.size() < ipHeader) return false;
    packet.remove_prefix(ipHeader);
  }
  if (packet.size() < kHeader) return false;
  const uint8_t wanted = version == IpVersion::kV4 ? kEchoReplyV4 : kEchoReplyV6;
  if (static_cast<uint8_t>(packet[0]) != wanted || packet[1] != 0) return false;
  // With anyId, a reply whose identifier differs still matches on type, code and sequence alone.
  return (anyId || Read16(packet, 4) == id) && Read16(packet, 6) == sequence;
}

}  // namespace lf::net::connectivity
