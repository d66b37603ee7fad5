/*
 * Turns UTF-16 script text into tokens in one left-to-right pass. Next looks at the current code
 * unit and hands off to a scanner that advances pos_ past what it reads and pushes one token
 * stamped with line_. Blanks and comments yield nothing, and any error ends the scan through Fail.
 */
#include "script/vbscript/lexer.h"

#include <cmath>
#include <cstdlib>

#include "script/vbscript/errors.h"
#include "script/vbscript/unicode.h"

namespace lf::script::vbscript {

namespace {

bool IsLetter(char16_t c) {
  // Besides ASCII letters, any code unit from 0xC0 up to 0x1FFF counts as a letter except the
  // multiplication and division signs, so accented and many non-Latin names scan as names.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c != 0xD7 && c != 0xF7 && c < 0x2000);
}
bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }
bool IsBlank(char16_t c) { return c == ' ' || c == '\t' || c == 0xA0 || c == 0x0B || c == 0x0C; }
bool IsLineEnd(char16_t c) { return c == '\r' || c == '\n' || c == 0x2028 || c == 0x2029; }

class Lexer {
 public:
  explicit Lexer(const std::u16string& source) : s_(source) {}

  // The final kNewLine ends the last statement even when the text has no trailing line end, and
  // kEnd marks where the parser must stop.
  std::vector<Token> Run() {
    while (pos_ < s_.size()) Next();
    Push(TokenKind::kNewLine, "");
    Push(TokenKind::kEnd, "");
    return std::move(tokens_);
  }

 private:
  [[noreturn]] void Fail(int number) {
    ScriptError error(number, ErrorDescription(number));
    error.SetLine(line_);
    error.SetCompilation();
    throw error;
  }

  char16_t Peek(size_t ahead = 0) const { return pos_ + ahead < s_.size() ? s_[pos_ + ahead] : 0; }

  void Push(TokenKind kind, std::string text, Value value = {}) {
    Token token;
    token.kind = kind;
    token.text = std::move(text);
    token.value = std::move(value);
    token.line = line_;
    tokens_.push_back(std::move(token));
  }

  void SkipLineEnd() {
    // CR LF counts as one line end, and so does a lone CR, a lone LF or either Unicode separator.
    // line_ advances after the kNewLine was pushed, so that token carries the line it ends.
    if (s_[pos_] == '\r' && Peek(1) == '\n') ++pos_;
    ++pos_;
    ++line_;
  }

  void SkipComment() {
    while (pos_ < s_.size() && !IsLineEnd(s_[pos_])) ++pos_;
  }

  void Next() {
    const char16_t c = s_[pos_];
    if (IsBlank(c)) {
      ++pos_;
    } else if (IsLineEnd(c)) {
      Push(TokenKind::kNewLine, "");
      SkipLineEnd();
    } else if (c == '\'') {
      SkipComment();
    } else if (c == ':') {
      Push(TokenKind::kColon, ":");
      ++pos_;
    } else if (c == '_' && IsContinuation()) {
      // Joined lines: skip to after the line end.
      while (!IsLineEnd(s_[pos_])) ++pos_;
      // No kNewLine is pushed, so both lines form one statement, but line_ still advances so later
      // tokens report their true line.
      SkipLineEnd();
    } else if (IsLetter(c)) {
      Name();
    } else if (IsDigit(c) || (c == '.' && IsDigit(Peek(1)))) {
      // A dot followed by a digit starts a number, so .5 scans as 0.5 rather than as a member dot.
      Number();
    } else if (c == '&' && (Peek(1) == 'h' || Peek(1) == 'H' || Peek(1) == 'o' || Peek(1) == 'O')) {
      RadixNumber();
    } else if (c == '"') {
      String();
    } else {
      Symbol();
    }
  }

  // An underscore joins lines only when nothing but blanks follows it before a line end; otherwise
  // it reaches Symbol, which rejects it as an invalid character.
  bool IsContinuation() const {
    size_t at = pos_ + 1;
    while (at < s_.size() && IsBlank(s_[at])) ++at;
    return at < s_.size() && IsLineEnd(s_[at]);
  }

