#pragma once
// The argument model of the command bridge: how one argument string is cut into fields,
// how each field is resolved against the movie's variables, and how argument text becomes
// a number.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lf::services {
class PlayerControl;
}

namespace lf::bridge {

// --- the argument counter ---------------------------------------------------------------
// One process-wide value: the field number most recently asked of the field splitter, by any
// caller, with any separator. The error guard names it; dispatch sets it to
// kNoArgumentTaken before and after every command.
inline constexpr int kNoArgumentTaken = 10000;
int ArgumentCounter();
void SetArgumentCounter(int value);

// --- fields -----------------------------------------------------------------------------
// Field n (from 1) of `text` split at `separator`: the text between the (n-1)-th and the n-th
// separator; the last field when there are fewer than n; an empty text gives an empty field.
// Nothing is trimmed and quotes protect nothing. Sets the argument counter to n.
std::string_view GetField(std::string_view text, char separator, int n);

// The same fields, with the separators found in one pass, so reading all n fields of a text
// costs one scan of it. Field() sets the argument counter exactly as GetField does.
class FieldSplitter {
 public:
  FieldSplitter(std::string_view text, char separator);
  std::string_view Field(int n) const;
  // The same field without touching the argument counter.
  std::string_view Peek(int n) const;
  int Count() const { return static_cast<int>(separators_.size()) + 1; }

 private:
  std::string_view text_;
  std::vector<size_t> separators_;
};

// --- resolving arguments ----------------------------------------------------------------
// An argument expression: literal parts in double quotes and variable names joined by "&";
// without "&", the field minus its first and last character. "@amp@" in any case becomes "&"
// in the whole result. A part that is empty after trimming (two "&" side by side, or one at
// either end) adds nothing. Reads variables through `player` (which may throw).
std::string EvaluateExpression(std::string_view field, services::PlayerControl& player);

// The arguments of one command: fields of the argument string split at ",".
class ArgumentReader {
 public:
  ArgumentReader(std::string_view args, services::PlayerControl& player);

  // The field as written.
  std::string_view Field(int n) const { return fields_.Field(n); }
  // Value argument: an expression when the field holds a double quote, otherwise the value of
  // the variable the field names (a missing variable throws services::VariableError).
  std::string Value(int n) const;
  // Name argument: an expression when the field holds a double quote, otherwise the field.
  std::string Name(int n) const;
  std::string_view Text() const { return text_; }

 private:
  std::string_view text_;
  FieldSplitter fields_;
  services::PlayerControl& player_;
};

// The value of a field that reads no variable: an expression of literal parts only. None for a
// field that names a variable or joins one in. Leaves the argument counter alone.
std::optional<std::string> LiteralValue(std::string_view field);

// The variables that resolving the arguments of `args` may read: fields without a double
// quote, and the non-literal parts of "&" expressions, trimmed, each once, in order. Used to
// read them all in one go before a command runs; leaves the argument counter alone.
std::vector<std::string> VariablesNamedIn(std::string_view args);

// --- values -----------------------------------------------------------------------------
inline constexpr const char* kTrueWord = "true";
inline constexpr const char* kFalseWord = "false";
inline const char* BooleanWord(bool value) { return value ? kTrueWord : kFalseWord; }

// A text that strict conversion rejects; the message is "'<text>' is not a valid integer value".
class ConversionError : public std::runtime_error {
 public:
  explicit ConversionError(std::string_view text);
};

// Decimal with an optional sign, or "$" and hexadecimal digits (up to 32 bits, read as a
// signed 32-bit pattern). Leading spaces are allowed; anything else throws ConversionError.
int StrictToInt(std::string_view text);

// The thousands and decimal separators of the user's numeric locale.
struct NumberSeparators {
  std::string thousands;  // may be empty (no grouping)
  std::string decimal = ".";
};
NumberSeparators UserNumberSeparators();

// Reads a number out of any text and never fails: thousands separators become decimal
// separators, every "-" is dropped and negates, other non-digits are dropped, several decimal
// separators are all dropped, and the result is truncated toward zero (and held within int).
int LenientToInt(std::string_view text, const NumberSeparators& separators);

}  // namespace lf::bridge
