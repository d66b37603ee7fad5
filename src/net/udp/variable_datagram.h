#pragma once
// The variable datagram: "name@eq@value" pieces joined with "&", as one movie sends to another.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lf::net::udp {

// Datagrams longer than this are dropped unread.
inline constexpr size_t kMaxVariableDatagram = 8192;

using VariableAssignments = std::vector<std::pair<std::string, std::string>>;

// The assignments a datagram makes, in order. The payload is read as lines (CR, LF or CRLF end
// a line) joined again with CRLF after every line, so a break inside the payload becomes CRLF.
// The name is kept exactly as received; the value loses leading and trailing blanks and control
// characters. The first piece without "@eq@" ends the list.
VariableAssignments ParseVariableDatagram(std::string_view payload);

}  // namespace lf::net::udp
