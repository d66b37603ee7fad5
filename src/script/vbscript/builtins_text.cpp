// The string functions. Positions are 1-based and count UTF-16 units; the comparison argument
// 1 (vbTextCompare) compares without regard to case.
#include <algorithm>
#include <cstdio>

#include "script/vbscript/builtins.h"
#include "script/vbscript/errors.h"
#include "script/vbscript/unicode.h"

namespace lf::script::vbscript {

namespace {

using Text = std::u16string;

// Characters 128 to 159 of Windows-1252, which Chr and Asc use for codes 128 to 255.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                      0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// Turns a script count into a size. A negative count raises Invalid procedure call instead of
// wrapping to a huge size_t that substr or the string constructor would then accept.
size_t Count(int32_t n) {
  if (n < 0) Raise(err::kInvalidCall);
  return static_cast<size_t>(n);
}

// Reads the optional comparison argument at index i, 0 when absent. Only 0 (binary, by code unit)
// and 1 (case-insensitive) pass, so StrComp("a", "A", 2) raises Invalid procedure call.
bool TextCompare(const Arguments& args, size_t i) {
  const int32_t mode = OptionalLong(args, i, 0);
  if (mode < 0 || mode > 1) Raise(err::kInvalidCall);
  return mode == 1;
}

// Finds `part` in `text` from `from` (0-based); npos when absent.
size_t Find(const Text& text, const Text& part, size_t from, bool ignoreCase) {
  // Binary mode searches the text as it is. Text mode searches lowered copies of both strings and
  // returns the position found in the lowered text.
  if (!ignoreCase) return text.find(part, from);
  return Lower(text).find(Lower(part), from);
}

Value Len(Interpreter&, const Arguments& args) {
  // Len(Null) is Null rather than 0. Any other value is measured in UTF-16 units of its text form.
  if (args[0].IsNull()) return Value::Null();
  return Value::Long(static_cast<int32_t>(ToText(args[0]).size()));
}

Value Left(Interpreter&, const Arguments& args) {
  // The count is checked before the Null test, so Left(Null, -1) raises while Left(Null, 2)
  // returns Null. substr clamps a count past the end, so Left("abc", 10) is "abc".
  const size_t n = Count(ToLong(args[1]));
  if (args[0].IsNull()) return Value::Null();
  return Value::String(ToText(args[0]).substr(0, n));
}

Value Right(Interpreter&, const Arguments& args) {
  const size_t n = Count(ToLong(args[1]));
  if (args[0].IsNull()) return Value::Null();
  const Text text = ToText(args[0]);
  // The min keeps the subtraction from wrapping. Right("abc", 5) starts at 0 and gives "abc";
  // Right("abcde", 2) starts at 3 and gives "de".
  return Value::String(text.substr(text.size() - std::min(n, text.size())));
}

Value Mid(Interpreter&, const Arguments& args) {
  // Start is 1-based and is checked even for a Null string. Without a length argument, npos takes
  // everything to the end.
  const int32_t start = ToLong(args[1]);
  if (start < 1) Raise(err::kInvalidCall);
  const size_t length = Given(args, 2) ? Count(ToLong(args[2])) : Text::npos;
  if (args[0].IsNull()) return Value::Null();
  const Text text = ToText(args[0]);
  // A start past the last unit gives "", so Mid("abc", 4) is "". Otherwise start becomes a 0-based
  // index: Mid("abcdef", 2, 3) is substr(1, 3), which is "bcd".
  if (static_cast<size_t>(start) > text.size()) return Value::String(u"");
  return Value::String(text.substr(static_cast<size_t>(start) - 1, length));
}

Value InStr(Interpreter&, const Arguments& args) {
  // InStr([start, ]text, part[, compare]): a leading start only when there are three or more.
  const bool hasStart = args.size() >= 3;
  const int32_t start = hasStart ? ToLong(args[0]) : 1;
  if (start < 1) Raise(err::kInvalidCall);
  const Value& textArg = args[hasStart ? 1 : 0];
  const Value& partArg = args[hasStart ? 2 : 1];
  if (textArg.IsNull() || partArg.IsNull()) return Value::Null();
  const Text text = ToText(textArg), part = ToText(partArg);
  // An empty part matches at start itself, as long as start is at most one past the end. InStr(4,
  // "abc", "") is 4; InStr(5, "abc", "") is 0.
  if (part.empty()) return Value::Long(static_cast<size_t>(start) <= text.size() + 1 ? start : 0);
  if (static_cast<size_t>(start) > text.size()) return Value::Long(0);
  // The comparison argument sits at index 3, which exists only when start was given. The search
  // begins at the 0-based index start - 1.
  const size_t at = Find(text, part, static_cast<size_t>(start) - 1, TextCompare(args, 3));
  // Converts the 0-based index back to 1-based, with 0 meaning not found. InStr("hello", "l")
  // finds index 2 and returns 3.
  return Value::Long(at == Text::npos ? 0 : static_cast<int32_t>(at) + 1);
}

Value InStrRev(Interpreter&, const Arguments& args) {
  // InStrRev(text, part[, start[, compare]]). A Null text or part returns Null before start is
  // checked. Start -1, the default, stands for the text's length, and a match must end at or
  // before position start.
  if (args[0].IsNull() || args[1].IsNull()) return Value::Null();
  const Text text = ToText(args[0]), part = ToText(args[1]);
  const int32_t start = OptionalLong(args, 2, -1);
  if (start == 0 || start < -1) Raise(err::kInvalidCall);
  const size_t end = start == -1 ? text.size() : static_cast<size_t>(start);
  if (end > text.size()) return Value::Long(0);
  // An empty part is found at end itself.
  if (part.empty()) return Value::Long(static_cast<int32_t>(end));
  if (part.size() > end) return Value::Long(0);
  const bool ignoreCase = TextCompare(args, 3);
  const Text haystack = ignoreCase ? Lower(text) : text;
  // The last allowed 0-based match start is end - part.size(); the case part.size() > end was
  // ruled out above, so this cannot wrap. InStrRev("abcabc", "bc") searches back from 4 and
  // returns 5; with start 4 it searches from 2 and returns 2.
  const size_t at = haystack.rfind(ignoreCase ? Lower(part) : part, end - part.size());
  return Value::Long(at == Text::npos ? 0 : static_cast<int32_t>(at) + 1);
}

Value Replace(Interpreter&, const Arguments& args) {
  const Text text = ToText(args[0]), find = ToText(args[1]), with = ToText(args[2]);
  const int32_t start = OptionalLong(args, 3, 1);
  int32_t count = OptionalLong(args, 4, -1);
  // Count -1, the default, replaces every match. In the loop it only moves further below zero and
  // never reaches 0.
  if (start < 1 || count < -1) Raise(err::kInvalidCall);
  const bool ignoreCase = TextCompare(args, 5);
  // A start past the text returns "" rather than the whole text.
  if (static_cast<size_t>(start) > text.size()) return Value::String(u"");
  // The result begins at `start`: what is before it is dropped.
  const Text source = text.substr(static_cast<size_t>(start) - 1);
  // Even with nothing to replace, the result is the cut tail: Replace("abcabc", "x", "y", 3) is
  // "cabc".
  if (find.empty() || count == 0) return Value::String(source);
  const Text haystack = ignoreCase ? Lower(source) : source;
  const Text needle = ignoreCase ? Lower(find) : find;
  Text out;
  size_t from = 0;
  // Each match appends the unmatched stretch before it and then the replacement. The search
  // resumes after the match, so matches never overlap: Replace("aaa", "aa", "b") gives "b" plus
  // the leftover "a", which is "ba". Positions come from the possibly lowered haystack, but the
  // text is copied from source.
  for (size_t at; count != 0 && (at = haystack.find(needle, from)) != Text::npos; --count) {
    out.append(source, from, at - from).append(with);
    // The length is checked after every replacement, so runaway growth stops before the whole
    // result is built.
    CheckStringLength(out.size());
    from = at + find.size();
  }
  out.append(source, from, Text::npos);
  return Value::String(std::move(out));
}

Value UCase(Interpreter&, const Arguments& args) {
  return args[0].IsNull() ? Value::Null() : Value::String(Upper(ToText(args[0])));
}

Value LCase(Interpreter&, const Arguments& args) {
  return args[0].IsNull() ? Value::Null() : Value::String(Lower(ToText(args[0])));
}

Value Trimmed(const Arguments& args, bool left, bool right) {
  // Only the space U+0020 is trimmed, not tabs or other blanks. For an all-space string the two
  // bounds meet, giving "".
  if (args[0].IsNull()) return Value::Null();
  const Text text = ToText(args[0]);
  size_t begin = 0, end = text.size();
  while (left && begin < end && text[begin] == ' ') ++begin;
  while (right && end > begin && text[end - 1] == ' ') --end;
  return Value::String(text.substr(begin, end - begin));
}
Value Trim(Interpreter&, const Arguments& args) { return Trimmed(args, true, true); }
Value LTrim(Interpreter&, const Arguments& args) { return Trimmed(args, true, false); }
Value RTrim(Interpreter&, const Arguments& args) { return Trimmed(args, false, true); }

Value Space(Interpreter&, const Arguments& args) {
  const size_t n = Count(ToLong(args[0]));
  // The length limit is checked before the string is allocated.
  CheckStringLength(n);
  return Value::String(Text(n, u' '));
}

Value String(Interpreter&, const Arguments& args) {
  // The count is validated before the Null test. A string argument contributes its first unit, and
  // an empty string raises. A number contributes its low 8 bits as the unit, so String(3, 321)
  // repeats unit 321 & 0xFF = 65 three times.
  const size_t n = Count(ToLong(args[0]));
  if (args[1].IsNull()) return Value::Null();
  char16_t c;
  if (args[1].IsString()) {
    if (args[1].AsString().empty()) Raise(err::kInvalidCall);
    c = args[1].AsString()[0];
  } else {
    c = static_cast<char16_t>(ToLong(args[1]) & 0xFF);
  }
  CheckStringLength(n);
  return Value::String(Text(n, c));
}

Value StrReverse(Interpreter&, const Arguments& args) {
  Text text = ToText(args[0]);
  // Reverses the text one UTF-16 unit at a time.
  std::reverse(text.begin(), text.end());
  return Value::String(std::move(text));
}

Value StrComp(Interpreter&, const Arguments& args) {
  if (args[0].IsNull() || args[1].IsNull()) return Value::Null();
  Text a = ToText(args[0]), b = ToText(args[1]);
  // Text mode lowers both strings and compares the lowered copies.
  if (TextCompare(args, 2)) {
    a = Lower(a);
    b = Lower(b);
  }
  const int c = a.compare(b);
  // u16string::compare orders by unit values, and only its sign is kept as -1, 0 or 1.
  // StrComp("a", "B") is 1 in binary mode (0x61 > 0x42) and -1 in text mode.
  return Value::Integer(static_cast<int16_t>(c < 0 ? -1 : c > 0 ? 1 : 0));
}

Value Chr(Interpreter&, const Arguments& args) {
  const int32_t code = ToLong(args[0]);
  if (code < 0 || code > 255) Raise(err::kInvalidCall);
  // Codes 128 to 159 go through kCp1252High. Every other code up to 255 is the unit of the same
  // value, so Chr(65) is unit 65 and Chr(0x80) is kCp1252High[0].
  const char16_t c = code >= 0x80 && code < 0xA0 ? kCp1252High[code - 0x80] : static_cast<char16_t>(code);
  return Value::String(Text(1, c));
}

Value ChrW(Interpreter&, const Arguments& args) {
  const int32_t code = ToLong(args[0]);
  // Both the signed and the unsigned 16-bit ranges are accepted. Masking maps negative codes onto
  // the upper half, so ChrW(-1) is unit 0xFFFF.
  if (code < -32768 || code > 65535) Raise(err::kInvalidCall);
  return Value::String(Text(1, static_cast<char16_t>(code & 0xFFFF)));
}

// Returns the whole text, but raises Invalid procedure call on an empty one so that callers may
// index [0].
Text FirstCharacter(const Value& v) {
  const Text text = ToText(v);
  if (text.empty()) Raise(err::kInvalidCall);
  return text;
}

Value Asc(Interpreter&, const Arguments& args) {
  const char16_t c = FirstCharacter(args[0])[0];
  // Units below 0x80 and from 0xA0 to 0xFF are their own code. Other units are looked up in
  // kCp1252High and give 0x80 plus their index; a unit found nowhere gives 63 ('?').
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return Value::Integer(static_cast<int16_t>(c));
  const auto* found = std::find(std::begin(kCp1252High), std::end(kCp1252High), c);
  if (found == std::end(kCp1252High)) return Value::Integer('?');
  return Value::Integer(static_cast<int16_t>(0x80 + (found - std::begin(kCp1252High))));
}

Value AscW(Interpreter&, const Arguments& args) {
  // The cast to int16_t makes units above 0x7FFF negative, so unit 0xFFFF gives -1.
  return Value::Integer(static_cast<int16_t>(FirstCharacter(args[0])[0]));
}

Value Split(Interpreter&, const Arguments& args) {
  const Text text = ToText(args[0]);
  // The delimiter defaults to a single space. Limit -1 means no limit, and values below -1 raise.
  const Text delimiter = Given(args, 1) ? ToText(args[1]) : Text(u" ");
  int32_t limit = OptionalLong(args, 2, -1);
  if (limit < -1) Raise(err::kInvalidCall);
  const bool ignoreCase = TextCompare(args, 3);
  Array array;
  // An empty text or a limit of 0 leaves the array empty, and its upper bound becomes -1 below.
  if (!text.empty() && limit != 0) {
    size_t from = 0;
    // The loop stops once limit - 1 pieces exist, so the last piece keeps the rest; an empty
    // delimiter never splits. Split("a,b,c", ",", 2) pushes "a", stops, then adds "b,c".
    for (size_t at; (limit == -1 || static_cast<int32_t>(array.items.size()) < limit - 1) && !delimiter.empty() &&
                    (at = Find(text, delimiter, from, ignoreCase)) != Text::npos;) {
      array.items.push_back(Value::String(text.substr(from, at - from)));
      if (array.items.size() >= kMaxArrayElements) Raise(err::kOutOfMemory);
      from = at + delimiter.size();
    }
    array.items.push_back(Value::String(text.substr(from)));
  }
  array.upper = {static_cast<int32_t>(array.items.size()) - 1};
  return Value::FromArray(std::move(array));
}

Value Join(Interpreter&, const Arguments& args) {
  // Only a one-dimensional array is accepted; anything else, including a scalar, raises Type
  // mismatch.
  if (!args[0].IsArray() || args[0].AsArray().upper.size() != 1) Raise(err::kTypeMismatch);
  const Text delimiter = Given(args, 1) ? ToText(args[1]) : Text(u" ");
  Text out;
  bool first = true;
  // Null elements add nothing but still get their delimiters, so joining "a", Null and "b" with
  // "-" gives "a--b". The length is checked after each element.
  for (const Value& item : args[0].AsArray().items) {
    if (!first) out += delimiter;
    first = false;
    if (!item.IsNull()) out += ToText(item);
    CheckStringLength(out.size());
  }
  return Value::String(std::move(out));
}

Value CStr(Interpreter&, const Arguments& args) { return Value::String(ToText(args[0])); }

Value Radix(const Value& v, const char* format) {
  if (v.IsNull()) return Value::Null();
  const Value number = ToNumber(v);
  // Integer and Boolean values are cut to 16 bits and all others to 32. An Integer -1 gives
  // "FFFF", while a Long -1 gives "FFFFFFFF". Null gives Null.
  const bool narrow = number.GetType() == Type::kInteger || number.GetType() == Type::kBoolean;
  const int32_t n = ToLong(number);
  const uint32_t bits = narrow ? static_cast<uint16_t>(n) : static_cast<uint32_t>(n);
  // 16 characters hold the longest 32-bit octal form, 11 digits, plus the terminator.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, format, bits);
  return Value::String(Ascii(buffer));
}
Value Hex(Interpreter&, const Arguments& args) { return Radix(args[0], "%X"); }
Value Oct(Interpreter&, const Arguments& args) { return Radix(args[0], "%o"); }

}  // namespace

// Each entry holds the lower-case name, the function, and the smallest and largest argument
// counts. CallBuiltin raises Wrong number of arguments outside those counts, so the functions
// index their required arguments without checking args.size().
void AddTextBuiltins(BuiltinTable& table) {
  table.insert({
      {"len", {Len, 1, 1}},         {"left", {Left, 2, 2}},     {"right", {Right, 2, 2}},
      {"mid", {Mid, 2, 3}},         {"instr", {InStr, 2, 4}},   {"instrrev", {InStrRev, 2, 4}},
      {"replace", {Replace, 3, 6}}, {"ucase", {UCase, 1, 1}},   {"lcase", {LCase, 1, 1}},
      {"trim", {Trim, 1, 1}},       {"ltrim", {LTrim, 1, 1}},   {"rtrim", {RTrim, 1, 1}},
      {"space", {Space, 1, 1}},     {"string", {String, 2, 2}}, {"strreverse", {StrReverse, 1, 1}},
      {"strcomp", {StrComp, 2, 3}}, {"chr", {Chr, 1, 1}},       {"chrw", {ChrW, 1, 1}},
      {"asc", {Asc, 1, 1}},         {"ascw", {AscW, 1, 1}},     {"split", {Split, 1, 4}},
      {"join", {Join, 1, 2}},       {"cstr", {CStr, 1, 1}},     {"hex", {Hex, 1, 1}},
      {"oct", {Oct, 1, 1}},
  });
}

}  // namespace lf::script::vbscript