  void Name() {
    const size_t start = pos_;
    while (pos_ < s_.size() && (IsLetter(s_[pos_]) || IsDigit(s_[pos_]) || s_[pos_] == '_')) ++pos_;
    if (pos_ - start > 255) Fail(1030);
    const std::string spelling = ToUtf8(s_.substr(start, pos_ - start));
    std::string lower = ToUtf8(Lower(s_.substr(start, pos_ - start)));
    // Only the whole word Rem starts a comment, so a name like Remark stays a name.
    if (lower == "rem") {
      SkipComment();
      return;
    }
    Push(TokenKind::kName, std::move(lower));
    tokens_.back().spelling = spelling;
  }

  void Number() {
    const size_t start = pos_;
    bool real = false;
    while (IsDigit(Peek())) ++pos_;
    if (Peek() == '.') {
      real = true;
      ++pos_;
      while (IsDigit(Peek())) ++pos_;
    }
    // The exponent is taken only when a digit, or a sign and a digit, follows the e; in 2e the e
    // stays unread and the letter check below fails the number.
    if ((Peek() == 'e' || Peek() == 'E') &&
        (IsDigit(Peek(1)) || ((Peek(1) == '+' || Peek(1) == '-') && IsDigit(Peek(2))))) {
      real = true;
      pos_ += 2;
      while (IsDigit(Peek())) ++pos_;
    }
    if (IsLetter(Peek())) Fail(err::kExpectedEndOfStatement);
    const double d = std::strtod(ToUtf8(s_.substr(start, pos_ - start)).c_str(), nullptr);
    if (!std::isfinite(d)) Fail(err::kInvalidNumber);
    Push(TokenKind::kNumber, "", real ? Value::Double(d) : Value::Whole(d));
  }

  void RadixNumber() {
    const size_t start = pos_;
    pos_ += 2;
    while (IsDigit(Peek()) || (Peek() >= 'a' && Peek() <= 'f') || (Peek() >= 'A' && Peek() <= 'F')) ++pos_;
    double d;
    if (!ParseNumber(s_.substr(start, pos_ - start), d)) Fail(err::kInvalidNumber);
    if (Peek() == '&') {  // a trailing & asks for a Long
      ++pos_;
      Push(TokenKind::kNumber, "", Value::Long(static_cast<int32_t>(d)));
      return;
    }
    Push(TokenKind::kNumber, "", Value::Whole(d));
  }

  void String() {
    std::u16string text;
    ++pos_;
    for (;;) {
      if (pos_ >= s_.size() || IsLineEnd(s_[pos_])) Fail(err::kUnterminatedString);
      // A doubled quote adds one quote and scanning continues, so the text "a""b" yields a"b; a
      // line end or the end of the text before the closing quote fails.
      if (s_[pos_] == '"') {
        if (Peek(1) != '"') break;
        ++pos_;
      }
      text += s_[pos_++];
    }
    ++pos_;
    Push(TokenKind::kString, "", Value::String(std::move(text)));
  }

  void Symbol() {
    const char16_t c = s_[pos_];
    const char16_t n = Peek(1);
    if ((c == '<' && (n == '>' || n == '=')) || (c == '>' && n == '=')) {
      Push(TokenKind::kSymbol, std::string{static_cast<char>(c), static_cast<char>(n)});
      pos_ += 2;
      return;
    }
    static const std::u16string kSingle = u"+-*/\\^&=<>(),.";
    if (kSingle.find(c) == std::u16string::npos) Fail(err::kInvalidCharacter);
    Push(TokenKind::kSymbol, std::string(1, static_cast<char>(c)));
    ++pos_;
  }

  const std::u16string& s_;
  size_t pos_ = 0;
  int line_ = 1;
  std::vector<Token> tokens_;
};

}  // namespace

std::vector<Token> Tokenize(const std::u16string& source) { return Lexer(source).Run(); }

}  // namespace lf::script::vbscript
