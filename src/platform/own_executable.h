#pragma once
// The running program's own file, as the kernel names it.
#include <filesystem>

namespace lf::platform {

// Opening this path opens the running executable, even when it was moved or replaced.
inline constexpr const char* kOwnExecutable = "/proc/self/exe";

// The folder that holds the running executable; "." when it cannot be told.
std::filesystem::path OwnExecutableFolder();

}  // namespace lf::platform
