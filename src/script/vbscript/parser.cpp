/*
 * Turns the token vector into a Program by recursive descent. Run reads top-level statements in a
 * loop: Function and Sub declarations go through ParseProcedure into program.procedures, keyed by
 * name, and everything else goes into program.global. Statements are chosen by their leading word.
 * Expressions descend through one method per precedence level, from Imp down to primaries and
 * their postfix calls and members. All methods share the cursor pos_ and the context fields
 * depth_, singleLineIf_, loops_ and procedure_, which check nesting, Else and Exit where they
 * occur. Every error leaves through Fail as a compilation ScriptError.
 */
#include "script/vbscript/parser.h"

#include <algorithm>
#include <set>

#include "script/vbscript/builtins.h"
#include "script/vbscript/errors.h"
#include "script/vbscript/lexer.h"

namespace lf::script::vbscript {

namespace {

// Entries are lower case and matched exactly against Token::text. A name in this set cannot be
// declared through ExpectName. "nothing" is the one entry that ParsePrimary and ParseName still
// let through as a name.
const std::set<std::string>& ReservedWords() {
  static const std::set<std::string> kWords = {
      "and",  "byref",  "byval",  "call", "case",     "class",   "const",  "dim",   "do",     "each",
      "else", "elseif", "empty",  "end",  "eqv",      "erase",   "exit",   "false", "for",    "function",
      "if",   "imp",    "in",     "is",   "loop",     "mod",     "new",    "next",  "not",    "nothing",
      "null", "on",     "option", "or",   "preserve", "private", "public", "redim", "select", "set",
      "sub",  "then",   "to",     "true", "until",    "wend",    "while",  "with",  "xor",    "property",
  };
  return kWords;
}

// Statements of the language this interpreter does not run.
const std::set<std::string>& UnsupportedStatements() {
  // Checked before the reserved words, so `Class` or `Set` fails with a message naming the word.
  // GoTo after On Error never reaches this check, because ParseOnError consumes it directly.
  static const std::set<std::string> kWords = {"class", "with", "property", "set",          "new",
                                               "goto",  "stop", "execute",  "executeglobal"};
  return kWords;
}

class Parser {
 public:
  // Cur, Ahead and Advance need a non-empty vector whose last token is kEnd, since Run and
  // IsBlockEnd stop on that kind.
  explicit Parser(std::vector<Token> tokens) : t_(std::move(tokens)) {}

  // Option Explicit is accepted here at top level; inside a procedure or block, ParseStatement
  // refuses it.
  Program Run() {
    Program program;
    for (;;) {
      SkipSeparators();
      if (Cur().kind == TokenKind::kEnd) break;
      if (StartsProcedure()) {
        ParseProcedure(program);
      } else if (Is("option")) {
        Advance();
        ExpectWord("explicit", err::kSyntax);
        program.optionExplicit = true;
        ExpectEndOfStatement();
      } else {
        // A stray closing word such as Next or Loop at top level is refused as a missing
        // statement.
        if (IsBlockEnd()) Fail(err::kExpectedStatement);
        program.global.push_back(ParseStatement());
        ExpectEndOfStatement();
      }
    }
    return program;
  }

 private:
  // --- tokens ---------------------------------------------------------------------------

  const Token& Cur() const { return t_[pos_]; }
  // Clamped to the last token, so looking past the end reads kEnd again instead of running off the
  // vector.
  const Token& Ahead(size_t n = 1) const { return t_[std::min(pos_ + n, t_.size() - 1)]; }
  void Advance() {
    // The cursor never moves past the final token, so a loop that waits for kEnd always sees it.
    if (pos_ + 1 < t_.size()) ++pos_;
  }
  // An exact comparison, so `word` must be given in lower case.
  bool Is(const char* word) const { return Cur().kind == TokenKind::kName && Cur().text == word; }
  bool IsSymbol(const char* symbol) const { return Cur().kind == TokenKind::kSymbol && Cur().text == symbol; }
  bool Accept(const char* word) {
    if (!Is(word)) return false;
    Advance();
    return true;
  }
  bool AcceptSymbol(const char* symbol) {
    if (!IsSymbol(symbol)) return false;
    Advance();
    return true;
  }
  void ExpectWord(const char* word, int error) {
    if (!Accept(word)) Fail(error);
  }
  void ExpectSymbol(const char* symbol, int error) {
    if (!AcceptSymbol(symbol)) Fail(error);
  }

