#pragma once
// The operators on variants: arithmetic that widens Integer to Long to Double as results need,
// `+` that joins two strings, `&` that joins anything, comparisons with the language's rules for
// mixing numbers and strings, and the logical operators (bitwise on numbers, three-valued on Null).
#include "script/vbscript/value.h"

namespace lf::script::vbscript {

enum class BinaryOp {
  kAdd,
  kSubtract,
  kMultiply,
  kDivide,
  kIntDivide,
  kMod,
  kPower,
  kConcat,
  kEqual,
  kNotEqual,
  kLess,
  kGreater,
  kLessEqual,
  kGreaterEqual,
  kIs,
  kAnd,
  kOr,
  kXor,
  kEqv,
  kImp,
};

// An operand written as a literal in the script: comparing a literal number with a string
// converts the string to a number, and a literal string with a number the number to text;
// between two variables a number is always less than a string.
struct Operand {
  const Value& value;
  bool literal = false;
};

Value ApplyBinary(BinaryOp op, Operand left, Operand right);
Value Negate(const Value& v);
Value LogicalNot(const Value& v);

// -1, 0 or 1 by the comparison rules; `text` compares strings without regard to case. Null is
// not handled here (callers decide what Null means).
int CompareValues(Operand left, Operand right, bool text = false);

}  // namespace lf::script::vbscript
