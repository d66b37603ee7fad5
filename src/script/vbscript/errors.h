#pragma once
// Errors of the VBScript interpreter. A ScriptError carries the language's own error number and
// text (Err.Number and Err.Description see them); On Error Resume Next can catch it. A
// ScriptAborted (the step or time budget is spent) ends the script whatever handler is active.
#include <stdexcept>
#include <string>

namespace lf::script::vbscript {

namespace err {
// Run-time errors.
inline constexpr int kInvalidCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kSubscriptOutOfRange = 9;
inline constexpr int kArrayFixed = 10;
inline constexpr int kDivisionByZero = 11;
inline constexpr int kTypeMismatch = 13;
inline constexpr int kOutOfStringSpace = 14;
inline constexpr int kOutOfStackSpace = 28;
inline constexpr int kNotDefined = 35;
inline constexpr int kInvalidNull = 94;
inline constexpr int kObjectRequired = 424;
inline constexpr int kCannotCreateObject = 429;
inline constexpr int kNoSuchMember = 438;
inline constexpr int kWrongArguments = 450;
inline constexpr int kNotACollection = 451;
inline constexpr int kUndefinedVariable = 500;
inline constexpr int kIllegalAssignment = 501;
// Compilation errors.
inline constexpr int kSyntax = 1002;
inline constexpr int kExpectedOpenParen = 1005;
inline constexpr int kExpectedCloseParen = 1006;
inline constexpr int kExpectedIdentifier = 1010;
inline constexpr int kExpectedEquals = 1011;
inline constexpr int kExpectedIf = 1012;
inline constexpr int kExpectedTo = 1013;
inline constexpr int kExpectedEnd = 1014;
inline constexpr int kExpectedFunction = 1015;
inline constexpr int kExpectedSub = 1016;
inline constexpr int kExpectedThen = 1017;
inline constexpr int kExpectedWend = 1018;
inline constexpr int kExpectedLoop = 1019;
inline constexpr int kExpectedNext = 1020;
inline constexpr int kExpectedCase = 1021;
inline constexpr int kExpectedSelect = 1022;
inline constexpr int kExpectedExpression = 1023;
inline constexpr int kExpectedStatement = 1024;
inline constexpr int kExpectedEndOfStatement = 1025;
inline constexpr int kExpectedInteger = 1026;
inline constexpr int kExpectedWhileUntil = 1027;
inline constexpr int kInvalidNumber = 1031;
inline constexpr int kInvalidCharacter = 1032;
inline constexpr int kUnterminatedString = 1033;
inline constexpr int kInvalidExit = 1039;
inline constexpr int kInvalidForVariable = 1040;
inline constexpr int kNameRedefined = 1041;
inline constexpr int kParenthesesOnSubCall = 1044;
inline constexpr int kExpectedLiteral = 1045;
inline constexpr int kExpectedIn = 1046;
inline constexpr int kTooComplex = 1001;  // "Out of memory": nesting past the parser's depth
}  // namespace err

// The language's text for an error number ("Type mismatch"); "Unknown runtime error" for
// numbers it has none for.
std::string ErrorDescription(int number);

class ScriptError : public std::runtime_error {
 public:
  // `detail` is added to the message only ("Type mismatch: 'x'"), not to the description.
  ScriptError(int number, std::string description, std::string detail = {});

  int Number() const { return number_; }
  const std::string& Description() const { return description_; }
  bool IsCompilation() const { return compilation_; }
  void SetCompilation() { compilation_ = true; }
  int Line() const { return line_; }
  void SetLine(int line) { line_ = line; }
  // "VBScript runtime error 13 in line 3: Type mismatch: 'x'".
  std::string Message() const;

 private:
  int number_;
  std::string description_;
  std::string detail_;
  int line_ = 0;
  bool compilation_ = false;
};

// Throws the language's error `number` with its own text.
[[noreturn]] void Raise(int number, const std::string& detail = {});

class ScriptAborted : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace lf::script::vbscript
