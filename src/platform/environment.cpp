/*
 * Keeps one process-wide copy of the environment, taken at first use and guarded by a mutex. The
 * other functions read, change, reset and export that copy instead of touching environ.
 */
#include "platform/environment.h"

#include <map>
#include <mutex>

extern char** environ;

namespace lf::platform {

namespace {

struct Environment {
  std::mutex mutex;
  std::map<std::string, std::string> variables;
  // A snapshot of variables as first read; RestoreEnvironment copies it back.
  std::map<std::string, std::string> start;

  Environment() {
    for (char** entry = environ; entry && *entry; ++entry) {
      const std::string line(*entry);
      const size_t eq = line.find('=');
      // Entries without '=' or with an empty name are skipped. For a repeated name, emplace keeps
      // the first.
      if (eq != std::string::npos && eq > 0) variables.emplace(line.substr(0, eq), line.substr(eq + 1));
    }
    start = variables;
  }
};

Environment& Copy() {
  static Environment environment;
  return environment;
}

}  // namespace

std::optional<std::string> EnvironmentValue(const std::string& name) {
  Environment& env = Copy();
  std::lock_guard lock(env.mutex);
  const auto found = env.variables.find(name);
  if (found == env.variables.end()) return std::nullopt;
  return found->second;
}

bool SetEnvironmentValue(const std::string& name, const std::string& value) {
  // The two-byte string puts NUL in the searched set alongside '='.
  if (name.empty() || name.find_first_of(std::string("=\0", 2)) != std::string::npos ||
      value.find('\0') != std::string::npos)
    return false;
  Environment& env = Copy();
  std::lock_guard lock(env.mutex);
  env.variables[name] = value;
  return true;
}

void RestoreEnvironment() {
  Environment& env = Copy();
  std::lock_guard lock(env.mutex);
  env.variables = env.start;
}

std::vector<std::string> EnvironmentForChildren() {
  Environment& env = Copy();
  std::lock_guard lock(env.mutex);
  std::vector<std::string> out;
  out.reserve(env.variables.size());
  // Map order makes the lines sorted by name.
  for (const auto& [name, value] : env.variables) out.push_back(name + "=" + value);
  return out;
}

}  // namespace lf::platform
