#include "platform/own_executable.h"

namespace lf::platform {

std::filesystem::path OwnExecutableFolder() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink(kOwnExecutable, ec);
  return ec ? std::filesystem::path(".") : self.parent_path();
}

}  // namespace lf::platform
