#pragma once
// Compiles the small line-based movie description of `lumenforge mkmovie` into an AVM1 movie.
// The format is documented in docs/mkmovie.md.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lf::swf {

struct CompileResult {
  std::vector<uint8_t> bytes;  // an uncompressed movie (FWS); empty on error
  std::string error;           // "source:line: message"
};

CompileResult CompileMovieScript(std::string_view text, std::string_view sourceName);

}  // namespace lf::swf
