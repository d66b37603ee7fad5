/*
 * Resolves a host to one address, preferring IPv4, and sends it one echo request by one of three
 * ways: a datagram ping socket, a raw socket, or the system's ping program run as a child process.
 * Each way returns nullopt when it cannot send from this process, and otherwise whether a reply
 * came in time. Ping keeps the distinction: a method that cannot send passes to the next one, but
 * a sent request that gets no reply is the answer. Each request takes a new sequence number from
 * one process-wide counter, so a late reply to an earlier ping is not taken for the current one.
 */
#include "net/connectivity/icmp_ping.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "net/connectivity/echo_packet.h"
#include "platform/environment.h"
#include "platform/spawn.h"

namespace lf::net::connectivity {

namespace {

// One byte of payload; the reply must echo it, and its content matters to nothing here.
constexpr std::string_view kPayload = "h";

// One resolved address with its socket length, its family as an IpVersion and its numeric text.
struct Target {
  sockaddr_storage address{};
  socklen_t length = 0;
  IpVersion version = IpVersion::kV4;
  // The ping program gets this text rather than the name, so it cannot resolve the name again to a
  // different address.
  std::string text;  // numeric form, for the ping program
};

// Throws PingError for an empty name or a failed lookup; otherwise returns the first IPv4 entry,
// or the first entry of any family when there is none.
Target Resolve(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Asking for one socket type keeps each address from appearing once per socket type in the list.
  hints.ai_socktype = SOCK_RAW;
  addrinfo* found = nullptr;
  if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
    throw PingError("Host not found: '" + host + "'");
  }
  const addrinfo* pick = found;  // IPv4 first, as most names are reached that way
  for (const addrinfo* a = found; a; a = a->ai_next) {
    if (a->ai_family == AF_INET) {
      pick = a;
      break;
    }
  }
  Target target;
  std::memcpy(&target.address, pick->ai_addr, pick->ai_addrlen);
  target.length = pick->ai_addrlen;
  // Anything other than AF_INET6 is treated as IPv4, which matches the families AF_UNSPEC can
  // return here.
  target.version = pick->ai_family == AF_INET6 ? IpVersion::kV6 : IpVersion::kV4;
  char text[INET6_ADDRSTRLEN] = {};
  ::getnameinfo(pick->ai_addr, pick->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST);
  target.text = text;
  ::freeaddrinfo(found);
  return target;
}

// ICMP has no ports, so only the address bytes are compared; a reply from another host, such as a
// router reporting an error, does not match.
bool SameHost(const sockaddr_storage& a, const sockaddr_storage& b) {
  if (a.ss_family != b.ss_family) return false;
  if (a.ss_family == AF_INET) {
    return reinterpret_cast<const sockaddr_in&>(a).sin_addr.s_addr ==
           reinterpret_cast<const sockaddr_in&>(b).sin_addr.s_addr;
  }
  return std::memcmp(&reinterpret_cast<const sockaddr_in6&>(a).sin6_addr,
                     &reinterpret_cast<const sockaddr_in6&>(b).sin6_addr, sizeof(in6_addr)) == 0;
}

class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int Fd() const { return fd_; }

 private:
  int fd_;
};

// Starting from the process id makes two processes unlikely to use the same sequences; uint16_t
// arithmetic wraps 65535 to 0, and the first value returned is the pid's low 16 bits plus one.
uint16_t NextSequence() {
  static std::atomic<uint16_t> sequence{static_cast<uint16_t>(::getpid())};
  return ++sequence;
}

