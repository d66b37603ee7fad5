#pragma once
// File bytes as movie text. Movie text is UTF-8; the "ANSI code page" of movies written for
// Windows is UTF-8 here, and a file that is not valid UTF-8 is read as Windows-1252.
#include <string>
#include <string_view>

namespace lf::platform {

bool IsValidUtf8(std::string_view bytes);

// `bytes` as UTF-8 text: every ill-formed sequence (each maximal subpart of one) becomes
// U+FFFD. A byte-order mark stays in the text.
std::string DecodeUtf8(std::string_view bytes);

// Windows-1252 bytes as UTF-8 text. The five bytes the code page leaves undefined map to the
// C1 control of the same value, as the system's conversion does.
std::string Windows1252ToUtf8(std::string_view bytes);

// A file's bytes as text: unchanged when they are valid UTF-8, else read as Windows-1252.
std::string AnsiBytesToText(std::string_view bytes);

}  // namespace lf::platform
