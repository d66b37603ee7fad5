#include "script/vbscript/value.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "script/vbscript/dates.h"
#include "script/vbscript/errors.h"
#include "script/vbscript/unicode.h"

namespace lf::script::vbscript {

namespace {

// Estimated bytes of all strings and arrays alive in the process; atomic so concurrent updates are
// not lost.
std::atomic<size_t> liveBytes = 0;

// A shared object whose bytes count against the budget while it lives.
template <typename T>
std::shared_ptr<void> Tracked(T object, size_t bytes) {
  // fetch_add returns the old total, so adding bytes gives the new one: 500 MiB live plus a 20 MiB
  // array makes 520 MiB, past the 512 MiB bound, and the reservation is taken back before raising.
  if (liveBytes.fetch_add(bytes) + bytes > kMaxLiveBytes) {
    liveBytes -= bytes;
    Raise(err::kOutOfMemory);
  }
  try {
    // The deleter carries the same byte count, so the budget gets back exactly what was charged,
    // whichever variant drops the last reference.
    return std::shared_ptr<void>(new T(std::move(object)), [bytes](void* p) {
      liveBytes -= bytes;
      delete static_cast<T*>(p);
    });
  } catch (...) {
    liveBytes -= bytes;
    throw;
  }
}

// A fixed 48 plus two bytes per UTF-16 unit: a 10-unit string costs 68.
size_t StringBytes(const std::u16string& text) { return 48 + text.size() * sizeof(char16_t); }
// Only the element slots are counted; strings held by elements were charged when they were made.
size_t ArrayBytes(const Array& array) { return 96 + array.items.size() * sizeof(Value); }

}  // namespace

Value Value::Null() {
  Value v;
  v.type_ = Type::kNull;
  return v;
}

Value Value::Missing() {
  Value v;
  v.type_ = Type::kMissing;
  return v;
}

Value Value::Boolean(bool b) {
  Value v;
  v.type_ = Type::kBoolean;
  // True is stored as -1, so AsWhole gives the language's numeric True, and AsBoolean tests for
  // non-zero.
  v.number_.whole = b ? -1 : 0;
  return v;
}

Value Value::Integer(int16_t n) {
  Value v;
  v.type_ = Type::kInteger;
  v.number_.whole = n;
  return v;
}

Value Value::Long(int32_t n) {
  Value v;
  v.type_ = Type::kLong;
  v.number_.whole = n;
  return v;
}

Value Value::Double(double d) {
  Value v;
  v.type_ = Type::kDouble;
  v.number_.real = d;
  return v;
}

Value Value::Date(double serial) {
  CheckDate(serial);
  Value v;
  v.type_ = Type::kDate;
  v.number_.real = serial;
  return v;
}

Value Value::String(std::u16string text) {
  CheckStringLength(text.size());
  Value v;
  v.type_ = Type::kString;
  // The cost is computed before the call, because the text is moved into Tracked's parameter and
  // an argument computed alongside it might see the moved-from string.
  const size_t bytes = StringBytes(text);
  v.shared_ = Tracked(std::move(text), bytes);
  return v;
}

Value Value::FromArray(Array array) {
  Value v;
  v.type_ = Type::kArray;
  const size_t bytes = ArrayBytes(array);
  v.shared_ = Tracked(std::move(array), bytes);
  return v;
}

// NaN fails both range tests and stays a Double. A fractional value in range is truncated by the
// casts, so 2.7 becomes Integer 2. For example, 40000 becomes a Long and 3e9 a Double.
Value Value::Whole(double n) {
  if (n >= -32768 && n <= 32767) return Integer(static_cast<int16_t>(n));
  if (n >= -2147483648.0 && n <= 2147483647.0) return Long(static_cast<int32_t>(n));
  return Double(n);
}

bool Value::IsNumeric() const {
  switch (type_) {
    case Type::kInteger:
    case Type::kLong:
    case Type::kDouble:
    case Type::kDate:
    case Type::kBoolean: return true;
    default: return false;
  }
}

// Valid only when the variant is a String; the pointer is cast without looking at the type.
const std::u16string& Value::AsString() const { return *static_cast<const std::u16string*>(shared_.get()); }

const Array& Value::AsArray() const { return *static_cast<const Array*>(shared_.get()); }

Array& Value::MutableArray() {
  // Another variant sharing the array keeps the old contents, and the fresh copy is charged to the
  // budget again.
  if (shared_.use_count() > 1) shared_ = Tracked(AsArray(), ArrayBytes(AsArray()));
  return *static_cast<Array*>(shared_.get());
}

// The first dimension varies fastest. With upper {2,3}, a 3 by 4 array, the subscripts {1,2} give
// 1*1 + 2*3 = 7.
size_t Array::Offset(const std::vector<int32_t>& subscripts) const {
  if (subscripts.size() != upper.size()) Raise(err::kSubscriptOutOfRange);
  size_t offset = 0;
  size_t stride = 1;
  for (size_t d = 0; d < upper.size(); ++d) {
    if (subscripts[d] < 0 || subscripts[d] > upper[d]) Raise(err::kSubscriptOutOfRange);
    offset += static_cast<size_t>(subscripts[d]) * stride;
    stride *= static_cast<size_t>(upper[d]) + 1;
  }
  return offset;
}

size_t Array::Count(const std::vector<int32_t>& upper) {
  // No dimensions gives 0 elements. Otherwise the count is the product of bound+1 over the
  // dimensions, so {2,3} gives 12, and it is checked after each dimension.
  size_t count = upper.empty() ? 0 : 1;
  for (int32_t bound : upper) {
    // A bound of -1 is allowed and makes an empty dimension.
    if (bound < -1) Raise(err::kSubscriptOutOfRange);
    count *= static_cast<size_t>(bound + 1);
    if (count > kMaxArrayElements) Raise(err::kOutOfMemory);
  }
  return count;
}

void CheckStringLength(size_t length) {
  if (length > kMaxStringLength) Raise(err::kOutOfStringSpace);
}

// Ties go to the even neighbour. For 2.5, floor 2 is even, giving 2; 3.5 gives 4. For -2.5, floor
// -3 is odd (fmod gives -1), giving -2.
double RoundHalfEven(double d) {
  const double floor = std::floor(d);
  const double diff = d - floor;
  if (diff > 0.5) return floor + 1;
  if (diff < 0.5) return floor;
  return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

namespace {

// The no-break space U+00A0 is trimmed as well.
bool IsSpace(char16_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0xA0; }

bool ParseRadix(std::u16string_view text, int radix, double& number) {
  // At most 8 hex or 11 octal digits. Eleven octal digits can exceed 32 bits but not 64, so the
  // limit is checked after the loop.
  if (text.empty() || text.size() > (radix == 16 ? 8u : 11u)) return false;
  uint64_t value = 0;
  for (char16_t c : text) {
    // Anything else maps to 99, so any radix rejects it; 8, 9 and letters exceed radix 8.
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : 99;
    if (digit >= radix) return false;
    value = value * radix + digit;
  }
  // Accepted values become numbers this way: &HFFFF gives Integer -1, &H8000 gives -32768, &H10000
  // gives 65536, and &HFFFFFFFF gives -1.
  if (value > 0xFFFFFFFFu) return false;
  // As literals do: four hex digits make an Integer, more a Long, both with the sign bit.
  number = value <= 0xFFFF ? static_cast<int16_t>(value) : static_cast<double>(static_cast<int32_t>(value));
  return true;
}

}  // namespace

// Trims spaces, then copies the accepted form into an ASCII buffer for strtod. The accepted form
// is an optional sign, digits with an optional fraction, and an optional exponent with at least
// one digit. "1." and ".5" pass; ".", "1e" and "12abc" fail.
bool ParseNumber(std::u16string_view text, double& number) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsSpace(text[begin])) ++begin;
  while (end > begin && IsSpace(text[end - 1])) --end;
  text = text.substr(begin, end - begin);
  // Needs more than two units, so "&H" alone goes on to the decimal scan and fails there.
  if (text.size() > 2 && text[0] == '&') {
    if (text[1] == 'h' || text[1] == 'H') return ParseRadix(text.substr(2), 16, number);
    if (text[1] == 'o' || text[1] == 'O') return ParseRadix(text.substr(2), 8, number);
  }
  std::string ascii;
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ascii += static_cast<char>(text[i++]);
  bool digits = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, digits = true) ascii += static_cast<char>(text[i]);
  if (i < text.size() && text[i] == '.') {
    ascii += '.';
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, digits = true)
      ascii += static_cast<char>(text[i]);
  }
  if (!digits) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ascii += 'e';
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ascii += static_cast<char>(text[i++]);
    bool exponent = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, exponent = true)
      ascii += static_cast<char>(text[i]);
    if (!exponent) return false;
  }
  if (i != text.size()) return false;
  number = std::strtod(ascii.c_str(), nullptr);
  // strtod gives infinity for "1e400", which is rejected here.
  return std::isfinite(number);
}

