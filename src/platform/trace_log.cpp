/*
 * Appends trace lines to the file named by LUMENFORGE_TRACE, which is opened at the first
 * TraceLine call. Secrets registered through HideInTrace go into a shared list and are replaced by
 * "<token>" in every later line. One mutex guards both that list and the writes, so lines from
 * different threads do not interleave. Each line is flushed as soon as it is written.
 */
#include "platform/trace_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace lf::platform {

namespace {
// With LUMENFORGE_TRACE_TIME set, every line starts with the milliseconds since
// the process started (measured from the first trace line).
bool WithTimes() {
  const char* v = std::getenv("LUMENFORGE_TRACE_TIME");
  // Unset, empty or starting with '0' turns times off; any other value turns them on.
  return v && *v && *v != '0';
}

std::mutex& TraceMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<std::string>& Secrets() {
  static std::vector<std::string> secrets;
  return secrets;
}
}  // namespace

std::string RedactSecret(std::string line, std::string_view secret) {
  if (secret.empty()) return line;
  static constexpr std::string_view kShown = "<token>";
  // The search resumes after the inserted marker, so a secret that occurs inside "<token>" cannot
  // be matched again without end.
  for (size_t pos = 0; (pos = line.find(secret, pos)) != std::string::npos; pos += kShown.size())
    line.replace(pos, secret.size(), kShown);
  return line;
}

std::FILE* OpenTraceFile(const char* path) {
  const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "a");
  if (!file) ::close(fd);
  return file;
}

void HideInTrace(const std::string& secret) {
  if (secret.empty()) return;
  std::lock_guard lock(TraceMutex());
  Secrets().push_back(secret);
}

void TraceLine(const std::string& line) {
  // The file and the time setting are read once, at the first call, so later changes to the
  // variables have no effect. A null file makes every call do nothing.
  static std::FILE* file = [] {
    const char* path = std::getenv("LUMENFORGE_TRACE");
    return path && *path ? OpenTraceFile(path) : nullptr;
  }();
  static const bool withTimes = WithTimes();
  static const auto start = std::chrono::steady_clock::now();
  if (!file) return;
  std::lock_guard lock(TraceMutex());
  std::string shown = line;
  for (const std::string& secret : Secrets()) shown = RedactSecret(std::move(shown), secret);
  if (withTimes) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    // Example: 1234567 microseconds prints as 1234.567.
    std::fprintf(file, "%.3f ", static_cast<double>(us.count()) / 1000.0);
  }
  std::fprintf(file, "%s\n", shown.c_str());
  std::fflush(file);
}

}  // namespace lf::platform
