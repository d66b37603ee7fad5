#pragma once
// The syntax of the movie description: tokens of one line and the expression tree, shared by
// the parser (movie_script_syntax.cpp) and the code generator (movie_script.cpp).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lf::swf::script {

struct ScriptError {
  std::string message;
};

[[noreturn]] inline void Throw(const std::string& message) { throw ScriptError{message}; }

struct Token {
  enum Kind { kName, kNumber, kString, kColour, kOp };
  Kind kind = kName;
  std::string text;  // name, string value, operator; the number as written
  double number = 0;
  uint32_t colour = 0;  // red in the low byte
};

// Splits one line into tokens; a comment ends the line. Throws ScriptError.
std::vector<Token> Lex(std::string_view line);

class Tokens {
 public:
  explicit Tokens(std::vector<Token> tokens) : t_(std::move(tokens)) {}
  bool AtEnd() const { return i_ >= t_.size(); }
  const Token* Peek() const { return AtEnd() ? nullptr : &t_[i_]; }
  Token Take() {
    if (AtEnd()) Throw("the line ends too early");
    return t_[i_++];
  }
  bool TakeOp(std::string_view op) {
    if (!AtEnd() && t_[i_].kind == Token::kOp && t_[i_].text == op) {
      ++i_;
      return true;
    }
    return false;
  }
  bool TakeWord(std::string_view word) {
    if (!AtEnd() && t_[i_].kind == Token::kName && t_[i_].text == word) {
      ++i_;
      return true;
    }
    return false;
  }
  void ExpectEnd() const {
    if (!AtEnd()) Throw("unexpected '" + Describe(t_[i_]) + "'");
  }
  static std::string Describe(const Token& t) { return t.kind == Token::kString ? "\"" + t.text + "\"" : t.text; }

 private:
  std::vector<Token> t_;
  size_t i_ = 0;
};

struct Expr {
  enum Kind { kString, kNumber, kBoolean, kUndefined, kNull, kVariable, kUnary, kBinary };
  Kind kind = kUndefined;
  std::string text;  // string value, variable name or operator
  double number = 0;
  bool boolean = false;
  std::unique_ptr<Expr> left, right;
};
using ExprPtr = std::unique_ptr<Expr>;

inline ExprPtr MakeExpr(Expr::Kind kind, std::string text = {}) {
  auto e = std::make_unique<Expr>();
  e->kind = kind;
  e->text = std::move(text);
  return e;
}

inline constexpr int kMaxNesting = 64;

// Parses an expression from the tokens' current place. Throws ScriptError.
ExprPtr ParseExpression(Tokens& tokens);

}  // namespace lf::swf::script