  // Reports the line of the current token, which can be later than the line where the failing
  // construct began.
  [[noreturn]] void Fail(int number, const std::string& detail = {}) const {
    ScriptError error(number, ErrorDescription(number), detail);
    error.SetLine(Cur().line);
    error.SetCompilation();
    throw error;
  }

  // Else ends a statement only while a single-line If is being read, so `If c Then a Else b`
  // splits before Else. Elsewhere Else is left to IsBlockEnd.
  bool AtEndOfStatement() const {
    const TokenKind k = Cur().kind;
    return k == TokenKind::kNewLine || k == TokenKind::kColon || k == TokenKind::kEnd ||
           (singleLineIf_ > 0 && Is("else"));
  }
  void ExpectEndOfStatement() {
    if (!AtEndOfStatement()) Fail(err::kExpectedEndOfStatement);
  }
  void SkipSeparators() {
    while (Cur().kind == TokenKind::kNewLine || Cur().kind == TokenKind::kColon) Advance();
  }

  // The optional `spelling` receives the token's spelling alongside the matched text.
  std::string ExpectName(std::string* spelling = nullptr) {
    if (Cur().kind != TokenKind::kName || ReservedWords().count(Cur().text)) Fail(err::kExpectedIdentifier);
    if (spelling) *spelling = Cur().spelling;
    std::string name = Cur().text;
    Advance();
    return name;
  }

  // Guards recursion: expressions and blocks nested too deep end with "Out of memory".
  struct Nest {
    // Each live Nest adds one to depth_. Constructing one beyond kMaxNesting throws, which ends
    // the whole parse.
    explicit Nest(Parser& p) : p_(p) {
      if (++p_.depth_ > kMaxNesting) p_.Fail(err::kTooComplex);
    }
    ~Nest() { --p_.depth_; }
    Parser& p_;
  };

  // --- procedures -----------------------------------------------------------------------

  bool StartsProcedure() const {
    // Looks past an optional Public or Private, so `Private Sub x` counts as a procedure while
    // `Public x` is left to ParseDim.
    size_t n = 0;
    if (Is("public") || Is("private")) n = 1;
    const Token& word = Ahead(n);
    return word.kind == TokenKind::kName && (word.text == "function" || word.text == "sub");
  }

  // Parses `[Public|Private] Function|Sub name[(params)]`, the body, and the matching End. A
  // parameter written `x()` is accepted with empty parentheses. A trailing comma, as in `(a,)`,
  // fails in ExpectName on the `)`.
  void ParseProcedure(Program& program) {
    if (!Accept("public")) Accept("private");
    Procedure proc;
    proc.isFunction = Is("function");
    proc.line = Cur().line;
    Advance();
    proc.name = ExpectName(&proc.spelling);
    // A second procedure with the same text, in any letter case, is refused.
    if (program.procedures.count(proc.name)) Fail(err::kNameRedefined);
    if (AcceptSymbol("(")) {
      while (!IsSymbol(")")) {
        Parameter parameter;
        // ByVal clears byRef; ByRef or no keyword leaves Parameter's default.
        if (Accept("byval"))
          parameter.byRef = false;
        else
          Accept("byref");
        parameter.name = ExpectName();
        if (AcceptSymbol("(")) ExpectSymbol(")", err::kExpectedCloseParen);
        proc.parameters.push_back(parameter);
        if (!AcceptSymbol(",")) break;
      }
      ExpectSymbol(")", err::kExpectedCloseParen);
    }
    ExpectEndOfStatement();
    // procedure_ points at this local only while the body is parsed, so ParseExit can tell Exit
    // Function from Exit Sub.
    procedure_ = &proc;
    proc.body = ParseBlock();
    procedure_ = nullptr;
    ExpectWord("end", err::kExpectedEnd);
    ExpectWord(proc.isFunction ? "function" : "sub", proc.isFunction ? err::kExpectedFunction : err::kExpectedSub);
    ExpectEndOfStatement();
    // The name is copied first because `proc` is moved in the same call, and the order in which
    // arguments are evaluated is unspecified.
    const std::string name = proc.name;
    program.procedures.emplace(name, std::move(proc));
  }

  // --- statements -----------------------------------------------------------------------