// A string always becomes a Double, even "5". Empty becomes Integer 0. Booleans and Dates come
// back unchanged.
Value ToNumber(const Value& v) {
  if (v.IsString()) {
    double d;
    if (!ParseNumber(v.AsString(), d)) Raise(err::kTypeMismatch);
    return Value::Double(d);
  }
  if (v.IsEmpty()) return Value::Integer(0);
  if (v.IsNull()) Raise(err::kInvalidNull);
  if (v.IsArray()) Raise(err::kTypeMismatch);
  return v;
}

double ToDouble(const Value& v) {
  switch (v.GetType()) {
    case Type::kEmpty: return 0;
    case Type::kNull: Raise(err::kInvalidNull);
    case Type::kInteger:
    case Type::kLong:
    case Type::kBoolean: return v.AsWhole();
    case Type::kDouble:
    case Type::kDate: return v.AsDouble();
    // Parsed by ParseNumber: " 12 " gives 12, "&HFF" gives 255, and "abc" raises Type mismatch.
    case Type::kString: return ToNumber(v).AsDouble();
    case Type::kArray:
    case Type::kMissing: break;
  }
  Raise(err::kTypeMismatch);
}

int32_t ToLong(const Value& v) {
  // Integer, Long and Boolean already fit and are not rounded.
  if (v.GetType() == Type::kInteger || v.GetType() == Type::kLong || v.GetType() == Type::kBoolean) return v.AsWhole();
  const double d = RoundHalfEven(ToDouble(v));
  // Written as a negated range test, so a NaN raises Overflow too; "2.5" becomes 2 and 3e9
  // overflows.
  if (!(d >= -2147483648.0 && d <= 2147483647.0)) Raise(err::kOverflow);
  return static_cast<int32_t>(d);
}

