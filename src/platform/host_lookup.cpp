/*
 * Resolves host names with a deadline. Numeric addresses return at once, and other names go to a
 * detached thread running the blocking lookup. The caller waits on a shared, reference-counted
 * slot until the result arrives or the limit passes.
 */
#include "platform/host_lookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace lf::platform {
namespace {

bool IsNumericAddress(const std::string& host) {
  // An in6_addr is large enough to hold either parse result.
  unsigned char buffer[sizeof(in6_addr)];
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

// What the lookup thread and the waiting caller share; whoever leaves last frees it.
struct PendingLookup {
  std::mutex mutex;
  std::condition_variable done;
  std::optional<HostLookup> result;
};

std::string Describe(std::chrono::milliseconds limit) {
  // Whole seconds read as seconds: 2000 gives "2 s", 1500 gives "1500 ms".
  if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + " s";
  return std::to_string(limit.count()) + " ms";
}

}  // namespace

HostLookup SystemLookup(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int error = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (error != 0 || !found) return {HostLookup::Outcome::kUnknown, "", ::gai_strerror(error)};
  char numeric[NI_MAXHOST] = {};
  const int shown =
      ::getnameinfo(found->ai_addr, found->ai_addrlen, numeric, sizeof numeric, nullptr, 0, NI_NUMERICHOST);
  ::freeaddrinfo(found);
  if (shown != 0) return {HostLookup::Outcome::kUnknown, "", ::gai_strerror(shown)};
  return {HostLookup::Outcome::kFound, numeric, ""};
}

HostLookup LookUpHostWithin(const std::string& host, std::chrono::milliseconds limit, const BlockingLookup& lookup) {
  if (IsNumericAddress(host)) return {HostLookup::Outcome::kFound, host, ""};
  auto pending = std::make_shared<PendingLookup>();
  // The thread captures the shared slot, host and lookup by value, because it may outlive this
  // call and everything on its stack.
  std::thread([pending, host, lookup] {
    HostLookup result = lookup(host);
    std::lock_guard lock(pending->mutex);
    pending->result = std::move(result);
    pending->done.notify_all();
  }).detach();
  std::unique_lock lock(pending->mutex);
  // The predicate covers spurious wakeups and a result stored before the wait begins. False means
  // the limit passed with no result.
  if (!pending->done.wait_for(lock, limit, [&] { return pending->result.has_value(); }))
    return {HostLookup::Outcome::kTimedOut, "", "no answer within " + Describe(limit)};
  return *pending->result;
}

}  // namespace lf::platform