  bool IsBlockEnd() const {
    // The kEnd token counts as a block end, so an unterminated block returns and the caller's
    // ExpectWord reports the specific missing keyword.
    if (Cur().kind == TokenKind::kEnd) return true;
    static const std::set<std::string> kEnds = {"end", "else", "elseif", "case", "next", "loop", "wend"};
    return Cur().kind == TokenKind::kName && kEnds.count(Cur().text);
  }

  // Stops at the closing word without consuming it, so the caller can decide what that word means,
  // for example ElseIf versus End inside an If.
  Block ParseBlock() {
    Nest nest(*this);
    Block block;
    for (;;) {
      SkipSeparators();
      if (IsBlockEnd()) return block;
      // Procedures are allowed only at top level, so a Sub inside a procedure body also fails
      // here.
      if (StartsProcedure()) Fail(err::kSyntax, "a Function or Sub inside a block");
      block.push_back(ParseStatement());
      ExpectEndOfStatement();
    }
  }

  // Takes the line of the current token, so callers create the node before advancing past the
  // leading keyword.
  std::unique_ptr<Stmt> NewStmt(StmtKind kind) {
    auto s = std::make_unique<Stmt>();
    s->kind = kind;
    s->line = Cur().line;
    return s;
  }

  std::unique_ptr<Stmt> ParseStatement() {
    if (Cur().kind != TokenKind::kName) Fail(err::kExpectedStatement);
    const std::string& word = Cur().text;
    if (UnsupportedStatements().count(word)) Fail(err::kSyntax, "'" + Cur().spelling + "' is not supported");
    // Public and Private inside a block are read as declarations, the same as Dim.
    if (word == "dim" || word == "public" || word == "private") return ParseDim();
    if (word == "redim") return ParseReDim();
    if (word == "const") return ParseConst();
    if (word == "if") return ParseIf();
    if (word == "select") return ParseSelect();
    // `For Each` and a counting `For` share the first word, so the next token decides which one is
    // parsed.
    if (word == "for") return Ahead().kind == TokenKind::kName && Ahead().text == "each" ? ParseForEach() : ParseFor();
    if (word == "do") return ParseDo();
    if (word == "while") return ParseWhile();
    if (word == "exit") return ParseExit();
    if (word == "on") return ParseOnError();
    if (word == "erase") return ParseErase();
    if (word == "call") return ParseCallKeyword();
    if (word == "option") Fail(err::kSyntax, "Option Explicit must come before other statements");
    if (ReservedWords().count(word)) Fail(err::kExpectedStatement);
    return ParseAssignmentOrCall();
  }

  // `Dim a()` gives an array with no bounds. `Dim a(2, 3)` gives two bound expressions.
  Declarator ParseDeclarator(bool allowBounds) {
    Declarator d;
    d.name = ExpectName(&d.spelling);
    if (AcceptSymbol("(")) {
      d.isArray = true;
      if (!IsSymbol(")")) {
        if (!allowBounds) Fail(err::kExpectedCloseParen);
        do d.bounds.push_back(ParseExpression());
        while (AcceptSymbol(","));
      }
      ExpectSymbol(")", err::kExpectedCloseParen);
    }
    return d;
  }

  std::unique_ptr<Stmt> ParseDim() {
    auto s = NewStmt(StmtKind::kDim);
    const bool scoped = Is("public") || Is("private");
    Advance();
    // `Public Const` is delegated whole to ParseConst, which makes its own node. The kDim node
    // built above is dropped.
    if (scoped && Is("const")) return ParseConst();
    do s->declarators.push_back(ParseDeclarator(true));
    while (AcceptSymbol(","));
    return s;
  }

  std::unique_ptr<Stmt> ParseReDim() {
    auto s = NewStmt(StmtKind::kReDim);
    Advance();
    s->preserve = Accept("preserve");
    do {
      s->declarators.push_back(ParseDeclarator(true));
      // ReDim needs at least one bound, so `ReDim a()` is refused.
      if (s->declarators.back().bounds.empty()) Fail(err::kExpectedOpenParen);
    } while (AcceptSymbol(","));
    return s;
  }

  std::unique_ptr<Stmt> ParseConst() {
    auto s = NewStmt(StmtKind::kConst);
    Advance();
    do {
      Declarator d;
      d.name = ExpectName(&d.spelling);
      ExpectSymbol("=", err::kExpectedEquals);
      d.value = ParseExpression();
      s->declarators.push_back(std::move(d));
    } while (AcceptSymbol(","));
    return s;
  }

