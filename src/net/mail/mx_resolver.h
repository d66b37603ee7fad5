#pragma once
// Asks a DNS server for a domain's mail exchangers over UDP, from the event loop. The server is
// LUMENFORGE_DNS_SERVER ("host:port", a numeric address) when set, else the first nameserver of
// /etc/resolv.conf. QDnsLookup cannot be pointed at another port, hence this small client.
#include <functional>
#include <optional>
#include <string>

#include "net/mail/mx_lookup.h"

namespace lf::net::mail {

struct DnsServer {
  std::string address;
  int port = 53;
};

// The server to ask: `configured` ("host:port" or "host") when given, else the system's.
std::optional<DnsServer> ChooseDnsServer(const std::optional<std::string>& configured);

// Calls `done` from the event loop with the answer (kFailed when no server answered in time).
void LookUpExchangers(const DnsServer& server, const std::string& domain, std::function<void(MxAnswer)> done);

}  // namespace lf::net::mail
