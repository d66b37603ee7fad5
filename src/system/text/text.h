#pragma once
// Case-insensitive search and replace in movie text (UTF-8). Case is folded for every script,
// not only ASCII, and positions count UTF-16 units, as the movie's own string functions do.
#include <string>

namespace lf::system::text {

// `text` with every occurrence of `old` replaced by `replacement`, ignoring case; an empty
// `old` leaves the text as it is.
std::string ReplaceIgnoringCase(const std::string& text, const std::string& old, const std::string& replacement);

// The 1-based position of the first occurrence of `part` in `text`, ignoring case; 0 when it
// does not occur or is empty.
int PositionIgnoringCase(const std::string& text, const std::string& part);

}  // namespace lf::system::text