  std::unique_ptr<Stmt> ParseIf() {
    auto s = NewStmt(StmtKind::kIf);
    Advance();
    s->conditions.push_back(ParseExpression());
    ExpectWord("then", err::kExpectedThen);
    // Any token other than a newline or colon after Then selects the one-line form. `If c Then :
    // a` is therefore still a block If.
    if (Cur().kind != TokenKind::kNewLine && Cur().kind != TokenKind::kColon) return ParseSingleLineIf(std::move(s));
    // conditions[i] pairs with blocks[i]. Each ElseIf appends one more pair, and Else fills
    // elseBlock.
    s->blocks.push_back(ParseBlock());
    for (;;) {
      if (Accept("elseif")) {
        s->conditions.push_back(ParseExpression());
        ExpectWord("then", err::kExpectedThen);
        s->blocks.push_back(ParseBlock());
      } else if (Accept("else")) {
        s->hasElse = true;
        s->elseBlock = ParseBlock();
      } else {
        break;
      }
    }
    ExpectWord("end", err::kExpectedEnd);
    ExpectWord("if", err::kExpectedIf);
    return s;
  }

  // If c Then a : b Else d : e, all on one line.
  std::unique_ptr<Stmt> ParseSingleLineIf(std::unique_ptr<Stmt> s) {
    Nest nest(*this);
    ++singleLineIf_;
    auto statements = [this] {
      Block block;
      for (;;) {
        block.push_back(ParseStatement());
        ExpectEndOfStatement();
        // Repeated colons are skipped. A newline, the end of the input or Else closes the list.
        if (Cur().kind != TokenKind::kColon) return block;
        while (Cur().kind == TokenKind::kColon) Advance();
        if (Cur().kind == TokenKind::kNewLine || Cur().kind == TokenKind::kEnd || Is("else")) return block;
      }
    };
    s->blocks.push_back(statements());
    if (Accept("else")) {
      s->hasElse = true;
      s->elseBlock = statements();
    }
    --singleLineIf_;
    // Ahead's text is compared without checking its kind.
    if (Cur().kind == TokenKind::kName && Cur().text == "end" && Ahead().text == "if") {
      Advance();  // a stray End If after a one-line If is tolerated
      Advance();
    }
    return s;
  }

  std::unique_ptr<Stmt> ParseSelect() {
    auto s = NewStmt(StmtKind::kSelect);
    Advance();
    // The value follows `Select Case`. The clauses must start right after it, because any other
    // statement there makes ExpectWord("end") fail.
    ExpectWord("case", err::kExpectedCase);
    s->value = ParseExpression();
    ExpectEndOfStatement();
    // Needed because the cursor still sits on the newline that ExpectEndOfStatement only checked.
    SkipSeparators();
    while (Accept("case")) {
      // Case Else ends the clause list, so it must be the last clause before End Select.
      if (Accept("else")) {
        s->hasElse = true;
        s->elseBlock = ParseBlock();
        break;
      }
      std::vector<ExprPtr> values;
      do values.push_back(ParseExpression());
      while (AcceptSymbol(","));
      // `Case 1, 2` becomes one vector in caseValues, paired with the block at the same index.
      s->caseValues.push_back(std::move(values));
      s->blocks.push_back(ParseBlock());
    }
    ExpectWord("end", err::kExpectedEnd);
    ExpectWord("select", err::kExpectedSelect);
    return s;
  }

  std::unique_ptr<Stmt> ParseFor() {
    auto s = NewStmt(StmtKind::kFor);
    Advance();
    // Repeats ExpectName's test so that a bad loop variable reports kInvalidForVariable instead of
    // kExpectedIdentifier.
    if (Cur().kind != TokenKind::kName || ReservedWords().count(Cur().text)) Fail(err::kInvalidForVariable);
    s->variable = ExpectName();
    ExpectSymbol("=", err::kExpectedEquals);
    s->value = ParseExpression();
    ExpectWord("to", err::kExpectedTo);
    s->limit = ParseExpression();
    // Step is not a reserved word, so it is matched here by text. Without it, s->step stays empty.
    if (Accept("step")) s->step = ParseExpression();
    ExpectEndOfStatement();
    s->blocks.push_back(LoopBody(ExitKind::kFor));
    ExpectWord("next", err::kExpectedNext);
    // The name after Next is optional. A different name is left in place, and the caller's
    // end-of-statement check then fails.
    if (Cur().kind == TokenKind::kName && Cur().text == s->variable) Advance();
    return s;
  }