// Sends one request on `fd` and waits for the matching reply until the deadline.
bool Exchange(int fd, const Target& target, bool raw, int timeoutMs) {
  // A ping socket replaces this id with its own, which is why the match below ignores the id
  // unless the socket is raw.
  const uint16_t id = static_cast<uint16_t>(::getpid() & 0xffff);
  const uint16_t sequence = NextSequence();
  const std::string request = BuildEchoRequest(target.version, id, sequence, kPayload);
  if (::sendto(fd, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&target.address),
               target.length) < 0) {
    return false;  // no route, or the network is down: nothing can answer
  }
  // The deadline runs from after the send; a negative timeout becomes 0, so poll is asked once
  // without waiting.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  // Raw IPv4 sockets deliver the IP header in front of the ICMP message; IPv6 raw sockets and ping
  // sockets do not.
  const bool withIpHeader = raw && target.version == IpVersion::kV4;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd watch{fd, POLLIN, 0};
    // Zero means the time ran out and a negative value a poll error; both end the wait with no
    // reply.
    if (::poll(&watch, 1, static_cast<int>(std::max<long long>(left.count(), 0))) <= 0) return false;
    char buffer[2048];
    sockaddr_storage from{};
    socklen_t fromLength = sizeof from;
    const ssize_t n = ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    // A failed receive, a packet from another host and any other ICMP message are skipped, and the
    // loop waits for the time that remains.
    if (n < 0) continue;
    if (!SameHost(from, target.address)) continue;
    if (IsEchoReply(std::string_view(buffer, static_cast<size_t>(n)), target.version, withIpHeader, id, sequence,
                    /*anyId=*/!raw)) {
      return true;
    }
  }
}

// Returns nullopt when the socket cannot be opened, for example without the rights a raw socket
// needs, so the caller can try the next method.
std::optional<bool> SocketPing(const Target& target, bool raw, int timeoutMs) {
  const int family = target.version == IpVersion::kV4 ? AF_INET : AF_INET6;
  const int protocol = target.version == IpVersion::kV4 ? int{IPPROTO_ICMP} : int{IPPROTO_ICMPV6};
  // SOCK_CLOEXEC keeps this descriptor out of any ping program started later.
  Socket socket(::socket(family, (raw ? SOCK_RAW : SOCK_DGRAM) | SOCK_CLOEXEC, protocol));
  if (socket.Fd() < 0) return std::nullopt;
  return Exchange(socket.Fd(), target, raw, timeoutMs);
}

// Returns nullopt when no ping program is found on PATH (or on the default list when PATH is
// unset) or it cannot be started; otherwise true only when the program exits with status 0.
std::optional<bool> ProgramPing(const Target& target, int timeoutMs) {
  const auto path = platform::EnvironmentValue("PATH");
  const std::string program = platform::FindInPath("ping", path.value_or("/usr/bin:/bin"));
  if (program.empty()) return std::nullopt;
  char seconds[32];
  // The wait is in seconds with three decimals and at least one millisecond: 1500 becomes "1.500",
  // and 0 becomes "0.001".
  std::snprintf(seconds, sizeof seconds, "%.3f", std::max(timeoutMs, 1) / 1000.0);
  platform::SpawnRequest request;
  request.program = program;
  // -n skips name lookup of the reply, -c1 sends a single request, and -4 or -6 keeps the program
  // on the resolved family.
  request.argv = {"ping", "-n", "-c1", "-W", seconds, target.version == IpVersion::kV6 ? "-6" : "-4", target.text};
  platform::Child child;
  try {
    child = platform::Spawn(request);
  } catch (const platform::SpawnError&) {
    return std::nullopt;
  }
  int status = 0;
  ::waitpid(child.pid, &status, 0);
  ::close(child.pidfd);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The return after the switch covers values outside the three enumerators.
std::optional<bool> PingTarget(PingMethod method, const Target& target, int timeoutMs) {
  switch (method) {
    case PingMethod::kPingSocket: return SocketPing(target, false, timeoutMs);
    case PingMethod::kRawSocket: return SocketPing(target, true, timeoutMs);
    case PingMethod::kPingProgram: return ProgramPing(target, timeoutMs);
  }
  return std::nullopt;
}

}  // namespace

// Resolve throws PingError before any method is tried.
std::optional<bool> PingWith(PingMethod method, const std::string& host, int timeoutMs) {
  return PingTarget(method, Resolve(host), timeoutMs);
}

// The host is resolved once for all methods, and the first method that can send decides: a ping
// socket that sent and heard nothing returns false without trying the raw socket or the program.
bool Ping(const std::string& host, int timeoutMs) {
  const Target target = Resolve(host);
  for (PingMethod method : {PingMethod::kPingSocket, PingMethod::kRawSocket, PingMethod::kPingProgram}) {
    if (auto answered = PingTarget(method, target, timeoutMs)) return *answered;
  }
  throw PingError("Cannot send an echo request: no ping socket, raw socket or ping program is available");
}

}  // namespace lf::net::connectivity
