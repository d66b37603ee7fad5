// Conversions and arithmetic functions.
#include <cmath>
#include <cstdio>
#include <string>

#include "script/vbscript/builtins.h"
#include "script/vbscript/errors.h"
#include "script/vbscript/interpreter.h"
#include "script/vbscript/unicode.h"

namespace lf::script::vbscript {

namespace {

Value CInt(Interpreter&, const Arguments& args) { return Value::Integer(ToInteger(args[0])); }
Value CLng(Interpreter&, const Arguments& args) { return Value::Long(ToLong(args[0])); }
Value CDbl(Interpreter&, const Arguments& args) { return Value::Double(ToDouble(args[0])); }
Value CBool(Interpreter&, const Arguments& args) { return Value::Boolean(ToBoolean(args[0])); }

// Int and Fix keep the type of a number; text becomes a Double.
Value Whole(const Value& v, double (*round)(double)) {
  // Null passes through. Integer and Long come back unchanged, Boolean as an Integer, a Date stays
  // a Date after rounding, and anything else, text included, becomes a Double: Int(-2.5) is -3 and
  // Fix(-2.5) is -2.
  if (v.IsNull()) return Value::Null();
  const Value n = ToNumber(v);
  switch (n.GetType()) {
    case Type::kInteger:
    case Type::kLong: return n;
    case Type::kBoolean: return Value::Integer(static_cast<int16_t>(n.AsWhole()));
    case Type::kDate: return Value::Date(round(n.AsDouble()));
    default: return Value::Double(round(n.AsDouble()));
  }
}
Value Int(Interpreter&, const Arguments& args) { return Whole(args[0], std::floor); }
Value Fix(Interpreter&, const Arguments& args) { return Whole(args[0], std::trunc); }

Value Abs(Interpreter&, const Arguments& args) {
  if (args[0].IsNull()) return Value::Null();
  const Value n = ToNumber(args[0]);
  // Negate keeps the numeric type, so Abs of an Integer stays an Integer.
  return ToDouble(n) < 0 ? Negate(n) : n;
}

Value Sgn(Interpreter&, const Arguments& args) {
  const double d = ToDouble(args[0]);
  // The sign is an Integer -1, 0 or 1 whatever the argument's type.
  return Value::Integer(static_cast<int16_t>(d < 0 ? -1 : d > 0 ? 1 : 0));
}

Value Sqr(Interpreter&, const Arguments& args) {
  const double d = ToDouble(args[0]);
  if (d < 0) Raise(err::kInvalidCall);
  return Value::Double(std::sqrt(d));
}

// Turns an infinite or NaN result into an overflow error instead of a value.
Value Finite(double d) {
  if (!std::isfinite(d)) Raise(err::kOverflow);
  return Value::Double(d);
}
Value Exp(Interpreter&, const Arguments& args) { return Finite(std::exp(ToDouble(args[0]))); }
Value Log(Interpreter&, const Arguments& args) {
  const double d = ToDouble(args[0]);
  if (d <= 0) Raise(err::kInvalidCall);
  return Value::Double(std::log(d));
}
Value Sin(Interpreter&, const Arguments& args) { return Value::Double(std::sin(ToDouble(args[0]))); }
Value Cos(Interpreter&, const Arguments& args) { return Value::Double(std::cos(ToDouble(args[0]))); }
Value Tan(Interpreter&, const Arguments& args) { return Finite(std::tan(ToDouble(args[0]))); }
Value Atn(Interpreter&, const Arguments& args) { return Value::Double(std::atan(ToDouble(args[0]))); }

// Round(number[, places]) rounds half to even: Round(2.5) is 2, Round(3.5) is 4.
Value Round(Interpreter&, const Arguments& args) {
  if (args[0].IsNull()) return Value::Null();
  const Value n = ToNumber(args[0]);
  // Places default to 0; negative places raise invalid call.
  const int32_t places = OptionalLong(args, 1, 0);
  if (places < 0) Raise(err::kInvalidCall);
  // Whole numbers need no rounding, and Booleans become Integers.
  if (n.GetType() == Type::kInteger || n.GetType() == Type::kLong) return n;
  if (n.GetType() == Type::kBoolean) return Value::Integer(static_cast<int16_t>(n.AsWhole()));
  const double d = ToDouble(n);
  // More than 15 places leave the number unrounded.
  if (places > 15) return Value::Double(d);
  // Scaling through the decimal text keeps 2.675 at 2.675 rather than 2.67499999...
  const double scale = std::pow(10.0, places);
  char buffer[64];
  // Round(2.675, 2) scales to 267.4999..., which prints as 267.5 at 15 significant digits; half to
  // even gives 268, and dividing by 100 gives 2.68.
  std::snprintf(buffer, sizeof buffer, "%.15g", d * scale);
  const double rounded = RoundHalfEven(std::strtod(buffer, nullptr)) / scale;
  // A Date stays a Date.
  return n.GetType() == Type::kDate ? Value::Date(rounded) : Value::Double(rounded);
}

// The rounding of FormatNumber: half away from zero on the number's 15-digit decimal form
// (2.675 gives 2.68, though the double is a little below it).
std::string FixedDigits(double d, int places) {
  // Wide enough for a %f rendering of any finite double with up to 15 places.
  char buffer[400];
  const double scale = std::pow(10.0, places);
  std::snprintf(buffer, sizeof buffer, "%.15g", std::fabs(d) * scale);
  // Works on the absolute value, so halves round away from zero; the caller adds the sign.
  const double scaled = std::floor(std::strtod(buffer, nullptr) + 0.5);
  if (!std::isfinite(scaled)) Raise(err::kOverflow);
  std::snprintf(buffer, sizeof buffer, "%.*f", places, scaled / scale);
  return buffer;
}

// Puts a comma after each digit whose count of remaining digits is a nonzero multiple of three:
// "1234567" gives "1,234,567".
std::string Grouped(const std::string& digits) {
  std::string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    out += digits[i];
    if ((n - 1 - i) % 3 == 0 && i + 1 < n) out += ',';
  }
  return out;
}

// FormatNumber(number[, places[, leading zero[, parentheses[, grouping]]]]): the three
// switches take -1 (yes), 0 (no) or -2 (the default: yes, no, yes).
Value FormatNumber(Interpreter&, const Arguments& args) {
  if (args[0].IsNull()) return Value::Null();
  const double d = ToDouble(ToNumber(args[0]));
  int32_t places = OptionalLong(args, 1, -1);
  // -1, whether given or defaulted, means two places; 0 to 255 are accepted.
  if (places == -1) places = 2;
  if (places < 0 || places > 255) Raise(err::kInvalidCall);
  const bool leadingZero = OptionalLong(args, 2, -2) != 0;
  const bool parentheses = OptionalLong(args, 3, -2) == -1;
  const bool grouping = OptionalLong(args, 4, -2) != 0;
  // Only 15 places are computed, and any further places are padded with zeros.
  const std::string fixed = FixedDigits(d, std::min(places, 15));
  const size_t point = fixed.find('.');
  std::string whole = fixed.substr(0, point);
  std::string fraction = point == std::string::npos ? "" : fixed.substr(point);
  if (places > 15) fraction.append(static_cast<size_t>(places - 15), '0');
  // The lone leading zero is dropped only for an explicit 0, and grouping applies unless it is 0.
  if (whole == "0" && !leadingZero)
    whole.clear();
  else if (grouping)
    whole = Grouped(whole);
  std::string text = whole + fraction;
  // A value that rounds to all zeros gets no sign: -0.001 with 2 places gives "0.00".
  const bool negative = d < 0 && fixed.find_first_not_of("0.") != std::string::npos;
  // Parentheses replace the minus sign only for an explicit -1.
  if (negative) text = parentheses ? "(" + text + ")" : "-" + text;
  return Value::String(Ascii(text));
}

// The language's own generator: a 24-bit linear congruence.
uint32_t& RandomState() {
  // One state per thread, shared by Rnd and Randomize.
  static thread_local uint32_t state = 0x50000;
  return state;
}

Value Rnd(Interpreter&, const Arguments& args) {
  uint32_t& x = RandomState();
  // A zero argument repeats the last number without advancing; any other value, or none, takes the
  // next one.
  if (Given(args, 0)) {
    const double d = ToDouble(args[0]);
    if (d == 0) return Value::Double(x / 16777216.0);
  }
  // The unsigned multiplication wraps at 32 bits, and masking to 24 bits keeps the step exact
  // modulo 2^24; dividing by 2^24 puts the result in [0, 1).
  x = (x * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFF;
  return Value::Double(x / 16777216.0);
}

Value Randomize(Interpreter& in, const Arguments& args) {
  // Without a seed, the host clock in days times 86400 is used. The remainder modulo 2^24 is
  // truncated to an integer, and a negative one wraps through the unsigned conversion before the
  // 24-bit mask.
  const double seed = Given(args, 0) ? ToDouble(args[0]) : in.GetHost().Now() * 86400.0;
  RandomState() = static_cast<uint32_t>(static_cast<int64_t>(std::fmod(seed, 16777216.0))) & 0xFFFFFF;
  return Value();
}

}  // namespace

void AddNumberBuiltins(BuiltinTable& table) {
  // csng shares CDbl, so CSng returns a Double; insert leaves names already in the table
  // untouched.
  table.insert({
      {"cint", {CInt, 1, 1}},   {"clng", {CLng, 1, 1}},
      {"cdbl", {CDbl, 1, 1}},   {"csng", {CDbl, 1, 1}},
      {"cbool", {CBool, 1, 1}}, {"int", {Int, 1, 1}},
      {"fix", {Fix, 1, 1}},     {"abs", {Abs, 1, 1}},
      {"sgn", {Sgn, 1, 1}},     {"sqr", {Sqr, 1, 1}},
      {"exp", {Exp, 1, 1}},     {"log", {Log, 1, 1}},
      {"sin", {Sin, 1, 1}},     {"cos", {Cos, 1, 1}},
      {"tan", {Tan, 1, 1}},     {"atn", {Atn, 1, 1}},
      {"round", {Round, 1, 2}}, {"formatnumber", {FormatNumber, 1, 5}},
      {"rnd", {Rnd, 0, 1}},     {"randomize", {Randomize, 0, 1}},
  });
}

}  // namespace lf::script::vbscript
