/*
 * Records the projector path a launcher passes in the environment. The projector file, path and
 * folder are answered from it, falling back to the running executable.
 */
#include "platform/own_executable.h"

#include <cstdlib>

namespace lf::platform {

namespace {

std::string& Adopted() {
  static std::string path;
  return path;
}

}  // namespace

void AdoptProjectorFile() {
  const char* named = std::getenv(kProjectorVariable);
  // A relative or empty value is ignored, but the variable is unset either way.
  if (named && *named == '/') Adopted() = named;
  ::unsetenv(kProjectorVariable);
}

std::string ProjectorFile() { return Adopted().empty() ? std::string(kOwnExecutable) : Adopted(); }

std::filesystem::path ProjectorPath() {
  if (!Adopted().empty()) return Adopted();
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink(kOwnExecutable, ec);
  return ec ? std::filesystem::path() : self;
}

std::filesystem::path OwnExecutableFolder() {
  const std::filesystem::path self = ProjectorPath();
  return self.empty() ? std::filesystem::path(".") : self.parent_path();
}

}  // namespace lf::platform
