#pragma once
// ICMP and ICMPv6 echo messages: building a request and telling whether a received packet is
// the echo reply to it. Nothing else counts as an answer: not our own request seen on the
// loopback, not another program's reply, not a router's "unreachable".
#include <cstdint>
#include <string>
#include <string_view>

namespace lf::net::connectivity {

enum class IpVersion { kV4, kV6 };

// An echo request (type 8, or 128 for ICMPv6) carrying `payload`. The checksum is filled for
// ICMPv4; the kernel computes the ICMPv6 one.
std::string BuildEchoRequest(IpVersion version, uint16_t id, uint16_t sequence, std::string_view payload);

// True when `packet` is an echo reply with this sequence (and this id unless `anyId`: a ping
// socket rewrites the id and filters replies itself). A raw IPv4 socket hands on the IP header
// too (`withIpHeader`), whose length comes from its first byte.
bool IsEchoReply(std::string_view packet, IpVersion version, bool withIpHeader, uint16_t id, uint16_t sequence,
                 bool anyId = false);

uint16_t InternetChecksum(std::string_view bytes);

}  // namespace lf::net::connectivity
