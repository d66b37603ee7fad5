#pragma once
// Waiting on sockets from the main thread while the event loop keeps turning, so the movie plays
// on and further commands may arrive meanwhile.
#include <functional>

namespace lf::net {

// Runs the event loop until `done` returns true (true) or `timeoutMs` has passed (false).
bool PumpUntil(const std::function<bool()>& done, int timeoutMs);

}  // namespace lf::net
