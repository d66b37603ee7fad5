#pragma once
// Keeps the TFTP server's file names inside the folder it serves.
#include <filesystem>
#include <optional>
#include <string_view>

namespace lf::net::udp {

// The file a client's name stands for, inside `root`; nullopt when the name is empty, absolute,
// holds a backslash, a NUL or a ".." component, or leads (through symbolic links) out of root.
std::optional<std::filesystem::path> ConfineToRoot(const std::filesystem::path& root, std::string_view requested);

}  // namespace lf::net::udp
