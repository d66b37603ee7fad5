/*
 * Turns one script line into tokens and parses expressions from a token stream. The lexer picks
 * each token's kind by its first character: '#' (comment or colour), a quote, a digit, a name
 * start, a slash path, or otherwise an operator. The parser is recursive descent with one level
 * per precedence, from or down to and, comparisons, &, + and -, *, / and %, unary and primary
 * values; every binary level groups left to right. Nesting depth and the number of operators are
 * capped so the recursive code generation that walks the tree stays bounded.
 */
#include "swf/movie_script_syntax.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <new>
#include <set>
#include <utility>

namespace lf::swf::script {

namespace {

bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }
bool IsNameChar(char c) {
  // '.' and ':' are name characters, so "clip.x" and "clip:x" each stay one token. Digits and
  // these characters may only follow the first character.
  return IsNameStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == ':';
}
// Counting '\r' as blank lets lines with CRLF endings lex like plain ones.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Lexer {
 public:
  explicit Lexer(std::string_view line) : s_(line) {}

  std::vector<Token> Run() {
    std::vector<Token> out;
    while (true) {
      while (pos_ < s_.size() && IsBlank(s_[pos_])) ++pos_;
      if (pos_ >= s_.size()) break;
      char c = s_[pos_];
      if (c == '#') {
        // A comment ends the line. Everything after it is ignored.
        if (IsCommentStart()) break;
        out.push_back(Colour());
      } else if (c == '"') {
        out.push_back(String());
      } else if (std::isdigit(static_cast<unsigned char>(c))) {
        out.push_back(Number());
      } else if (IsNameStart(c)) {
        out.push_back(Name(pos_));
      } else if (c == '/' && IsPathStart()) {
        out.push_back(Name(pos_));
      } else {
        out.push_back(Operator());
      }
    }
    return out;
  }

 private:
  // "#" at the start of a line or followed by a blank begins a comment; "#RRGGBB" is a colour.
  bool IsCommentStart() const {
    bool onlyBlanksBefore = true;
    for (size_t i = 0; i < pos_; ++i) onlyBlanksBefore = onlyBlanksBefore && IsBlank(s_[i]);
    // A '#' as the line's last character is also a comment.
    return onlyBlanksBefore || pos_ + 1 >= s_.size() || IsBlank(s_[pos_ + 1]);
  }

  // A slash path ("/:score", "/clip:x") stands where an operand may begin; "a/b" divides.
  bool IsPathStart() const {
    if (pos_ + 1 >= s_.size()) return false;
    char next = s_[pos_ + 1];
    bool pathChar = next == ':' || next == '/' || IsNameStart(next) || std::isdigit(static_cast<unsigned char>(next));
    if (!pathChar) return false;
    if (pos_ == 0) return true;
    char prev = s_[pos_ - 1];
    // A slash right after a name, ')' or a closing quote is division. Elsewhere it starts a path.
    // For example, "(a)/b" divides, while "x = /:score" reads a path.
    return !(IsNameChar(prev) || prev == ')' || prev == '"');
  }

  Token Colour() {
    size_t start = pos_++;
    uint32_t rgb = 0;
    int digits = 0;
    while (pos_ < s_.size() && HexDigit(s_[pos_]) >= 0) {
      rgb = (rgb << 4) | static_cast<uint32_t>(HexDigit(s_[pos_++]));
      ++digits;
    }
    // Exactly six hex digits are required, followed by a blank, a comma or the end of the line.
    if (digits != 6 || (pos_ < s_.size() && !IsBlank(s_[pos_]) && s_[pos_] != ','))
      Throw("a colour is written #RRGGBB (found '" + std::string(s_.substr(start, pos_ - start + 1)) + "')");
    Token t;
    t.kind = Token::kColour;
    t.text = std::string(s_.substr(start, pos_ - start));
    // Swaps the outer bytes so red ends up in the low byte. For example, #112233 reads as 0x112233
    // and is stored as 0x332211.
    t.colour = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
    return t;
  }

