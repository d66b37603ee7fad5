/*
 * Converts between the day-count serials described in dates.h and calendar parts. DaysFromCivil
 * and CivilFromDays translate proleptic Gregorian dates to and from days since 1 January 1970, and
 * kEpochOffset shifts between that count and the serial's 30 December 1899 origin. SplitDate and
 * DateFromParts both pass through CheckDate, so results outside the years 100 to 9999 raise
 * Overflow. TimeFromParts and JoinDateTime do no range check of their own.
 */
#include "script/vbscript/dates.h"

#include <cmath>

#include "script/vbscript/errors.h"

namespace lf::script::vbscript {

namespace {

// Days from 1970-01-01 to a proleptic Gregorian date, and back (H. Hinnant's algorithms).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // January and February count as months of the previous year, which puts the leap day at the end
  // of the year as the formulas below expect.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// 30 December 1899 is day -25569 counted from 1970. Adding this offset to a serial day gives a
// 1970-based day; subtracting it goes back.
const int64_t kEpochOffset = DaysFromCivil(1899, 12, 30);

}  // namespace

double DatePart(double serial) { return std::trunc(serial); }

double TimePart(double serial) { return std::fabs(serial - std::trunc(serial)); }

DateParts SplitDate(double serial) {
  CheckDate(serial);
  DateParts parts;
  int64_t days = static_cast<int64_t>(DatePart(serial));
  // The time is rounded to whole seconds. For 0.9999999 this gives 86400, which is moved to 00:00
  // of day 1 below.
  int64_t seconds = std::llround(TimePart(serial) * 86400.0);
  if (seconds >= 86400) {  // rounding reached the next midnight
    seconds -= 86400;
    days += serial < 0 ? -1 : 1;
  }
  CivilFromDays(days + kEpochOffset, parts.year, parts.month, parts.day);
  parts.hour = static_cast<int>(seconds / 3600);
  parts.minute = static_cast<int>(seconds / 60 % 60);
  parts.second = static_cast<int>(seconds % 60);
  // Day 0 was a Saturday: (0 + 13) % 7 = 6 gives weekday 7. Day 1 gives 1 (Sunday) and day -1
  // gives 6 (Friday). The + 7 keeps C++'s negative remainders from going below zero.
  const int64_t weekday = (days % 7 + 7 + 6) % 7;  // 30 Dec 1899 was a Saturday
  parts.weekday = static_cast<int>(weekday) + 1;
  return parts;
}

double DateFromParts(int64_t year, int64_t month, int64_t day) {
  // These limits keep the int64 arithmetic below far from overflow while still letting large
  // carries through.
  if (std::llabs(year) > 100000 || std::llabs(month) > 1200000 || std::llabs(day) > 40000000) Raise(err::kOverflow);
  month -= 1;
  // Month 13 becomes index 12, which carries one year and lands on January. Month 0 becomes -1;
  // (-12) / 12 takes one year back, and the month becomes 12.
  year += month >= 0 ? month / 12 : (month - 11) / 12;
  month = (month % 12 + 12) % 12 + 1;
  // The day carries by adding day - 1 to the first of the month, so day 0 is the last day of the
  // month before.
  const double serial = static_cast<double>(DaysFromCivil(year, month, 1) - kEpochOffset + day - 1);
  CheckDate(serial);
  return serial;
}

double TimeFromParts(int64_t hour, int64_t minute, int64_t second) {
  if (std::llabs(hour) > 1000000 || std::llabs(minute) > 60000000 || std::llabs(second) > 3600000000LL)
    Raise(err::kOverflow);
  // Nothing limits the result to one day: 25:00:00 gives 1.0416...
  return static_cast<double>(hour * 3600 + minute * 60 + second) / 86400.0;
}

// For a negative date the time is subtracted, so the fraction still counts forward: date -1 with
// time 0.25 gives -1.25.
double JoinDateTime(double date, double time) { return date < 0 ? date - time : date + time; }

void CheckDate(double serial) {
  // The lower bound is one day below kMinDate, so the times on 1 January 100, whose serials lie
  // between kMinDate and kMinDate - 1, pass. Above kMaxDate there is a margin of 1e-6. Because the
  // test is a negated conjunction, NaN also raises.
  if (!(serial >= kMinDate - 1 && serial <= kMaxDate + 1e-6)) Raise(err::kOverflow);
}

}  // namespace lf::script::vbscript