  std::unique_ptr<Stmt> ParseForEach() {
    auto s = NewStmt(StmtKind::kForEach);
    // These two advances skip both `For` and `Each`.
    Advance();
    Advance();
    s->variable = ExpectName();
    ExpectWord("in", err::kExpectedIn);
    s->value = ParseExpression();
    ExpectEndOfStatement();
    // For Each registers as kFor as well, so Exit For leaves either kind of For loop.
    s->blocks.push_back(LoopBody(ExitKind::kFor));
    ExpectWord("next", err::kExpectedNext);
    if (Cur().kind == TokenKind::kName && Cur().text == s->variable) Advance();
    return s;
  }

  Block LoopBody(ExitKind kind) {
    // A stack, so Exit can find any enclosing loop; it is popped once the body is parsed.
    loops_.push_back(kind);
    Block body = ParseBlock();
    loops_.pop_back();
    return body;
  }

  std::unique_ptr<Stmt> ParseDo() {
    auto s = NewStmt(StmtKind::kDo);
    Advance();
    // The condition may sit at the top (`Do While x`) or after Loop (`Loop Until x`), but not at
    // both. A second one fails with expected end of statement.
    if (Is("while") || Is("until")) {
      s->until = Is("until");
      Advance();
      s->value = ParseExpression();
    }
    ExpectEndOfStatement();
    s->blocks.push_back(LoopBody(ExitKind::kDo));
    ExpectWord("loop", err::kExpectedLoop);
    if (Is("while") || Is("until")) {
      if (s->value) Fail(err::kExpectedEndOfStatement);
      s->until = Is("until");
      // Only the bottom form clears testFirst; the top form and a bare Do keep the Stmt default.
      s->testFirst = false;
      Advance();
      s->value = ParseExpression();
    }
    return s;
  }

  std::unique_ptr<Stmt> ParseWhile() {
    auto s = NewStmt(StmtKind::kDo);
    Advance();
    s->value = ParseExpression();
    ExpectEndOfStatement();
    // ParseExit never searches for kSub, so this entry only marks the level. An Exit Do inside
    // While is accepted only when some enclosing Do is also on the stack.
    loops_.push_back(ExitKind::kSub);  // Exit Do does not leave a While loop
    s->blocks.push_back(ParseBlock());
    loops_.pop_back();
    ExpectWord("wend", err::kExpectedWend);
    return s;
  }

  std::unique_ptr<Stmt> ParseExit() {
    auto s = NewStmt(StmtKind::kExit);
    Advance();
    // Scans the whole stack, not just the innermost loop. Exit For inside a Do nested in a For is
    // therefore accepted.
    auto inLoop = [this](ExitKind kind) {
      for (ExitKind k : loops_)
        if (k == kind) return true;
      return false;
    };
    if (Accept("do")) {
      s->exitKind = ExitKind::kDo;
      if (!inLoop(ExitKind::kDo)) Fail(err::kInvalidExit);
    } else if (Accept("for")) {
      s->exitKind = ExitKind::kFor;
      if (!inLoop(ExitKind::kFor)) Fail(err::kInvalidExit);
    } else if (Accept("function")) {
      s->exitKind = ExitKind::kFunction;
      // Exit Function is valid only inside a Function, and Exit Sub only inside a Sub. At top
      // level procedure_ is null, so both fail.
      if (!procedure_ || !procedure_->isFunction) Fail(err::kInvalidExit);
    } else if (Accept("sub")) {
      s->exitKind = ExitKind::kSub;
      if (!procedure_ || procedure_->isFunction) Fail(err::kInvalidExit);
    } else {
      Fail(err::kInvalidExit);
    }
    return s;
  }

  std::unique_ptr<Stmt> ParseOnError() {
    auto s = NewStmt(StmtKind::kOnError);
    Advance();
    ExpectWord("error", err::kSyntax);
    if (Accept("resume")) {
      ExpectWord("next", err::kSyntax);
      s->resumeNext = true;
    } else {
      ExpectWord("goto", err::kSyntax);
      // Only a number token equal to zero is accepted. That form leaves resumeNext at its default.
      if (Cur().kind != TokenKind::kNumber || ToDouble(Cur().value) != 0)
        Fail(err::kSyntax, "only On Error GoTo 0 is supported");
      Advance();
    }
    return s;
  }

