#pragma once
// Cuts a script into tokens. Line ends may be CR LF, LF or CR alone (text fields of movies give
// CR only); `_` at the end of a line joins it to the next; `'` and Rem start comments.
#include <string>
#include <vector>

#include "script/vbscript/value.h"

namespace lf::script::vbscript {

enum class TokenKind {
  kName,     // identifiers and keywords; `text` is in lower case, `spelling` as written
  kNumber,   // `value` holds the Integer, Long or Double
  kString,   // `value` holds the text
  kSymbol,   // operators and punctuation, in `text`: + - * / \ ^ & = <> < > <= >= ( ) , .
  kNewLine,  // the end of a line
  kColon,    // the statement separator
  kEnd,      // the end of the script
};

struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::string text;
  std::string spelling;
  Value value;
  int line = 1;
};

// Throws a compilation ScriptError (with its line) for characters that start no token, an
// unterminated string and malformed numbers.
std::vector<Token> Tokenize(const std::u16string& source);

}  // namespace lf::script::vbscript
