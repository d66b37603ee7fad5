// Dates and times: the clock through the host, the parts of a date, DateAdd and DateDiff, and
// reading dates from text (month/day/year, year-month-day, h:mm[:ss] [AM|PM]).
#include <cmath>
#include <optional>

#include "script/vbscript/builtins.h"
#include "script/vbscript/dates.h"
#include "script/vbscript/errors.h"
#include "script/vbscript/interpreter.h"
#include "script/vbscript/unicode.h"

namespace lf::script::vbscript {

namespace {

// Reads runs of digits and the words AM and PM from a date text.
struct DateTokens {
  // All digit runs in text order, each at most four digits long.
  std::vector<int64_t> numbers;
  std::vector<char16_t> separators;  // the separator after each number
  int meridian = 0;                  // 1 AM, 2 PM
};

// Lower-cases the text, then scans it once: digits form numbers, "am" or "pm" may appear once,
// space, slash, hyphen, colon, dot and comma only separate, and any other character rejects the
// text. "12/25/2023 3:05 pm" gives numbers 12, 25, 2023, 3, 5, separators '/', '/', ' ', ':', ' '
// and meridian 2.
std::optional<DateTokens> TokenizeDate(const std::u16string& text) {
  DateTokens tokens;
  const std::u16string lower = Lower(text);
  for (size_t i = 0; i < lower.size();) {
    const char16_t c = lower[i];
    if (c >= '0' && c <= '9') {
      int64_t n = 0;
      size_t digits = 0;
      for (; i < lower.size() && lower[i] >= '0' && lower[i] <= '9'; ++i, ++digits) n = n * 10 + (lower[i] - '0');
      // Five or more digits reject the whole text rather than being read as a number.
      if (digits > 4) return std::nullopt;
      tokens.numbers.push_back(n);
      // The character right after the run, or a space at the end, is what ParseDate tests for ':'
      // and '-'.
      tokens.separators.push_back(i < lower.size() ? lower[i] : u' ');
    } else if (lower.compare(i, 2, u"am") == 0 || lower.compare(i, 2, u"pm") == 0) {
      if (tokens.meridian) return std::nullopt;
      tokens.meridian = c == 'a' ? 1 : 2;
      i += 2;
    } else if (c == ' ' || c == '/' || c == '-' || c == ':' || c == '.' || c == ',') {
      ++i;
    } else {
      return std::nullopt;
    }
  }
  return tokens;
}

// Two-digit years below 30 fall in the 2000s: 29 gives 2029, 30 gives 1930, and 100 or more is
// kept.
int64_t FullYear(int64_t year) { return year < 30 ? 2000 + year : year < 100 ? 1900 + year : year; }

// Three or more numbers not led by a colon begin with a date, and what remains is a time. Tracing
// the tokenizer's example: 12/25/2023 is the date, 3 and 5 are hour and minute, and PM makes the
// hour 3 % 12 + 12 = 15.
std::optional<double> ParseDate(const std::u16string& text) {
  const std::optional<DateTokens> tokens = TokenizeDate(text);
  if (!tokens || tokens->numbers.empty()) return std::nullopt;
  const std::vector<int64_t>& n = tokens->numbers;
  size_t i = 0;
  double date = 0;
  bool hasDate = false;
  if (n.size() >= 3 && tokens->separators[0] != ':') {
    int64_t year, month, day;
    // Only a hyphen after a first number above 31 means year first: "2023-12-25" qualifies,
    // "12-25-2023" is read month first.
    if (tokens->separators[0] == '-' && n[0] > 31) {  // year-month-day
      year = n[0], month = n[1], day = n[2];
    } else {  // month/day/year
      month = n[0], day = n[1], year = FullYear(n[2]);
    }
    if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    date = DateFromParts(year, month, day);
    // Converting back catches days past the month's end.
    if (SplitDate(date).day != day) return std::nullopt;  // 2/30 is no date
    hasDate = true;
    i = 3;
  }
  // With every number used, the text was a date alone.
  if (i == n.size()) return hasDate ? std::optional<double>(date) : std::nullopt;
  // At most hour, minute and second may follow, and the separator after the hour must be a colon:
  // "5/6" has no date part, reaches here with a slash and is rejected.
  if (n.size() - i > 3 || (i + 1 < n.size() && tokens->separators[i] != ':')) return std::nullopt;
  int64_t hour = n[i], minute = i + 1 < n.size() ? n[i + 1] : 0, second = i + 2 < n.size() ? n[i + 2] : 0;
  // A single number is a time only with AM or PM: "3 pm" is 15:00, while "3" alone is no date.
  if (n.size() - i == 1 && !tokens->meridian) return std::nullopt;
  if (tokens->meridian) {
    if (hour < 1 || hour > 12) return std::nullopt;
    // 12 AM becomes hour 0 and 12 PM stays 12.
    hour = hour % 12 + (tokens->meridian == 2 ? 12 : 0);
  }
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  // For a time without a date, date is still 0.
  return JoinDateTime(date, TimeFromParts(hour, minute, second));
}

// Text is tried as a date first, then as a number; text that is neither raises type mismatch.
// Numbers and numeric text go through CheckDate, a parsed date text does not.
double ToDate(const Value& v) {
  if (v.IsString()) {
    const std::optional<double> date = ParseDate(v.AsString());
    if (date) return *date;
    double number;
    if (!ParseNumber(v.AsString(), number)) Raise(err::kTypeMismatch);
    CheckDate(number);
    return number;
  }
  const double d = ToDouble(v);
  CheckDate(d);
  return d;
}

Value Now(Interpreter& in, const Arguments&) { return Value::Date(in.GetHost().Now()); }
Value Today(Interpreter& in, const Arguments&) { return Value::Date(DatePart(in.GetHost().Now())); }
Value Time(Interpreter& in, const Arguments&) { return Value::Date(TimePart(in.GetHost().Now())); }
// Seconds since midnight: a time part of 0.5 gives 43200.
Value Timer(Interpreter& in, const Arguments&) { return Value::Double(TimePart(in.GetHost().Now()) * 86400.0); }

// Null passes through; otherwise field picks which member of the split date is returned, as an
// Integer.
Value Part(const Value& v, int DateParts::*field) {
  if (v.IsNull()) return Value::Null();
  return Value::Integer(static_cast<int16_t>(SplitDate(ToDate(v)).*field));
}
Value Year(Interpreter&, const Arguments& args) { return Part(args[0], &DateParts::year); }
Value Month(Interpreter&, const Arguments& args) { return Part(args[0], &DateParts::month); }
Value Day(Interpreter&, const Arguments& args) { return Part(args[0], &DateParts::day); }
Value Hour(Interpreter&, const Arguments& args) { return Part(args[0], &DateParts::hour); }
Value Minute(Interpreter&, const Arguments& args) { return Part(args[0], &DateParts::minute); }
Value Second(Interpreter&, const Arguments& args) { return Part(args[0], &DateParts::second); }

// 0 stands for the system setting and is taken as 1 here; values outside 0 to 7 raise invalid
// call.
int FirstDayOfWeek(const Arguments& args, size_t i) {
  const int32_t first = OptionalLong(args, i, 1);
  if (first < 0 || first > 7) Raise(err::kInvalidCall);
  return first == 0 ? 1 : first;
}

Value Weekday(Interpreter&, const Arguments& args) {
  if (args[0].IsNull()) return Value::Null();
  const int first = FirstDayOfWeek(args, 1);
  const int weekday = SplitDate(ToDate(args[0])).weekday;
  // Renumbers so the chosen first day is 1: a SplitDate weekday of 1 with first 2 gives (1 - 2 +
  // 7) % 7 + 1 = 7.
  return Value::Integer(static_cast<int16_t>((weekday - first + 7) % 7 + 1));
}

Value CDate(Interpreter&, const Arguments& args) { return Value::Date(ToDate(args[0])); }

// Only Date values and text can be dates; a number, even a valid serial, gives False. A
// ScriptError raised while parsing also gives False.
Value IsDate(Interpreter&, const Arguments& args) {
  if (args[0].GetType() == Type::kDate) return Value::Boolean(true);
  if (!args[0].IsString()) return Value::Boolean(false);
  try {
    return Value::Boolean(ParseDate(args[0].AsString()).has_value());
  } catch (const ScriptError&) {
    return Value::Boolean(false);
  }
}

Value DateSerial(Interpreter&, const Arguments& args) {
  const int64_t year = ToLong(args[0]);
  // Years 0 to 99 are widened like text years (5 gives 2005, 50 gives 1950); negative years and
  // years from 100 pass unchanged.
  return Value::Date(DateFromParts(year >= 0 && year < 100 ? FullYear(year) : year, ToLong(args[1]), ToLong(args[2])));
}

Value TimeSerial(Interpreter&, const Arguments& args) {
  // The parts may add up to more than a day, so the whole days are split off and joined with the
  // fraction: a total of 1.25 days gives day 1 and fraction 0.25.
  const double time = TimeFromParts(ToLong(args[0]), ToLong(args[1]), ToLong(args[2]));
  const double day = std::floor(time);
  return Value::Date(JoinDateTime(day, time - day));
}

// Adds months, keeping the day within the new month (31 January plus a month is the 28th or 29th).
double AddMonths(double serial, int64_t months) {
  // Starts from the 1st of the target month, finds that month's last day as the day before the 1st
  // of the month after, and clamps the original day to it; the time of day is carried over.
  const DateParts p = SplitDate(serial);
  double date = DateFromParts(p.year, p.month + months, 1);
  const int lastDay = SplitDate(DateFromParts(p.year, p.month + months + 1, 1) - 1).day;
  date += std::min(p.day, lastDay) - 1;
  return JoinDateTime(date, TimePart(serial));
}

std::u16string Interval(const Value& v) { return Lower(ToText(v)); }

Value DateAdd(Interpreter&, const Arguments& args) {
  const std::u16string interval = Interval(args[0]);
  // The count is truncated toward zero, and more than a billion units raises invalid call before
  // the conversion to int64.
  const double count = std::trunc(ToDouble(args[1]));
  if (std::fabs(count) > 1e9) Raise(err::kInvalidCall);
  const double date = ToDate(args[2]);
  const auto n = static_cast<int64_t>(count);
  // Years and quarters are whole months, so they share the month clamping.
  if (interval == u"yyyy") return Value::Date(AddMonths(date, n * 12));
  if (interval == u"q") return Value::Date(AddMonths(date, n * 3));
  if (interval == u"m") return Value::Date(AddMonths(date, n));
  double days = 0;
  // Day-of-year "y" and weekday "w" add plain days here, as "d" does.
  if (interval == u"d" || interval == u"y" || interval == u"w")
    days = count;
  else if (interval == u"ww")
    days = count * 7;
  else if (interval == u"h")
    days = count / 24;
  else if (interval == u"n")
    days = count / 1440;
  else if (interval == u"s")
    days = count / 86400;
  else
    Raise(err::kInvalidCall);
  // Whole seconds, counted on a time line that runs forward also before 1899.
  const double line = DatePart(date) + (date < 0 ? -TimePart(date) : TimePart(date));
  // Rounding to 1/86400 of a day snaps the result to whole seconds; the floor then splits it back
  // into day and time for JoinDateTime.
  const double moved = std::round((line + days) * 86400.0) / 86400.0;
  const double day = std::floor(moved);
  return Value::Date(JoinDateTime(day, moved - day));
}

Value DateDiff(Interpreter&, const Arguments& args) {
  const std::u16string interval = Interval(args[0]);
  const double a = ToDate(args[1]), b = ToDate(args[2]);
  const DateParts pa = SplitDate(a), pb = SplitDate(b);
  auto line = [](double d) { return DatePart(d) + (d < 0 ? -TimePart(d) : TimePart(d)); };
  // Each end is snapped to whole seconds and floored on the unit's grid before subtracting, so "h"
  // counts hour boundaries crossed: 10:59:59 to 11:00:00 gives 1. The 1e-9 stops a product landing
  // just under a whole number from losing a unit.
  auto units = [&](double perDay) {
    return std::floor(std::round(line(b) * 86400.0) / 86400.0 * perDay + 1e-9) -
           std::floor(std::round(line(a) * 86400.0) / 86400.0 * perDay + 1e-9);
  };
  // Calendar intervals compare only year, quarter or month numbers, so 31 December to 1 January
  // counts one year; quarters are numbered year * 4 + (month - 1) / 3. "w" gives whole weeks
  // between the days truncated toward zero, while "ww" counts changes of floor((day + 6) / 7), the
  // week boundaries crossed.
  double diff;
  if (interval == u"yyyy")
    diff = pb.year - pa.year;
  else if (interval == u"q")
    diff = (pb.year * 4 + (pb.month - 1) / 3) - (pa.year * 4 + (pa.month - 1) / 3);
  else if (interval == u"m")
    diff = (pb.year * 12 + pb.month) - (pa.year * 12 + pa.month);
  else if (interval == u"d" || interval == u"y")
    diff = std::floor(line(b)) - std::floor(line(a));
  else if (interval == u"w")
    diff = std::trunc((std::floor(line(b)) - std::floor(line(a))) / 7);
  else if (interval == u"ww")
    diff = std::floor((std::floor(line(b)) + 6) / 7) - std::floor((std::floor(line(a)) + 6) / 7);
  else if (interval == u"h")
    diff = units(24);
  else if (interval == u"n")
    diff = units(1440);
  else if (interval == u"s")
    diff = units(86400);
  else
    Raise(err::kInvalidCall);
  return Value::Whole(diff);
}

const char16_t* const kMonths[] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                   u"July",    u"August",   u"September", u"October", u"November", u"December"};
const char16_t* const kDays[] = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};

