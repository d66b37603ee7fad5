#pragma once
// Dates as the language keeps them: a Double counting days from 30 December 1899, the fraction
// the time of day. Before that day the fraction still counts forward from midnight
// (-1.25 is 29 December 1899, 06:00).
#include <cstdint>

namespace lf::script::vbscript {

struct DateParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0;
  int weekday = 7;  // 1 Sunday to 7 Saturday
};

// Dates from year 100 to 9999 are valid; outside them the conversions fail with Overflow.
inline constexpr double kMinDate = -657434.0;          // 1 January 100
inline constexpr double kMaxDate = 2958465.999988426;  // 31 December 9999 23:59:59

DateParts SplitDate(double serial);
// Months and days out of range carry over (month 13 is January of the next year).
double DateFromParts(int64_t year, int64_t month, int64_t day);
double TimeFromParts(int64_t hour, int64_t minute, int64_t second);  // a fraction of a day, may pass 1
// A date and a time of day joined, respecting the sign rule above.
double JoinDateTime(double date, double time);
// The day count and the fraction of a serial as the rule above splits it.
double DatePart(double serial);
double TimePart(double serial);
void CheckDate(double serial);  // Overflow outside the valid range

}  // namespace lf::script::vbscript
