#include "platform/trace_log.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace lf::platform {

void TraceLine(const std::string& line) {
  static std::mutex mutex;
  static std::FILE* file = [] {
    const char* path = std::getenv("LUMENFORGE_TRACE");
    return path && *path ? std::fopen(path, "a") : nullptr;
  }();
  if (!file) return;
  std::lock_guard lock(mutex);
  std::fprintf(file, "%s\n", line.c_str());
  std::fflush(file);
}

}  // namespace lf::platform