  Token String() {
    ++pos_;
    Token t;
    t.kind = Token::kString;
    while (true) {
      if (pos_ >= s_.size()) Throw("text in quotes has no closing \"");
      char c = s_[pos_++];
      if (c == '"') break;
      if (c != '\\') {
        t.text.push_back(c);
        continue;
      }
      if (pos_ >= s_.size()) Throw("text in quotes has no closing \"");
      char e = s_[pos_++];
      switch (e) {
        case '"': t.text.push_back('"'); break;
        case '\\': t.text.push_back('\\'); break;
        case 'n': t.text.push_back('\n'); break;
        case 'r': t.text.push_back('\r'); break;
        case 't': t.text.push_back('\t'); break;
        // Only these five escapes are accepted. Any other backslash sequence is an error.
        default: Throw(std::string("unknown escape \\") + e + " (use \\\", \\\\, \\n, \\r or \\t)");
      }
    }
    return t;
  }

  Token Number() {
    size_t start = pos_;
    while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    // A fraction is taken only when a digit follows the dot. In "1." the dot is left over, and
    // Operator refuses it.
    if (pos_ + 1 < s_.size() && s_[pos_] == '.' && std::isdigit(static_cast<unsigned char>(s_[pos_ + 1]))) {
      ++pos_;
      while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    }
    // A letter straight after the digits, as in "12px", is an error rather than two tokens.
    if (pos_ < s_.size() && IsNameStart(s_[pos_]))
      Throw("'" + std::string(s_.substr(start, pos_ - start + 1)) + "' is not a number");
    Token t;
    t.kind = Token::kNumber;
    t.text = std::string(s_.substr(start, pos_ - start));
    // strtod sees only digits and at most one dot, with no sign or exponent.
    t.number = std::strtod(t.text.c_str(), nullptr);
    return t;
  }

  Token Name(size_t start) {
    ++pos_;
    bool path = s_[start] == '/';
    while (pos_ < s_.size() && (IsNameChar(s_[pos_]) || (path && s_[pos_] == '/'))) ++pos_;
    Token t;
    t.kind = Token::kName;
    t.text = std::string(s_.substr(start, pos_ - start));
    return t;
  }

  Token Operator() {
    static const char* kTwo[] = {"==", "!=", "<=", ">=", "&&", "||"};
    Token t;
    t.kind = Token::kOp;
    // Two-character operators are tried first, so "<=" is not lexed as "<" followed by "=".
    for (const char* op : kTwo) {
      if (s_.substr(pos_, 2) == op) {
        t.text = op;
        pos_ += 2;
        return t;
      }
    }
    char c = s_[pos_];
    if (std::string_view("=<>+-*/%&!(),").find(c) == std::string_view::npos) {
      Throw("unexpected character '" + std::string(1, c) + "'");
    }
    t.text = std::string(1, c);
    ++pos_;
    return t;
  }

  std::string_view s_;
  size_t pos_ = 0;
};

// Bounds the tree depth of a long chain such as 1+1+...+1, which code generation walks recursively.
constexpr int kMaxOperators = 1000;

class ExprParser {
 public:
  explicit ExprParser(Tokens& tokens) : t_(tokens) {}

  ExprPtr Parse() { return Or(); }

 private:
  using Level = ExprPtr (ExprParser::*)();

  // Parses one precedence level: a left operand from the next level, then any run of this level's
  // operators, each folding the tree to the left. For example, 1-2-3 becomes (1-2)-3. Word
  // operators match name tokens and symbols match operator tokens, both compared exactly, so "AND"
  // is not an operator.
  ExprPtr Binary(Level next, std::initializer_list<std::pair<const char*, const char*>> ops) {
    ExprPtr left = (this->*next)();
    while (true) {
      const char* matched = nullptr;
      for (const auto& [written, op] : ops) {
        const Token* p = t_.Peek();
        bool isWord = std::isalpha(static_cast<unsigned char>(written[0]));
        if (p && p->kind == (isWord ? Token::kName : Token::kOp) && p->text == written) {
          t_.Take();
          matched = op;
          break;
        }
      }
      if (!matched) return left;
      CountOperator();
      auto node = MakeExpr(Expr::kBinary, matched);
      node->left = std::move(left);
      node->right = (this->*next)();
      left = std::move(node);
    }
  }

