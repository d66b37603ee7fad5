#pragma once
// Text in the interpreter is UTF-16, as the language counts it (Len, Mid and InStr count
// UTF-16 units). These convert at the edges and fold case for comparisons without regard to it.
#include <string>
#include <string_view>

namespace lf::script::vbscript {

std::u16string FromUtf8(std::string_view text);  // invalid bytes become U+FFFD
std::string ToUtf8(std::u16string_view text);    // unpaired surrogates become U+FFFD
std::u16string Ascii(std::string_view text);     // for texts known to be ASCII

// Simple case mapping of ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic.
char16_t UpperChar(char16_t c);
char16_t LowerChar(char16_t c);
std::u16string Upper(std::u16string_view text);
std::u16string Lower(std::u16string_view text);

// The ASCII lower case of a name, for identifiers and keywords.
std::string AsciiLower(std::string_view text);

}  // namespace lf::script::vbscript