  std::unique_ptr<Stmt> ParseErase() {
    auto s = NewStmt(StmtKind::kErase);
    Advance();
    // Takes exactly one name; a list of names fails the caller's end-of-statement check.
    s->variable = ExpectName();
    return s;
  }

  std::unique_ptr<Stmt> ParseCallKeyword() {
    auto s = NewStmt(StmtKind::kCall);
    Advance();
    // `Call Foo(1, 2)` keeps its parentheses as an ordinary kCall expression, so no parenthesis
    // rule applies here.
    s->target = ParsePostfix(ParseName());
    return s;
  }

  // `a = 1`, `a(2) = 1`, `Foo 1, 2`, `Foo(1)`, `Foo (1) + 2, 3`, `Err.Raise 5`.
  std::unique_ptr<Stmt> ParseAssignmentOrCall() {
    // Start of the name, saved so the statement can be read a second time as a call without
    // parentheses.
    const size_t start = pos_;
    auto s = NewStmt(StmtKind::kCall);
    ExprPtr target = ParsePostfix(ParseName());
    // An assignment target can be a name, a member, or an element written as a call such as `a(2)
    // = 1`. The `=` is taken here, so inside expressions `=` is always a comparison.
    if (AcceptSymbol("=")) {
      s->kind = StmtKind::kAssign;
      if (target->kind == ExprKind::kCall && target->parenthesized) Fail(err::kSyntax);
      s->target = std::move(target);
      s->value = ParseExpression();
      return s;
    }
    if (AtEndOfStatement()) {
      // `Foo(1, 2)` as a statement is refused when the callee is a plain name. `Obj.M(1, 2)`, with
      // a member as callee, passes.
      if (target->kind == ExprKind::kCall && target->args.size() > 1 && target->target->kind == ExprKind::kName)
        Fail(err::kParenthesesOnSubCall);
      // `Foo(1)` alone is kept as a call whose single argument is marked parenthesized, as if
      // written `Foo (1)`.
      if (target->kind == ExprKind::kCall && target->args.size() == 1) target->args[0]->parenthesized = true;
      s->target = std::move(target);
      return s;
    }
    // Arguments without parentheses: read again from the name, taking members but no call.
    pos_ = start;
    ExprPtr callee = ParseName();
    while (IsSymbol(".")) callee = Member(std::move(callee));
    auto call = NewExpr(ExprKind::kCall);
    call->target = std::move(callee);
    call->args = ParseArguments([this] { return AtEndOfStatement(); });
    s->target = Checked(std::move(call));
    return s;
  }

  // --- expressions ----------------------------------------------------------------------

  ExprPtr NewExpr(ExprKind kind) {
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->line = Cur().line;
    return e;
  }

  // Sets the depth of a composite node from its children, failing past the bound.
  ExprPtr Checked(ExprPtr e) {
    int below = 0;
    if (e->target) below = e->target->depth;
    if (e->right) below = std::max(below, e->right->depth);
    for (const ExprPtr& arg : e->args) below = std::max(below, arg->depth);
    e->depth = below + 1;
    if (e->depth > kMaxExpressionDepth) Fail(err::kTooComplex);
    return e;
  }

  ExprPtr Binary(BinaryOp op, ExprPtr left, ExprPtr right) {
    auto e = NewExpr(ExprKind::kBinary);
    e->op = op;
    e->target = std::move(left);
    e->right = std::move(right);
    return Checked(std::move(e));
  }

  ExprPtr ParseExpression() {
    // Each parenthesis or argument list starts a new ParseExpression, so Nest counts that nesting.
    Nest nest(*this);
    return ParseImp();
  }

  // One level of left-associative binary operators named by words.
  template <typename Next>
  ExprPtr WordLevel(const char* word, BinaryOp op, Next next) {
    ExprPtr left = (this->*next)();
    while (Accept(word)) left = Binary(op, std::move(left), (this->*next)());
    return left;
  }
  ExprPtr ParseImp() { return WordLevel("imp", BinaryOp::kImp, &Parser::ParseEqv); }
  ExprPtr ParseEqv() { return WordLevel("eqv", BinaryOp::kEqv, &Parser::ParseXor); }
  ExprPtr ParseXor() { return WordLevel("xor", BinaryOp::kXor, &Parser::ParseOr); }
  ExprPtr ParseOr() { return WordLevel("or", BinaryOp::kOr, &Parser::ParseAnd); }
  ExprPtr ParseAnd() { return WordLevel("and", BinaryOp::kAnd, &Parser::ParseNot); }