  // "||" and "&&" build the same nodes as "or" and "and".
  ExprPtr Or() { return Binary(&ExprParser::And, {{"or", "or"}, {"||", "or"}}); }
  ExprPtr And() { return Binary(&ExprParser::Compare, {{"and", "and"}, {"&&", "and"}}); }
  ExprPtr Compare() {
    return Binary(&ExprParser::Concat,
                  {{"==", "=="}, {"!=", "!="}, {"<=", "<="}, {">=", ">="}, {"<", "<"}, {">", ">"}});
  }
  ExprPtr Concat() { return Binary(&ExprParser::Sum, {{"&", "&"}}); }
  ExprPtr Sum() { return Binary(&ExprParser::Product, {{"+", "+"}, {"-", "-"}}); }
  ExprPtr Product() { return Binary(&ExprParser::Unary, {{"*", "*"}, {"/", "/"}, {"%", "%"}}); }

  // Prefix operators nest to the right, as in "!!x" or "- -x". "not" is the word form of "!". Each
  // one counts toward both the depth cap and the operator cap.
  ExprPtr Unary() {
    std::string op;
    if (t_.TakeOp("!") || t_.TakeWord("not"))
      op = "!";
    else if (t_.TakeOp("-"))
      op = "-";
    if (op.empty()) return Primary();
    if (++depth_ > kMaxNesting) Throw("the expression is nested too deeply");
    CountOperator();
    auto node = MakeExpr(Expr::kUnary, op);
    node->left = Unary();
    --depth_;
    return node;
  }

  ExprPtr Primary() {
    if (t_.AtEnd()) Throw("a value is missing at the end of the line");
    Token tok = t_.Take();
    switch (tok.kind) {
      case Token::kString: return MakeExpr(Expr::kString, tok.text);
      case Token::kNumber: {
        auto e = MakeExpr(Expr::kNumber, tok.text);
        e->number = tok.number;
        return e;
      }
      case Token::kName: return NameValue(tok.text);
      case Token::kOp:
        if (tok.text == "(") {
          // Parentheses count toward the same depth as prefix operators.
          if (++depth_ > kMaxNesting) Throw("the expression is nested too deeply");
          ExprPtr inner = Or();
          if (!t_.TakeOp(")")) Throw("a ')' is missing");
          --depth_;
          return inner;
        }
        break;
      case Token::kColour: break;
    }
    Throw("a value was expected, not '" + Tokens::Describe(tok) + "'");
  }

  static ExprPtr NameValue(const std::string& name) {
    // The literals true, false, undefined and null are recognised only in this exact lower-case
    // spelling. Any other name is a variable unless it is reserved.
    if (name == "true" || name == "false") {
      auto e = MakeExpr(Expr::kBoolean);
      e->boolean = name == "true";
      return e;
    }
    if (name == "undefined") return MakeExpr(Expr::kUndefined);
    if (name == "null") return MakeExpr(Expr::kNull);
    static const std::set<std::string> kReserved = {"and", "or", "not", "then"};
    if (kReserved.count(name)) Throw("'" + name + "' cannot stand here");
    return MakeExpr(Expr::kVariable, name);
  }

  void CountOperator() {
    // The count covers one whole expression. ParseExpression creates a fresh parser for each call,
    // so each expression starts from zero.
    if (++operators_ > kMaxOperators) Throw("the expression is too long");
  }

  Tokens& t_;
  int depth_ = 0;
  int operators_ = 0;
};

}  // namespace

std::vector<Token> Lex(std::string_view line) { return Lexer(line).Run(); }

ExprPtr ParseExpression(Tokens& tokens) { return ExprParser(tokens).Parse(); }

}  // namespace lf::swf::script
