#include "platform/trace_log.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace lf::platform {

namespace {
// With LUMENFORGE_TRACE_TIME set, every line starts with the milliseconds since
// the process started (measured from the first trace line).
bool WithTimes() {
  const char* v = std::getenv("LUMENFORGE_TRACE_TIME");
  return v && *v && *v != '0';
}
}  // namespace

void TraceLine(const std::string& line) {
  static std::mutex mutex;
  static std::FILE* file = [] {
    const char* path = std::getenv("LUMENFORGE_TRACE");
    return path && *path ? std::fopen(path, "a") : nullptr;
  }();
  static const bool withTimes = WithTimes();
  static const auto start = std::chrono::steady_clock::now();
  if (!file) return;
  std::lock_guard lock(mutex);
  if (withTimes) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    std::fprintf(file, "%.3f ", static_cast<double>(us.count()) / 1000.0);
  }
  std::fprintf(file, "%s\n", line.c_str());
  std::fflush(file);
}

}  // namespace lf::platform