int16_t ToInteger(const Value& v) {
  const double d = RoundHalfEven(ToDouble(v));
  if (!(d >= -32768 && d <= 32767)) Raise(err::kOverflow);
  return static_cast<int16_t>(d);
}

bool ToBoolean(const Value& v) {
  if (v.IsString()) {
    const std::u16string lower = Lower(v.AsString());
    if (lower == u"true") return true;
    if (lower == u"false") return false;
  }
  return ToDouble(v) != 0;
}

std::u16string NumberText(double d) {
  // -0 compares equal to 0, so it prints "0".
  if (d == 0) return u"0";
  // Whole numbers below 1e15 in magnitude print in full; 1e15 itself goes on to "%.15G" and gives
  // "1E+15".
  if (std::trunc(d) == d && std::fabs(d) < 1e15) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.0f", d);
    return Ascii(buffer);
  }
  char buffer[40];
  // 15 significant digits, with an exponent for small or large magnitudes: 1/3 gives
  // "0.333333333333333" and 1e-5 gives "1E-05".
  std::snprintf(buffer, sizeof buffer, "%.15G", d);
  return Ascii(buffer);
}

std::u16string DateText(double serial) {
  const DateParts p = SplitDate(serial);
  char buffer[64];
  std::string text;
  if (DatePart(serial) != 0 || TimePart(serial) == 0) {
    std::snprintf(buffer, sizeof buffer, "%d/%d/%d", p.month, p.day, p.year);
    text = buffer;
  }
  if (TimePart(serial) != 0) {
    // Hour 0 prints as 12 AM and hour 13 as 1 PM. The leading space appears only when a date comes
    // before the time.
    const int hour12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
    std::snprintf(buffer, sizeof buffer, "%s%d:%02d:%02d %s", text.empty() ? "" : " ", hour12, p.minute, p.second,
                  p.hour < 12 ? "AM" : "PM");
    text += buffer;
  }
  return Ascii(text);
}

std::u16string ToText(const Value& v) {
  switch (v.GetType()) {
    case Type::kEmpty: return {};
    case Type::kNull: Raise(err::kInvalidNull);
    case Type::kInteger:
    case Type::kLong: return Ascii(std::to_string(v.AsWhole()));
    case Type::kBoolean: return v.AsBoolean() ? u"True" : u"False";
    case Type::kDouble: return NumberText(v.AsDouble());
    case Type::kDate: return DateText(v.AsDouble());
    case Type::kString: return v.AsString();
    case Type::kArray:
    case Type::kMissing: break;
  }
  Raise(err::kTypeMismatch);
}

}  // namespace lf::script::vbscript