// Abbreviated names are the first three letters, such as "Sep" or "Wed".
Value NameOf(const char16_t* name, bool abbreviate) {
  std::u16string text(name);
  return Value::String(abbreviate ? text.substr(0, 3) : text);
}

Value MonthName(Interpreter&, const Arguments& args) {
  const int32_t month = ToLong(args[0]);
  if (month < 1 || month > 12) Raise(err::kInvalidCall);
  return NameOf(kMonths[month - 1], Given(args, 1) && ToBoolean(args[1]));
}

Value WeekdayName(Interpreter&, const Arguments& args) {
  const int32_t day = ToLong(args[0]);
  if (day < 1 || day > 7) Raise(err::kInvalidCall);
  const int first = FirstDayOfWeek(args, 2);
  // Shifts by the first day: day 1 with first 2 gives kDays[1], "Monday"; a first of 0 acts as 1.
  return NameOf(kDays[(day - 1 + first - 1) % 7], Given(args, 1) && ToBoolean(args[1]));
}

}  // namespace

// insert leaves any name already in the table as it was.
void AddDateBuiltins(BuiltinTable& table) {
  table.insert({
      {"now", {Now, 0, 0}},
      {"date", {Today, 0, 0}},
      {"time", {Time, 0, 0}},
      {"timer", {Timer, 0, 0}},
      {"year", {Year, 1, 1}},
      {"month", {Month, 1, 1}},
      {"day", {Day, 1, 1}},
      {"hour", {Hour, 1, 1}},
      {"minute", {Minute, 1, 1}},
      {"second", {Second, 1, 1}},
      {"weekday", {Weekday, 1, 2}},
      {"cdate", {CDate, 1, 1}},
      {"isdate", {IsDate, 1, 1}},
      {"dateserial", {DateSerial, 3, 3}},
      {"timeserial", {TimeSerial, 3, 3}},
      {"dateadd", {DateAdd, 3, 3}},
      {"datediff", {DateDiff, 3, 5}},
      {"monthname", {MonthName, 1, 2}},
      {"weekdayname", {WeekdayName, 1, 3}},
  });
}

}  // namespace lf::script::vbscript
