// Strict and lenient integer conversion of argument text.
#include <langinfo.h>
#include <locale.h>
#include <clocale>
#include <cstdint>
#include <limits>

#include "bridge/arguments.h"

namespace lf::bridge {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Scans left to right past each hit, so inserted text is never searched again; an empty `from` or
// one equal to `to` leaves s unchanged.
void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  if (from.empty() || from == to) return;
  std::string out;
  out.reserve(s.size());
  size_t pos = 0;
  for (size_t hit; (hit = s.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
    out.append(s, pos, hit - pos);
    out += to;
  }
  out.append(s, pos);
  s = std::move(out);
}

// The digits before the decimal point, held within [0, limit].
int64_t SaturatedIntegerPart(std::string_view digits, int64_t limit) {
  // Stops at the first '.' and returns limit as soon as the value passes it, which also keeps
  // value * 10 from overflowing; "12.9" gives 12, ".5" and "" give 0.
  int64_t value = 0;
  for (char c : digits) {
    if (c == '.') break;
    value = value * 10 + (c - '0');
    if (value > limit) return limit;
  }
  return value;
}

}  // namespace

ConversionError::ConversionError(std::string_view text)
    : std::runtime_error("'" + std::string(text) + "' is not a valid integer value") {}

int StrictToInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // A '$' after the optional sign switches to hexadecimal: "-$10" gives -16.
  bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  // Text of only spaces, a sign or '$' has no digits and fails.
  if (i == text.size()) throw ConversionError(text);

  // Hex accepts the full 32-bit range and wraps into a negative int, so "$FFFFFFFF" gives -1;
  // decimal negatives may reach 2147483648 so that "-2147483648" is accepted.
  const uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    int digit = hex ? HexDigit(text[i]) : (IsDigit(text[i]) ? text[i] - '0' : -1);
    if (digit < 0) throw ConversionError(text);
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    // Checked after each digit, so the magnitude stays near the limit and never overflows uint64.
    if (magnitude > limit) throw ConversionError(text);
  }
  auto bits = static_cast<uint32_t>(magnitude);
  // Negating in unsigned 32-bit arithmetic keeps 2147483648 well defined; it becomes INT_MIN.
  if (negative) bits = 0u - bits;
  return static_cast<int32_t>(bits);
}

NumberSeparators UserNumberSeparators() {
  NumberSeparators result;
  // The empty name takes the user's environment locale for LC_NUMERIC; if that fails, the defaults
  // of NumberSeparators stay.
  locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (!user) return result;
  const char* decimal = nl_langinfo_l(RADIXCHAR, user);
  const char* thousands = nl_langinfo_l(THOUSEP, user);
  // An empty decimal separator is not taken, so the default stays.
  if (decimal && *decimal) result.decimal = decimal;
  if (thousands) result.thousands = thousands;
  freelocale(user);
  return result;
}

int LenientToInt(std::string_view text, const NumberSeparators& separators) {
  std::string s(text);
  // Thousands separators become decimal separators: with thousands "," and decimal ".",
  // "1,234,567" becomes "1.234.567", and because it then has several points, all are removed below
  // and it reads as 1234567.
  ReplaceAll(s, separators.thousands, separators.decimal);

  bool negative = false;
  std::string stripped;
  stripped.reserve(s.size());
  for (char c : s) {
    // A '-' anywhere makes the number negative and is removed, so "5-" reads as -5.
    if (c == '-') {
      negative = true;
    } else {
      stripped += c;
    }
  }

  // Digits, with '.' standing for the locale's decimal separator.
  const std::string& decimal = separators.decimal;
  std::string number;
  int decimalCount = 0;
  for (size_t i = 0; i < stripped.size();) {
    if (!decimal.empty() && stripped.compare(i, decimal.size(), decimal) == 0) {
      number += '.';
      ++decimalCount;
      i += decimal.size();
    } else {
      // Every character other than digits and the decimal separator is dropped, so "abc" reads as
      // 0 and "x12y" as 12.
      if (IsDigit(stripped[i])) number += stripped[i];
      ++i;
    }
  }
  if (decimalCount > 1) std::erase(number, '.');

  // Truncation toward zero keeps the integer part; a leading separator reads as "0.".
  const int64_t limit =
      negative ? -static_cast<int64_t>(std::numeric_limits<int>::min()) : std::numeric_limits<int>::max();
  int64_t magnitude = SaturatedIntegerPart(number, limit);
  return static_cast<int>(negative ? -magnitude : magnitude);
}

}  // namespace lf::bridge