  // Not binds looser than comparisons, so `Not a = b` is `Not (a = b)`. Each Not recurses under
  // its own Nest, which bounds `Not Not ... x`.
  ExprPtr ParseNot() {
    if (!Accept("not")) return ParseComparison();
    Nest nest(*this);
    auto e = NewExpr(ExprKind::kNot);
    e->target = ParseNot();
    return Checked(std::move(e));
  }

  // Is and the six comparison symbols share one left-associative level, so `a = b = c` is `(a = b)
  // = c`. Symbols match by exact text, so the order of kOps does not matter.
  ExprPtr ParseComparison() {
    static const std::pair<const char*, BinaryOp> kOps[] = {
        {"=", BinaryOp::kEqual},   {"<>", BinaryOp::kNotEqual},  {"<", BinaryOp::kLess},
        {">", BinaryOp::kGreater}, {"<=", BinaryOp::kLessEqual}, {">=", BinaryOp::kGreaterEqual}};
    ExprPtr left = ParseConcat();
    for (;;) {
      if (Accept("is")) {
        left = Binary(BinaryOp::kIs, std::move(left), ParseConcat());
        continue;
      }
      const auto* found =
          std::find_if(std::begin(kOps), std::end(kOps), [this](auto& op) { return IsSymbol(op.first); });
      if (found == std::end(kOps)) return left;
      Advance();
      left = Binary(found->second, std::move(left), ParseConcat());
    }
  }

  // & binds looser than + and -, so `1 + 2 & 3` is `(1 + 2) & 3`.
  ExprPtr ParseConcat() {
    ExprPtr left = ParseAdditive();
    while (AcceptSymbol("&")) left = Binary(BinaryOp::kConcat, std::move(left), ParseAdditive());
    return left;
  }

  ExprPtr ParseAdditive() {
    ExprPtr left = ParseMod();
    for (;;) {
      if (AcceptSymbol("+"))
        left = Binary(BinaryOp::kAdd, std::move(left), ParseMod());
      else if (AcceptSymbol("-"))
        left = Binary(BinaryOp::kSubtract, std::move(left), ParseMod());
      else
        return left;
    }
  }

  ExprPtr ParseMod() { return WordLevel("mod", BinaryOp::kMod, &Parser::ParseIntDivide); }

  ExprPtr ParseIntDivide() {
    ExprPtr left = ParseMultiplicative();
    while (AcceptSymbol("\\")) left = Binary(BinaryOp::kIntDivide, std::move(left), ParseMultiplicative());
    return left;
  }

  ExprPtr ParseMultiplicative() {
    ExprPtr left = ParseUnary();
    for (;;) {
      if (AcceptSymbol("*"))
        left = Binary(BinaryOp::kMultiply, std::move(left), ParseUnary());
      else if (AcceptSymbol("/"))
        left = Binary(BinaryOp::kDivide, std::move(left), ParseUnary());
      else
        return left;
    }
  }

  // Unary plus builds no node. Unary minus binds looser than ^, so `-2 ^ 2` is `-(2 ^ 2)`. Each
  // sign is guarded by Nest, so long runs like `- - - x` are bounded.
  ExprPtr ParseUnary() {
    if (AcceptSymbol("+")) {
      Nest nest(*this);
      return ParseUnary();
    }
    if (!IsSymbol("-")) return ParsePower();
    Advance();
    Nest nest(*this);
    return Negated(ParseUnary());
  }

  ExprPtr Negated(ExprPtr operand) {
    // A negative number written in the script stays a literal.
    if (operand->kind == ExprKind::kLiteral && operand->value.IsNumeric() && !operand->parenthesized) {
      operand->value = Negate(operand->value);
      return operand;
    }
    auto e = NewExpr(ExprKind::kNegate);
    e->target = std::move(operand);
    return Checked(std::move(e));
  }

  // Left-associative, so `2 ^ 3 ^ 2` is `(2 ^ 3) ^ 2`. The exponent may carry one leading minus,
  // as in `2 ^ -1`.
  ExprPtr ParsePower() {
    ExprPtr left = ParsePrimary();
    while (AcceptSymbol("^")) {
      ExprPtr right;
      if (AcceptSymbol("-"))
        right = Negated(ParsePrimary());
      else
        right = ParsePrimary();
      left = Binary(BinaryOp::kPower, std::move(left), std::move(right));
    }
    return left;
  }

