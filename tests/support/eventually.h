#pragma once
// Waits for something a test cannot be told about (a file another process writes, a thread's
// flag) by looking again every 10 ms, for a generous time: a loaded machine is slow, not wrong.
#include <chrono>
#include <thread>

namespace lf::testing {

// True as soon as `holds()` is, false when it still is not after `limit`.
template <typename Condition>
bool Eventually(Condition holds, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!holds()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace lf::testing
