/*
 * Implements the language's binary and unary operators on Values, with ApplyBinary routing each
 * BinaryOp to a helper. Arithmetic keeps whole results in the narrowest of Integer, Long or Double
 * by operand rank, and logical operators work bitwise. Comparing a string with a number depends on
 * whether each Operand was written as a literal.
 */
#include "script/vbscript/operators.h"

#include <cmath>
#include <cstdint>

#include "script/vbscript/errors.h"
#include "script/vbscript/unicode.h"

namespace lf::script::vbscript {

namespace {

// 0 Integer (also Empty and Boolean), 1 Long, 2 Double or Date.
int Rank(const Value& v) {
  switch (v.GetType()) {
    case Type::kLong: return 1;
    case Type::kDouble:
    case Type::kDate: return 2;
    default: return 0;
  }
}

double Number(const Value& v) {
  return v.GetType() == Type::kDouble || v.GetType() == Type::kDate ? v.AsDouble() : v.AsWhole();
}

// A rank-0 result stays Integer only while it fits in 16 bits and otherwise widens, so 30000 +
// 30000 gives Long 60000; anything past 32 bits becomes Double.
Value WholeOfRank(int64_t n, int rank) {
  if (rank == 0 && n >= -32768 && n <= 32767) return Value::Integer(static_cast<int16_t>(n));
  if (n >= INT32_MIN && n <= INT32_MAX) return Value::Long(static_cast<int32_t>(n));
  return Value::Double(static_cast<double>(n));
}

Value Finite(double d) {
  if (!std::isfinite(d)) Raise(err::kOverflow);
  return Value::Double(d);
}

// Whole operands are computed in 64 bits, so Long 2147483647 + 1 widens to Double instead of
// wrapping. Adding or subtracting with a Date yields a Date, while Date minus Date and any product
// give a plain Double.
Value Arithmetic(BinaryOp op, const Value& a, const Value& b) {
  const Value x = ToNumber(a), y = ToNumber(b);
  const int rank = std::max(Rank(x), Rank(y));
  if (rank < 2) {
    const int64_t l = x.AsWhole(), r = y.AsWhole();
    const int64_t n = op == BinaryOp::kAdd ? l + r : op == BinaryOp::kSubtract ? l - r : l * r;
    return WholeOfRank(n, rank);
  }
  const double l = Number(x), r = Number(y);
  const double d = op == BinaryOp::kAdd ? l + r : op == BinaryOp::kSubtract ? l - r : l * r;
  const bool leftDate = x.GetType() == Type::kDate, rightDate = y.GetType() == Type::kDate;
  if (op != BinaryOp::kMultiply && (leftDate || rightDate) && !(op == BinaryOp::kSubtract && leftDate && rightDate))
    return Value::Date(d);
  return Finite(d);
}

Value Divide(const Value& a, const Value& b) {
  const double l = ToDouble(a), r = ToDouble(b);
  // 0 / 0 raises overflow and any other zero divisor raises division by zero; the quotient is
  // always a Double.
  if (r == 0) Raise(l == 0 ? err::kOverflow : err::kDivisionByZero);
  return Finite(l / r);
}

Value IntegerDivide(BinaryOp op, const Value& a, const Value& b) {
  const Value x = ToNumber(a), y = ToNumber(b);
  // Operands go through ToLong first, and the result is Integer only when both were
  // Integer-ranked, so Double operands give a Long; a result above the 32-bit range raises
  // overflow.
  const int rank = std::max(Rank(x), Rank(y)) == 0 ? 0 : 1;
  const int64_t l = ToLong(x), r = ToLong(y);
  if (r == 0) Raise(err::kDivisionByZero);
  const int64_t n = op == BinaryOp::kIntDivide ? l / r : l % r;
  if (n > INT32_MAX) Raise(err::kOverflow);
  return WholeOfRank(n, rank);
}

Value Power(const Value& a, const Value& b) {
  const double l = ToDouble(a), r = ToDouble(b);
  if (l < 0 && std::trunc(r) != r) Raise(err::kInvalidCall);
  if (l == 0 && r < 0) Raise(err::kDivisionByZero);
  return Finite(std::pow(l, r));
}

Value Concat(const Value& a, const Value& b) {
  // Null & Null stays Null, but a single Null side counts as an empty string; the joined length is
  // checked before the text is built.
  if (a.IsNull() && b.IsNull()) return Value::Null();
  std::u16string text = a.IsNull() ? std::u16string() : ToText(a);
  const std::u16string right = b.IsNull() ? std::u16string() : ToText(b);
  CheckStringLength(text.size() + right.size());
  return Value::String(text += right);
}

Value AddOrJoin(const Value& a, const Value& b) {
  if (a.IsNull() || b.IsNull()) return Value::Null();
  // Plus joins only when both sides are strings or one is a string and the other Empty; Empty +
  // Empty and "1" + 2 take the numeric path.
  if ((a.IsString() || a.IsEmpty()) && (b.IsString() || b.IsEmpty()) && !(a.IsEmpty() && b.IsEmpty()))
    return Concat(a, b);
  return Arithmetic(BinaryOp::kAdd, a, b);
}

// A value as a Boolean or a bitwise operand: the words True and False count as Booleans.
Value LogicalOperand(const Value& v) {
  // Any case of true or false becomes a Boolean, while other strings, Doubles and Dates go through
  // ToLong and Empty becomes Integer 0.
  if (v.IsString()) {
    const std::u16string lower = Lower(v.AsString());
    if (lower == u"true" || lower == u"false") return Value::Boolean(lower == u"true");
    return Value::Long(ToLong(v));
  }
  if (v.GetType() == Type::kDouble || v.GetType() == Type::kDate) return Value::Long(ToLong(v));
  if (v.IsEmpty()) return Value::Integer(0);
  if (v.IsArray()) Raise(err::kTypeMismatch);
  return v;
}

int64_t Bitwise(BinaryOp op, int32_t l, int32_t r) {
  switch (op) {
    case BinaryOp::kAnd: return l & r;
    case BinaryOp::kOr: return l | r;
    case BinaryOp::kXor: return l ^ r;
    case BinaryOp::kEqv: return ~(l ^ r);
    default: return ~l | r;  // Imp
  }
}

Value Logical(BinaryOp op, const Value& a, const Value& b) {
  // With one Null side, a known zero makes And return that zero and a known -1 makes Or return it;
  // every other mix with Null is Null.
  if (a.IsNull() || b.IsNull()) {
    const Value& other = a.IsNull() ? b : a;
    if (other.IsNull()) return Value::Null();
    const Value known = LogicalOperand(other);
    if (op == BinaryOp::kAnd && known.AsWhole() == 0) return known;
    if (op == BinaryOp::kOr && known.AsWhole() == -1) return known;
    return Value::Null();
  }
  const Value x = LogicalOperand(a), y = LogicalOperand(b);
  const int64_t n = Bitwise(op, x.AsWhole(), y.AsWhole());
  if (x.GetType() == Type::kBoolean && y.GetType() == Type::kBoolean) return Value::Boolean(n != 0);
  // Only two Booleans give a Boolean; otherwise the result is Long when either side is Long and
  // Integer if not, so 6 And 3 gives Integer 2.
  return WholeOfRank(n, x.GetType() == Type::kLong || y.GetType() == Type::kLong ? 1 : 0);
}

int Sign(double d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

int CompareText(const std::u16string& l, const std::u16string& r, bool text) {
  if (!text) return Sign(l.compare(r));
  return Sign(Lower(l).compare(Lower(r)));
}

Value Comparison(BinaryOp op, Operand left, Operand right) {
  if (left.value.IsNull() || right.value.IsNull()) return Value::Null();
  const int c = CompareValues(left, right);
  switch (op) {
    case BinaryOp::kEqual: return Value::Boolean(c == 0);
    case BinaryOp::kNotEqual: return Value::Boolean(c != 0);
    case BinaryOp::kLess: return Value::Boolean(c < 0);
    case BinaryOp::kGreater: return Value::Boolean(c > 0);
    case BinaryOp::kLessEqual: return Value::Boolean(c <= 0);
    default: return Value::Boolean(c >= 0);
  }
}

}  // namespace

int CompareValues(Operand left, Operand right, bool text) {
  const Value& a = left.value;
  const Value& b = right.value;
  if (a.IsArray() || b.IsArray()) Raise(err::kTypeMismatch);
  const bool aText = a.IsString(), bText = b.IsString();
  if (aText && bText) return CompareText(a.AsString(), b.AsString(), text);
  if (!aText && !bText) {
    const double x = ToDouble(a), y = ToDouble(b);
    return x < y ? -1 : x > y ? 1 : 0;
  }
  // One string, one number or Empty.
  const Value& str = aText ? a : b;
  const Value& other = aText ? b : a;
  const bool strLiteral = aText ? left.literal : right.literal;
  const bool otherLiteral = aText ? right.literal : left.literal;
  const int flip = aText ? 1 : -1;  // results below are "string against other"
  if (other.IsEmpty()) return flip * CompareText(str.AsString(), u"", text);
  // The comparison is numeric only when the number is a literal and the string parses as a number.
  // It falls to text when the string is a literal and either the number is not one or the string
  // fails to parse, so a variable x holding 5 compared with "10" finds x greater. In the remaining
  // cases the number is less.
  if (otherLiteral || !strLiteral) {
    double d;
    if (otherLiteral && ParseNumber(str.AsString(), d)) {
      const double o = ToDouble(other);
      return flip * (d < o ? -1 : d > o ? 1 : 0);
    }
    if (!otherLiteral || !strLiteral) return flip;  // a number is less than a string
  }
  return flip * CompareText(str.AsString(), ToText(other), text);
}

Value ApplyBinary(BinaryOp op, Operand left, Operand right) {
  const Value& a = left.value;
  const Value& b = right.value;
  switch (op) {
    case BinaryOp::kAdd: return AddOrJoin(a, b);
    case BinaryOp::kConcat: return Concat(a, b);
    case BinaryOp::kAnd:
    case BinaryOp::kOr:
    case BinaryOp::kXor:
    case BinaryOp::kEqv:
    case BinaryOp::kImp: return Logical(op, a, b);
    // Add, concatenation and the logical operators are handled first because they have their own
    // Null rules; Is raises object required for every operand.
    case BinaryOp::kIs: Raise(err::kObjectRequired);
    default: break;
  }
  if (op >= BinaryOp::kEqual && op <= BinaryOp::kGreaterEqual) return Comparison(op, left, right);
  if (a.IsNull() || b.IsNull()) return Value::Null();
  switch (op) {
    case BinaryOp::kSubtract:
    case BinaryOp::kMultiply: return Arithmetic(op, a, b);
    case BinaryOp::kDivide: return Divide(a, b);
    case BinaryOp::kIntDivide:
    case BinaryOp::kMod: return IntegerDivide(op, a, b);
    default: return Power(a, b);
  }
}

Value Negate(const Value& v) {
  switch (v.GetType()) {
    case Type::kNull: return v;
    case Type::kEmpty: return Value::Integer(0);
    case Type::kInteger:
    // Negating at rank 0 lets -(-32768) widen to Long 32768, and negating a Long's minimum widens
    // to Double.
    case Type::kBoolean: return WholeOfRank(-static_cast<int64_t>(v.AsWhole()), 0);
    case Type::kLong: return WholeOfRank(-static_cast<int64_t>(v.AsWhole()), 1);
    case Type::kDate: return Value::Date(-v.AsDouble());
    default: return Value::Double(-ToDouble(v));
  }
}

Value LogicalNot(const Value& v) {
  if (v.IsNull()) return v;
  const Value x = LogicalOperand(v);
  if (x.GetType() == Type::kBoolean) return Value::Boolean(!x.AsBoolean());
  // Not complements bitwise and keeps Integer or Long, so Not 0 gives Integer -1.
  return WholeOfRank(~static_cast<int64_t>(x.AsWhole()), x.GetType() == Type::kLong ? 1 : 0);
}

}  // namespace lf::script::vbscript
