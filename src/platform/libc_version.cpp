/*
 * Runs the system loader with --version in a child process, pulls the release number from its
 * first line, and compares dotted version strings numerically.
 */
#include "platform/libc_version.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace lf::platform {

namespace {

std::vector<unsigned long> Parts(std::string_view version) {
  std::vector<unsigned long> parts;
  std::string text(version);
  const char* at = text.c_str();
  while (*at) {
    char* end = nullptr;
    // Parsing stops at the first character after a number that is not a dot, so "2.36-9" gives 2
    // and 36.
    parts.push_back(std::strtoul(at, &end, 10));
    if (end == at) break;
    at = *end == '.' ? end + 1 : end;
    if (*end != '.') break;
  }
  return parts;
}

// Runs `loader --version` and gives what it printed.
std::optional<std::string> LoaderSays(const char* loader) {
  if (::access(loader, X_OK) != 0) return std::nullopt;
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDERR_FILENO);
    ::execl(loader, loader, "--version", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string text;
  char buffer[4096];
  // Reading goes on after 64 KiB are stored, so the child never blocks on a full pipe. Read
  // returns 0 only once every write end, the child's included, is closed.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    if (text.size() < 65536) text.append(buffer, static_cast<size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  // Reaps the child so it does not linger as a zombie.
  if (child > 0) ::waitpid(child, &status, 0);
  if (child < 0) return std::nullopt;
  return text;
}

}  // namespace

std::optional<std::string> ParseLibcVersion(std::string_view text) {
  constexpr std::string_view kLead = "release version ";
  const std::string_view firstLine = text.substr(0, text.find('\n'));
  const size_t at = firstLine.find(kLead);
  if (at == std::string_view::npos) return std::nullopt;
  std::string version;
  for (size_t i = at + kLead.size(); i < firstLine.size(); ++i) {
    const char c = firstLine[i];
    // Only digits and dots are taken; the first other character ends the number.
    if (!(c >= '0' && c <= '9') && c != '.') break;
    version += c;
  }
  while (!version.empty() && version.back() == '.') version.pop_back();
  if (version.empty() || version[0] == '.') return std::nullopt;
  return version;
}

std::optional<std::string> SystemLibcVersion(const char* loader) {
  const std::optional<std::string> said = LoaderSays(loader);
  return said ? ParseLibcVersion(*said) : std::nullopt;
}

bool VersionOlder(std::string_view version, std::string_view than) {
  const std::vector<unsigned long> a = Parts(version), b = Parts(than);
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    // Missing parts count as 0, so "2.36" and "2.36.0" are equal and neither is older.
    const unsigned long x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
    if (x != y) return x < y;
  }
  return false;
}

}  // namespace lf::platform
