#pragma once
// The version of the system's C library, asked of the system's own dynamic loader. A program
// linked statically (the launcher of a standalone projector) cannot ask its own copy: that is
// the version it was built with.
#include <optional>
#include <string>
#include <string_view>

namespace lf::platform {

// The system loader's path for this machine's programs.
inline constexpr const char* kSystemLoader = "/lib64/ld-linux-x86-64.so.2";

// The version the loader at `loader` reports ("ld.so (Debian GLIBC 2.36-9) stable release
// version 2.36."), or nothing when there is no such loader or it says no version.
std::optional<std::string> SystemLibcVersion(const char* loader = kSystemLoader);

// The version in the first line of the loader's --version text: the number after
// "release version ", as "2.36".
std::optional<std::string> ParseLibcVersion(std::string_view text);

// Compares dotted versions part by part as numbers: "2.9" is older than "2.36".
bool VersionOlder(std::string_view version, std::string_view than);

}  // namespace lf::platform
