/*
 * Compiles a line-based movie script into an AVM1 movie. Run feeds each line to CompileLine, which
 * dispatches on the lower-cased first word. Settings must come before the first frame. A frame
 * line opens a new Frame. A text line declares an edit field. Any other word is assembled as a
 * command into the current frame's avm1::Assembler. After the last line, CheckTextNames and
 * CheckGotos validate cross-references, then Build turns the frames into tags and serializes the
 * movie. Every error is thrown as ScriptError and reported once as "source:line: message".
 */
#include "swf/movie_script.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <tuple>

#include "platform/ascii.h"
#include "swf/avm1.h"
#include "swf/movie_script_syntax.h"
#include "swf/tags.h"

namespace lf::swf {
namespace {

using namespace script;

// Whole numbers in the int32 range use the integer push. Everything else is pushed as a double.
// For example, 3 becomes PushInt(3), while 2.5 and 3e10 become doubles.
void PushNumber(avm1::Assembler& out, double n) {
  if (std::floor(n) == n && n >= -2147483648.0 && n <= 2147483647.0) {
    out.PushInt(static_cast<int32_t>(n));
  } else {
    out.Push(avm1::Value::Double(n));
  }
}

// Emits stack code: operands are pushed first, then the operator action consumes them.
void Emit(const Expr& e, avm1::Assembler& out) {
  using avm1::Value;
  switch (e.kind) {
    case Expr::kString: out.PushString(e.text); return;
    case Expr::kNumber: PushNumber(out, e.number); return;
    case Expr::kBoolean: out.Push(Value::Boolean(e.boolean)); return;
    case Expr::kUndefined: out.Push(Value::Undefined()); return;
    case Expr::kNull: out.Push(Value::Null()); return;
    // The variable's name is pushed, then GetVariable replaces it on the stack with its value.
    case Expr::kVariable: out.PushString(e.text).GetVariable(); return;
    case Expr::kUnary:
      // Negation is emitted as 0 - x: zero is pushed, then the operand, then Subtract.
      if (e.text == "-") {
        out.PushInt(0);
        Emit(*e.left, out);
        out.Action(avm1::kSubtract);
      } else {
        // The parser builds only "-" and "!" as unary operators, so every other case is logical
        // not.
        Emit(*e.left, out);
        out.Not();
      }
      return;
    case Expr::kBinary: break;
  }
  const std::string& op = e.text;
  // a > b is b < a; a <= b is not (b < a); a >= b is not (a < b).
  bool swap = op == ">" || op == "<=";
  // For > and <= the right operand is pushed first, so Less2 computes right < left.
  Emit(swap ? *e.right : *e.left, out);
  Emit(swap ? *e.left : *e.right, out);
  // & is string concatenation, and == and != both use Equals2. Every operator the parser builds is
  // in this table, so at() finds each one.
  static const std::map<std::string, uint8_t> kOps = {
      {"+", avm1::kAdd2},   {"-", avm1::kSubtract},  {"*", avm1::kMultiply}, {"/", avm1::kDivide},
      {"%", avm1::kModulo}, {"&", avm1::kStringAdd}, {"==", avm1::kEquals2}, {"!=", avm1::kEquals2},
      {"<", avm1::kLess2},  {">", avm1::kLess2},     {"<=", avm1::kLess2},   {">=", avm1::kLess2},
      {"and", avm1::kAnd},  {"or", avm1::kOr}};
  out.Action(kOps.at(op));
  // These three operators are the negation of the Equals2 or Less2 result just emitted.
  if (op == "!=" || op == "<=" || op == ">=") out.Not();
}

// The text of a literal as the movie would turn it into a string; nullopt for other expressions.
std::optional<std::string> LiteralText(const Expr& e) {
  if (e.kind == Expr::kString) return e.text;
  if (e.kind == Expr::kNumber) return e.text;
  return std::nullopt;
}

// ---------------------------------------------------------------- the movie

struct TextField {
  // line is the source line used in later error messages. A height of 0 means not given; Text
  // replaces it with size + 8.
  int line = 0;
  std::string name;
  int x = 0, y = 0, width = 200, height = 0;
  std::string variable;
  // When absent, no initial text is written and the has-text flag stays clear.
  std::optional<std::string> text;
  int size = 12;
  uint32_t colour = 0;
  std::string font = "_sans";
  bool bold = false, italic = false;
  bool border = false, multiline = false, wordWrap = false, input = false, password = false;
  bool selectable = false, html = false;
  // When set, EditTextBody writes the layout block (alignment, margins, indent, leading).
  std::optional<uint8_t> align;
};

struct Frame {
  std::string label;
  std::vector<TextField> texts;
  avm1::Assembler actions;
  // Set by every command line in the frame. Only frames with it set get a DoAction tag.
  bool hasActions = false;
  std::optional<avm1::Assembler::Label> end;  // where a goto leaves the frame's commands
};

// Recorded for each goto so CheckGotos can check the target once all frames and labels are known.
// line lets that error point back to the goto.
struct GotoRef {
  int line;
  std::string label;  // empty: a frame number
  int frame = 0;
};

struct Settings {
  int width = 550, height = 400;
  double rate = 12;
  // The default is white. Colours from the script arrive with red in the low byte.
  uint32_t background = 0xFFFFFF;
  int version = 8;
};

// Refuses anything but a whole number inside lo..hi. The message quotes the offending token.
int ToInt(const Token& t, const std::string& what, int lo, int hi) {
  if (t.kind != Token::kNumber || std::floor(t.number) != t.number || t.number < lo || t.number > hi) {
    Throw(what + " must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + " (found '" +
          Tokens::Describe(t) + "')");
  }
  return static_cast<int>(t.number);
}

int TakeInt(Tokens& t, const std::string& what, int lo, int hi) {
  if (t.AtEnd()) Throw(what + " is missing");
  // The lexer reads only unsigned numbers, so a minus comes as a separate operator token. For
  // example, "-5" is the op "-" followed by 5, giving -5.
  bool negative = t.TakeOp("-");
  Token tok = t.Take();
  if (negative && tok.kind == Token::kNumber) tok.number = -tok.number;
  return ToInt(tok, what, lo, hi);
}

class Compiler {
 public:
  explicit Compiler(std::string_view source) : source_(source) {}

  CompileResult Run(std::string_view text) {
    CompileResult result;
    try {
      size_t start = 0;
      // Using <= lets a text ending in a newline yield a final empty line, and lets empty text
      // yield one empty line. line_ numbers lines from 1.
      while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        ++line_;
        CompileLine(text.substr(start, end - start));
        start = end + 1;
      }
      // Errors from the checks and from Build carry no line number unless the check sets line_
      // itself.
      line_ = 0;
      CheckTextNames();
      CheckGotos();
      result.bytes = Build();
    } catch (const ScriptError& e) {
      result.error = source_ + (line_ > 0 ? ":" + std::to_string(line_) : "") + ": " + e.message;
    } catch (const std::bad_alloc&) {
      result.error = source_ + ": out of memory";
    }
    if (!result.error.empty()) result.bytes.clear();
    return result;
  }

 private:
  void CompileLine(std::string_view line) {
    Tokens t(Lex(line));
    if (t.AtEnd()) return;
    Token head = t.Take();
    if (head.kind != Token::kName) Throw("a line starts with a keyword, not '" + Tokens::Describe(head) + "'");
    // Keywords are case-insensitive. Labels, names and variable names are not lower-cased.
    std::string word = platform::AsciiLowerCase(head.text);
    if (word == "size" || word == "rate" || word == "background" || word == "version") {
      Setting(word, t);
    } else if (word == "frame") {
      NewFrame(t);
    } else if (word == "text") {
      Text(t);
    } else {
      if (frames_.empty()) Throw("'" + head.text + "' must stand inside a frame: start one with 'frame'");
      Frame& f = frames_.back();
      Action(head, t, f);
      f.hasActions = true;
    }
    // Applies to every line: any token left unconsumed is an error.
    t.ExpectEnd();
  }

  void Setting(const std::string& word, Tokens& t) {
    if (!frames_.empty()) Throw("'" + word + "' belongs before the first frame");
    // seen_ holds the lower-cased keyword, so each setting may appear at most once.
    if (!seen_.insert(word).second) Throw("'" + word + "' is given twice");
    if (word == "size") {
      settings_.width = TakeInt(t, "the stage width", 1, 8191);
      settings_.height = TakeInt(t, "the stage height", 1, 8191);
    } else if (word == "rate") {
      // The rate may be fractional. There is no minus handling, so a negative value fails the
      // number check.
      Token tok = t.Take();
      if (tok.kind != Token::kNumber || tok.number < 0.01 || tok.number > 255)
        Throw("the frame rate must be a number from 0.01 to 255");
      settings_.rate = tok.number;
    } else if (word == "background") {
      Token tok = t.Take();
      if (tok.kind != Token::kColour) Throw("the background is a colour written #RRGGBB");
      settings_.background = tok.colour;
    } else {
      settings_.version = TakeInt(t, "the version", 5, 43);
    }
  }

  void NewFrame(Tokens& t) {
    // The frame count is written as a 16-bit header field, and goto targets are checked against
    // the same 16000.
    if (frames_.size() >= 16000) Throw("a movie has at most 16000 frames");
    frames_.emplace_back();
    // Text fields declared before the first frame line are moved into frame 1.
    if (frames_.size() == 1) frames_.back().texts = std::move(preamble_);
    if (t.AtEnd()) return;
    Token tok = t.Take();
    if (tok.kind != Token::kName && tok.kind != Token::kString) Throw("a frame label is a word or text in quotes");
    if (tok.text.empty()) Throw("a frame label cannot be empty");
    if (tok.text.find('\0') != std::string::npos) Throw("a frame label cannot hold a NUL character");
    // Labels must be unique, compared exactly as written.
    if (!labels_.insert(tok.text).second) Throw("frame label '" + tok.text + "' is used twice");
    frames_.back().label = tok.text;
  }

  // ------------------------------------------------------------ text fields

  void Text(Tokens& t) {
    TextField f;
    Token name = t.Take();
    const Token* next = t.Peek();
    // Rejects lines such as "text x=5", where the word after text would otherwise be taken as the
    // field's name.
    bool looksLikeProperty = next && next->kind == Token::kOp && next->text == "=";
    // The lexer allows '.', ':' and '/' inside names, so they are refused here to keep the
    // instance name a plain word.
    if (name.kind != Token::kName || looksLikeProperty || name.text.find_first_of(".:/") != std::string::npos)
      Throw("'text' is followed by the field's instance name (a plain word)");
    // Field names must be unique across the whole movie, not just within one frame.
    if (!names_.insert(name.text).second) Throw("a text named '" + name.text + "' exists already");
    f.name = name.text;
    f.line = line_;
    while (!t.AtEnd()) TextProperty(t, f);
    // The default height follows the text size. For example, size 12 gives 20 pixels.
    if (f.height == 0) f.height = f.size + 8;
    // Texts before the first frame line belong to frame 1.
    (frames_.empty() ? preamble_ : frames_.back().texts).push_back(std::move(f));
  }

  void TextProperty(Tokens& t, TextField& f) {
    Token key = t.Take();
    if (key.kind != Token::kName) Throw("a text property was expected, not '" + Tokens::Describe(key) + "'");
    std::string k = platform::AsciiLowerCase(key.text);
    // A bare flag word only sets its field to true; there is no way to clear it.
    static const std::map<std::string, bool TextField::*> kFlags = {
        {"bold", &TextField::bold},           {"italic", &TextField::italic},         {"border", &TextField::border},
        {"multiline", &TextField::multiline}, {"wordwrap", &TextField::wordWrap},     {"input", &TextField::input},
        {"password", &TextField::password},   {"selectable", &TextField::selectable}, {"html", &TextField::html}};
    if (auto flag = kFlags.find(k); flag != kFlags.end()) {
      f.*(flag->second) = true;
      return;
    }
    // Every property other than a flag needs "=" and a value.
    if (!t.TakeOp("=")) Throw("unknown text property '" + key.text + "'");
    if (k == "x")
      f.x = TakeInt(t, "x", -10000, 10000);
    else if (k == "y")
      f.y = TakeInt(t, "y", -10000, 10000);
    else if (k == "width" || k == "w")
      f.width = TakeInt(t, "the width", 1, 8191);
    else if (k == "height" || k == "h")
      f.height = TakeInt(t, "the height", 1, 8191);
    else if (k == "size")
      f.size = TakeInt(t, "the text size", 1, 1000);
    else if (k == "var")
      f.variable = TakeNameOrString(t, "var");
    else if (k == "text")
      f.text = TakeString(t, "text");
    else if (k == "font")
      f.font = TakeNameOrString(t, "font");
    else if (k == "color" || k == "colour")
      f.colour = TakeColour(t);
    else if (k == "align")
      f.align = TakeAlign(t);
    else
      Throw("unknown text property '" + key.text + "'");
  }

  static std::string TakeString(Tokens& t, const std::string& key) {
    Token tok = t.Take();
    if (tok.kind != Token::kString) Throw(key + "= takes text in quotes");
    if (tok.text.find('\0') != std::string::npos) Throw(key + "= cannot hold a NUL character");
    return tok.text;
  }

  static std::string TakeNameOrString(Tokens& t, const std::string& key) {
    Token tok = t.Take();
    if (tok.kind != Token::kName && tok.kind != Token::kString) Throw(key + "= takes a name");
    // The font name must be non-empty and cannot hold a NUL. Its length is written as a single
    // byte in DefineFont2, hence the 255-byte limit.
    if (tok.text.empty() || tok.text.find('\0') != std::string::npos) Throw(key + "= takes a name");
    if (key == "font" && tok.text.size() > 255) Throw("a font name has at most 255 bytes");
    return tok.text;
  }

  static uint32_t TakeColour(Tokens& t) {
    Token tok = t.Take();
    if (tok.kind != Token::kColour) Throw("color= takes a colour written #RRGGBB");
    return tok.colour;
  }

  static uint8_t TakeAlign(Tokens& t) {
    Token tok = t.Take();
    static const std::map<std::string, uint8_t> kAlign = {
        {"left", 0}, {"right", 1}, {"center", 2}, {"centre", 2}, {"justify", 3}};
    auto it = kAlign.find(platform::AsciiLowerCase(tok.text));
    // A non-name token whose text happens to match an alignment word is still refused by the kind
    // test.
    if (tok.kind != Token::kName || it == kAlign.end()) Throw("align= takes left, right, center or justify");
    return it->second;
  }

  // ------------------------------------------------------------ actions

  void Action(const Token& head, Tokens& t, Frame& frame) {
    avm1::Assembler& out = frame.actions;
    std::string word = platform::AsciiLowerCase(head.text);
    if (word == "set") {
      Token name = t.Take();
      if (name.kind != Token::kName && name.kind != Token::kString) Throw("'set' is followed by a variable name");
      if (name.text.empty() || name.text.find('\0') != std::string::npos) Throw("'set' is followed by a variable name");
      if (!t.TakeOp("=")) Throw("'set " + name.text + "' needs '=' and a value");
      // The name is pushed, then the value, and SetVariable pops both.
      out.PushString(name.text);
      Emit(*ParseExpr(t), out);
      out.SetVariable();
    } else if (word == "fscommand") {
      FsCommand(t, out);
    } else if (word == "trace") {
      Emit(*ParseExpr(t), out);
      out.Trace();
    } else if (word == "gotoandplay" || word == "gotoandstop") {
      Goto(t, frame, word == "gotoandplay");
    } else if (word == "play") {
      out.Play();
    } else if (word == "stop") {
      out.Stop();
    } else if (word == "nextframe") {
      out.Action(avm1::kNextFrame);
    } else if (word == "prevframe") {
      out.Action(avm1::kPrevFrame);
    } else if (word == "if") {
      If(t, frame);
    } else if (word == "while") {
      While(t, frame);
    } else {
      Throw("unknown command '" + head.text + "'");
    }
  }

  static ExprPtr ParseExpr(Tokens& t) { return ParseExpression(t); }

  void FsCommand(Tokens& t, avm1::Assembler& out) {
    ExprPtr command = ParseExpr(t);
    // The comma is optional. Without any second expression the arguments default to an empty
    // string expression.
    t.TakeOp(",");
    ExprPtr args = t.AtEnd() ? MakeExpr(Expr::kString) : ParseExpr(t);
    auto literalCommand = LiteralText(*command);
    auto literalArgs = LiteralText(*args);
    // When both parts are literal, the assembler's FsCommand is used with constant strings.
    if (literalCommand && literalArgs) {
      out.FsCommand(*literalCommand, *literalArgs);
      return;
    }
    // Otherwise the URL "FSCommand:" + command is built at run time. The arguments are pushed as
    // the target, and GetUrl2 consumes both.
    out.PushString("FSCommand:");
    Emit(*command, out);
    out.Action(avm1::kStringAdd);
    Emit(*args, out);
    out.GetUrl2(avm1::kSendNone);
  }

  // A goto does not stop the actions that follow it; the script's meaning is that it does,
  // so it jumps to the end of the frame's actions.
  void Goto(Tokens& t, Frame& frame, bool play) {
    avm1::Assembler& out = frame.actions;
    Token target = t.Take();
    if (target.kind == Token::kNumber) {
      int frame = ToInt(target, "the frame number", 1, 16000);
      gotos_.push_back(GotoRef{line_, {}, frame});
      // Script frame numbers start at 1 and GotoFrame's start at 0. For example, "gotoAndStop 1"
      // emits GotoFrame(0).
      out.GotoFrame(static_cast<uint16_t>(frame - 1));
    } else if (target.kind == Token::kName || target.kind == Token::kString) {
      if (target.text.empty() || target.text.find('\0') != std::string::npos) Throw("a frame label cannot be empty");
      gotos_.push_back(GotoRef{line_, target.text, 0});
      out.GotoLabel(target.text);
    } else {
      Throw("go to a frame number or a frame label");
    }
    if (play) out.Play();
    // Each frame has one shared end label, created by its first goto. Build binds it after the
    // frame's last command.
    if (!frame.end) frame.end = out.NewLabel();
    out.Jump(*frame.end);
  }

  // Compiles "if cond then command". The condition is negated and If jumps to skip when it is
  // false. The command is compiled through Action, so it may itself be another if or while.
  void If(Tokens& t, Frame& frame) {
    avm1::Assembler& out = frame.actions;
    ExprPtr condition = ParseExpr(t);
    if (!t.TakeWord("then")) Throw("'if' needs 'then' and a command");
    Token head = t.Take();
    if (head.kind != Token::kName) Throw("a command was expected after 'then'");
    // ifDepth_ counts the if and while commands nested within the current line, bounding the
    // recursion through Action.
    if (++ifDepth_ > kMaxNesting) Throw("too many 'if's and 'while's in one line");
    auto skip = out.NewLabel();
    Emit(*condition, out);
    out.Not();
    out.If(skip);
    Action(head, t, frame);
    --ifDepth_;
    out.Bind(skip);
  }

  // Repeats the command as long as the condition holds, all within the frame.
  void While(Tokens& t, Frame& frame) {
    avm1::Assembler& out = frame.actions;
    ExprPtr condition = ParseExpr(t);
    if (!t.TakeWord("do")) Throw("'while' needs 'do' and a command");
    Token head = t.Take();
    if (head.kind != Token::kName) Throw("a command was expected after 'do'");
    if (++ifDepth_ > kMaxNesting) Throw("too many 'if's and 'while's in one line");
    auto top = out.NewLabel();
    auto done = out.NewLabel();
    out.Bind(top);
    Emit(*condition, out);
    out.Not();
    out.If(done);
    Action(head, t, frame);
    out.Jump(top);
    --ifDepth_;
    out.Bind(done);
  }

  // A text field named like a bound variable hides the variable from the movie's code.
  void CheckTextNames() {
    // Maps each bound variable name to the line of the first field binding it, since emplace keeps
    // the first entry.
    std::map<std::string, int> variables;
    auto all = preamble_;
    for (const Frame& frame : frames_) all.insert(all.end(), frame.texts.begin(), frame.texts.end());
    for (const TextField& f : all)
      if (!f.variable.empty()) variables.emplace(f.variable, f.line);
    for (const TextField& f : all) {
      if (variables.count(f.name)) {
        // Pointing line_ at the clashing field lets the error name its line.
        line_ = f.line;
        Throw("text '" + f.name + "' has the name of a variable shown in a text (line " +
              std::to_string(variables[f.name]) + "); the movie would read the text field instead of the variable");
      }
    }
  }

  void CheckGotos() {
    for (const GotoRef& g : gotos_) {
      if (!g.label.empty() && !labels_.count(g.label)) {
        line_ = g.line;
        Throw("no frame is labelled '" + g.label + "'");
      }
      // Build creates a frame when the script has none, so at least one frame always exists. With
      // no frame line, "goto 1" passes and "goto 2" fails.
      if (g.label.empty() && g.frame > static_cast<int>(std::max<size_t>(frames_.size(), 1))) {
        line_ = g.line;
        Throw("frame " + std::to_string(g.frame) + " does not exist (the movie has " +
              std::to_string(std::max<size_t>(frames_.size(), 1)) + ")");
      }
    }
  }

  // ------------------------------------------------------------ output

  uint16_t FontId(const TextField& f, std::vector<Tag>& fontTags) {
    // One DefineFont2 per distinct font name, bold and italic combination. Later fields with the
    // same combination reuse its identifier.
    auto key = std::make_tuple(f.font, f.bold, f.italic);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    uint16_t id = nextId_++;
    BitWriter w;
    w.WriteU16(id);
    uint8_t flags = (settings_.version >= 6 ? 0x04 : 0x00) | (f.italic ? 0x02 : 0x00) | (f.bold ? 0x01 : 0x00);
    w.WriteU8(flags);
    w.WriteU8(settings_.version >= 6 ? 1 : 0);  // language: Latin
    w.WriteU8(static_cast<uint8_t>(f.font.size()));
    w.WriteBytes(reinterpret_cast<const uint8_t*>(f.font.data()), f.font.size());
    w.WriteU16(0);  // no glyphs: a device font
    w.WriteU16(2);  // code table offset, right after this field
    // Font tags go into the head list, so each font precedes the edit text that uses it.
    fontTags.push_back(Tag{kTagDefineFont2, w.Take()});
    fonts_.emplace(key, id);
    return id;
  }

  std::vector<uint8_t> EditTextBody(const TextField& f, uint16_t id, uint16_t fontId) const {
    BitWriter w;
    w.WriteU16(id);
    // Bounds start at 0,0 in the field's own space. The position comes from the placement matrix.
    WriteRect(w, Rect{0, f.width * kTwipsPerPixel, 0, f.height * kTwipsPerPixel});
    // Font and colour are always written. The font height is the text size in twips.
    uint8_t flags1 = 0x01 | 0x04;  // has font, has colour
    if (f.text) flags1 |= 0x80;
    if (f.wordWrap) flags1 |= 0x40;
    if (f.multiline) flags1 |= 0x20;
    if (f.password) flags1 |= 0x10;
    if (!f.input) flags1 |= 0x08;  // read-only
    uint8_t flags2 = 0;
    if (f.align) flags2 |= 0x20;
    // The selectable property only matters for read-only fields; input fields stay selectable.
    if (!f.input && !f.selectable) flags2 |= 0x10;  // no selection
    if (f.border) flags2 |= 0x08;
    if (f.html) flags2 |= 0x02;
    w.WriteU8(flags1);
    w.WriteU8(flags2);
    w.WriteU16(fontId);
    w.WriteU16(static_cast<uint16_t>(f.size * kTwipsPerPixel));
    WriteRgba(w, f.colour, 0xFF);
    if (f.align) {
      w.WriteU8(*f.align);
      w.WriteU16(0);  // left margin
      w.WriteU16(0);  // right margin
      w.WriteU16(0);  // indent
      w.WriteS16(0);  // leading
    }
    // The variable name is always written, and is empty when unbound. The initial text follows
    // only when the 0x80 flag was set.
    w.WriteString(f.variable);
    if (f.text) w.WriteString(*f.text);
    return w.Take();
  }

  std::vector<uint8_t> PlaceBody(const TextField& f, uint16_t id, uint16_t depth) const {
    BitWriter w;
    // The instance name, a translation to (x, y) in twips and the character identifier are
    // written.
    w.WriteU8(0x20 | 0x04 | 0x02);  // name, matrix, character
    w.WriteU16(depth);
    w.WriteU16(id);
    WriteMatrix(w, Matrix::Translation(f.x * kTwipsPerPixel, f.y * kTwipsPerPixel));
    w.WriteString(f.name);
    return w.Take();
  }

  std::vector<uint8_t> Build() {
    // A script with no frame line still gets one frame holding the texts declared before it.
    if (frames_.empty()) {
      frames_.emplace_back();
      frames_.back().texts = std::move(preamble_);
    }
    std::vector<Tag> head, body;
    // An all-zero FileAttributes is added only for version 8 and later. The head then holds it,
    // the background, and the fonts added while walking the frames.
    if (settings_.version >= 8) head.push_back(Tag{kTagFileAttributes, {0, 0, 0, 0}});
    BitWriter bg;
    WriteRgb(bg, settings_.background);
    head.push_back(Tag{kTagSetBackgroundColor, bg.Take()});
    // Depth rises by one for each text field across all frames, starting at 1. Each field keeps
    // its own depth, and no depth is used twice.
    uint16_t depth = 0;
    for (Frame& frame : frames_) {
      if (!frame.label.empty()) {
        BitWriter w;
        w.WriteString(frame.label);
        body.push_back(Tag{kTagFrameLabel, w.Take()});
      }
      for (const TextField& f : frame.texts) {
        uint16_t fontId = FontId(f, head);
        uint16_t id = nextId_++;
        body.push_back(Tag{kTagDefineEditText, EditTextBody(f, id, fontId)});
        body.push_back(Tag{kTagPlaceObject2, PlaceBody(f, id, ++depth)});
      }
      if (frame.hasActions) {
        // The end label must be bound before Finish so a goto's jump lands after the frame's last
        // command.
        if (frame.end) frame.actions.Bind(*frame.end);
        avm1::Assembled code = frame.actions.Finish(true);
        // The 1-based frame number comes from the frame's position in frames_.
        if (!code.ok()) Throw("frame " + std::to_string(&frame - frames_.data() + 1) + ": " + code.error);
        body.push_back(Tag{kTagDoAction, std::move(code.bytes)});
      }
      body.push_back(Tag{kTagShowFrame, {}});
    }
    // Movie-wide tags (file attributes, background, fonts) come first, then all frame content.
    head.insert(head.end(), std::make_move_iterator(body.begin()), std::make_move_iterator(body.end()));

    MovieHeader header;
    header.version = static_cast<uint8_t>(settings_.version);
    header.frame = Rect{0, settings_.width * kTwipsPerPixel, 0, settings_.height * kTwipsPerPixel};
    header.frameRate = FrameRateFixed(settings_.rate);
    header.frameCount = static_cast<uint16_t>(frames_.size());
    return SerializeMovie(header, head);
  }

  std::string source_;
  int line_ = 0;
  int ifDepth_ = 0;
  Settings settings_;
  std::set<std::string> seen_;
  std::set<std::string> labels_;
  std::set<std::string> names_;
  std::vector<Frame> frames_;
  std::vector<TextField> preamble_;
  std::vector<GotoRef> gotos_;
  std::map<std::tuple<std::string, bool, bool>, uint16_t> fonts_;
  // Fonts and edit texts share this counter, so their identifiers interleave in the order they are
  // first met while Build walks the frames.
  uint16_t nextId_ = 1;
};

}  // namespace

CompileResult CompileMovieScript(std::string_view text, std::string_view sourceName) {
  return Compiler(sourceName).Run(text);
}

}  // namespace lf::swf
