#pragma once
// Host name lookups with a deadline. The C library's lookup cannot be interrupted and, for a name
// no server answers for, may take many seconds while it retries; here it runs on a thread of its
// own and the caller stops waiting when the deadline passes (the thread ends on its own later).
#include <chrono>
#include <functional>
#include <string>

namespace lf::platform {

struct HostLookup {
  enum class Outcome { kFound, kUnknown, kTimedOut };
  Outcome outcome = Outcome::kUnknown;
  std::string address;  // numeric, when found
  std::string reason;   // why not, otherwise
};

// Resolves one name, however long it takes.
using BlockingLookup = std::function<HostLookup(const std::string& host)>;

// The C library's lookup: the first address it prefers, in numeric form.
HostLookup SystemLookup(const std::string& host);

// `host` when it is already a numeric address, otherwise what `lookup` finds within `limit`.
HostLookup LookUpHostWithin(const std::string& host, std::chrono::milliseconds limit,
                            const BlockingLookup& lookup = SystemLookup);

}  // namespace lf::platform
