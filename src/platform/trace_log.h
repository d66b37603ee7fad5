#pragma once
// The author's trace log: when LUMENFORGE_TRACE names a file, the movie's
// trace() output and the player's own lines are appended to it.
#include <cstdio>
#include <string>
#include <string_view>

namespace lf::platform {

void TraceLine(const std::string& line);

// Lines written after this call show `secret` as "<token>" wherever it appears.
void HideInTrace(const std::string& secret);

// `line` with every occurrence of `secret` replaced by "<token>".
std::string RedactSecret(std::string line, std::string_view secret);

// Opens `path` for appending; a file that does not exist yet is created readable
// and writable by its owner only. Null when it cannot be opened.
std::FILE* OpenTraceFile(const char* path);

}  // namespace lf::platform