  ExprPtr Literal(Value value) {
    auto e = NewExpr(ExprKind::kLiteral);
    e->value = std::move(value);
    return e;
  }

  ExprPtr ParsePrimary() {
    // The reference stays valid across Advance because t_ is never changed during parsing.
    const Token& token = Cur();
    if (token.kind == TokenKind::kNumber || token.kind == TokenKind::kString) {
      ExprPtr e = Literal(token.value);
      Advance();
      return e;
    }
    if (AcceptSymbol("(")) {
      ExprPtr e = ParseExpression();
      ExpectSymbol(")", err::kExpectedCloseParen);
      e->parenthesized = true;
      return e;
    }
    if (token.kind != TokenKind::kName) Fail(err::kExpectedExpression);
    if (token.text == "true" || token.text == "false") {
      ExprPtr e = Literal(Value::Boolean(token.text == "true"));
      Advance();
      return e;
    }
    if (token.text == "empty" || token.text == "null") {
      ExprPtr e = Literal(token.text == "null" ? Value::Null() : Value());
      Advance();
      return e;
    }
    if (token.text == "new") Fail(err::kSyntax, "classes are not supported");
    if (token.text != "nothing" && ReservedWords().count(token.text)) Fail(err::kExpectedExpression);
    Value constant;
    // Builtin constants are checked before names, so a read of any name that BuiltinConstant knows
    // becomes its literal value.
    if (BuiltinConstant(token.text, constant)) {
      ExprPtr e = Literal(std::move(constant));
      Advance();
      return e;
    }
    return ParsePostfix(ParseName());
  }

  ExprPtr ParseName() {
    if (Cur().kind != TokenKind::kName) Fail(err::kExpectedIdentifier);
    // Nothing passes as a name node; every other reserved word is refused.
    if (ReservedWords().count(Cur().text) && Cur().text != "nothing") Fail(err::kExpectedStatement);
    auto e = NewExpr(ExprKind::kName);
    e->name = Cur().text;
    e->spelling = Cur().spelling;
    Advance();
    return e;
  }

  // The word after the dot is checked only for kind, so a reserved word is allowed as a member
  // name.
  ExprPtr Member(ExprPtr object) {
    Advance();  // the dot
    auto e = NewExpr(ExprKind::kMember);
    if (Cur().kind != TokenKind::kName) Fail(err::kExpectedIdentifier);
    e->name = Cur().text;
    e->spelling = Cur().spelling;
    Advance();
    e->target = std::move(object);
    return Checked(std::move(e));
  }

  // Chains members and calls in any order, as in `a.b(1).c(2)`. Each argument list opens a Nest,
  // so `f(f(f(...)))` is bounded.
  ExprPtr ParsePostfix(ExprPtr e) {
    for (;;) {
      if (IsSymbol(".")) {
        e = Member(std::move(e));
      } else if (AcceptSymbol("(")) {
        Nest nest(*this);
        auto call = NewExpr(ExprKind::kCall);
        call->target = std::move(e);
        call->args = ParseArguments([this] { return IsSymbol(")"); });
        ExpectSymbol(")", err::kExpectedCloseParen);
        e = Checked(std::move(call));
      } else {
        return e;
      }
    }
  }

  // A comma-separated list up to `atEnd`; a left-out argument is a kMissing.
  template <typename AtEnd>
  std::vector<ExprPtr> ParseArguments(AtEnd atEnd) {
    std::vector<ExprPtr> args;
    if (atEnd()) return args;
    for (;;) {
      if (IsSymbol(",") || atEnd())
        args.push_back(NewExpr(ExprKind::kMissing));
      else
        args.push_back(ParseExpression());
      if (!AcceptSymbol(",")) return args;
    }
  }

  std::vector<Token> t_;
  size_t pos_ = 0;
  // The number of live Nest guards: open blocks, expressions, Nots, signs and argument lists.
  int depth_ = 0;
  int singleLineIf_ = 0;
  // Kinds of the loops enclosing the cursor, innermost last.
  std::vector<ExitKind> loops_;
  // Non-owning. It points at the procedure whose body is being parsed and is null everywhere else.
  const Procedure* procedure_ = nullptr;
};

}  // namespace

// Any error from Tokenize is raised before parsing starts.
Program Parse(const std::u16string& source) { return Parser(Tokenize(source)).Run(); }

}  // namespace lf::script::vbscript
