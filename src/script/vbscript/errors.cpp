/*
 * Supplies the language's error texts and the formatting of ScriptError. Raise looks the number up
 * with ErrorDescription and throws a ScriptError whose what() and description hold only that text.
 * The detail, the line and the compilation flag show up only in Message(). The line and the flag
 * are set after construction by the code that catches the error, so Message() reflects them only
 * once that has happened.
 */
#include "script/vbscript/errors.h"

#include <map>

namespace lf::script::vbscript {

std::string ErrorDescription(int number) {
  // A function-local static, built on first use. Numbers 3, 1003 and 1030 have texts but no named
  // constant, and kTooComplex shares the text of kOutOfMemory.
  static const std::map<int, const char*> kTexts = {
      {3, "Return without GoSub"},
      {err::kInvalidCall, "Invalid procedure call or argument"},
      {err::kOverflow, "Overflow"},
      {err::kOutOfMemory, "Out of memory"},
      {err::kSubscriptOutOfRange, "Subscript out of range"},
      {err::kArrayFixed, "This array is fixed or temporarily locked"},
      {err::kDivisionByZero, "Division by zero"},
      {err::kTypeMismatch, "Type mismatch"},
      {err::kOutOfStringSpace, "Out of string space"},
      {err::kOutOfStackSpace, "Out of stack space"},
      {err::kNotDefined, "Sub or Function not defined"},
      {err::kInvalidNull, "Invalid use of Null"},
      {err::kObjectRequired, "Object required"},
      {err::kCannotCreateObject, "ActiveX component can't create object"},
      {err::kNoSuchMember, "Object doesn't support this property or method"},
      {err::kWrongArguments, "Wrong number of arguments or invalid property assignment"},
      {err::kNotACollection, "Object not a collection"},
      {err::kUndefinedVariable, "Variable is undefined"},
      {err::kIllegalAssignment, "Illegal assignment"},
      {err::kTooComplex, "Out of memory"},
      {err::kSyntax, "Syntax error"},
      {1003, "Expected ':'"},
      {err::kExpectedOpenParen, "Expected '('"},
      {err::kExpectedCloseParen, "Expected ')'"},
      {err::kExpectedIdentifier, "Expected identifier"},
      {err::kExpectedEquals, "Expected '='"},
      {err::kExpectedIf, "Expected 'If'"},
      {err::kExpectedTo, "Expected 'To'"},
      {err::kExpectedEnd, "Expected 'End'"},
      {err::kExpectedFunction, "Expected 'Function'"},
      {err::kExpectedSub, "Expected 'Sub'"},
      {err::kExpectedThen, "Expected 'Then'"},
      {err::kExpectedWend, "Expected 'Wend'"},
      {err::kExpectedLoop, "Expected 'Loop'"},
      {err::kExpectedNext, "Expected 'Next'"},
      {err::kExpectedCase, "Expected 'Case'"},
      {err::kExpectedSelect, "Expected 'Select'"},
      {err::kExpectedExpression, "Expected expression"},
      {err::kExpectedStatement, "Expected statement"},
      {err::kExpectedEndOfStatement, "Expected end of statement"},
      {err::kExpectedInteger, "Expected integer constant"},
      {err::kExpectedWhileUntil, "Expected 'While' or 'Until'"},
      {1030, "Identifier too long"},
      {err::kInvalidNumber, "Invalid number"},
      {err::kInvalidCharacter, "Invalid character"},
      {err::kUnterminatedString, "Unterminated string constant"},
      {err::kInvalidExit, "Invalid 'exit' statement"},
      {err::kInvalidForVariable, "Invalid 'for' loop control variable"},
      {err::kNameRedefined, "Name redefined"},
      {err::kParenthesesOnSubCall, "Cannot use parentheses when calling a Sub"},
      {err::kExpectedLiteral, "Expected literal constant"},
      {err::kExpectedIn, "Expected 'In'"},
  };
  const auto found = kTexts.find(number);
  // Any number without a text gets the fallback, for example a script's own number given to
  // Err.Raise without a description.
  return found == kTexts.end() ? "Unknown runtime error" : found->second;
}

// std::runtime_error receives the description without the detail.
ScriptError::ScriptError(int number, std::string description, std::string detail)
    : std::runtime_error(description),
      number_(number),
      description_(std::move(description)),
      detail_(std::move(detail)) {}

std::string ScriptError::Message() const {
  // The prefix follows the compilation flag. The line is left out while it is 0, meaning not yet
  // known, and the detail part is left out when it is empty.
  std::string text = IsCompilation() ? "VBScript compilation error " : "VBScript runtime error ";
  text += std::to_string(number_);
  if (line_ > 0) text += " in line " + std::to_string(line_);
  text += ": " + description_;
  if (!detail_.empty()) text += ": " + detail_;
  return text;
}

// The description always comes from the table, so a Raise with an unknown number carries "Unknown
// runtime error".
void Raise(int number, const std::string& detail) { throw ScriptError(number, ErrorDescription(number), detail); }

}  // namespace lf::script::vbscript
