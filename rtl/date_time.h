// TDateTime and the calendar functions of the desktop runtime.
//
// A TDateTime is a double counting days since 1899-12-30 00:00 (day 0). The integral part is the
// day, the fractional part the time of day. Before day 0 the desktop convention holds: the
// integral part (truncated toward zero) is the day and the absolute value of the fraction is the
// time, so -1.25 is 1899-12-29 06:00 and -0.5 is 1899-12-30 12:00. Every function below follows
// it. Dates are proleptic Gregorian, years 1..9999.
//
// Text conversions use the process-wide FormatSettings() (sys_utils.h): ShortDateFormat
// (default "dd/MM/yyyy"), DateSeparator and LongTimeFormat.
#pragma once

#include <string>
#include <string_view>

namespace zn {

using TDateTime = double;

// True for Gregorian leap years.
bool IsLeapYear(int year);
// Days of the month (28..31). Raises EConvertError when month is outside 1..12 or year outside
// 1..9999.
int DaysInMonth(int year, int month);

// The day value of a calendar date. EncodeDate raises EConvertError ("Invalid argument to date
// encode") for an invalid date (month 13, 30 February, year 0 ...); TryEncodeDate returns false
// instead and leaves `result` unchanged.
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
// Splits the date part of `dt` (time ignored). Raises EConvertError when dt is outside the
// range 0001-01-01 .. 9999-12-31.
void DecodeDate(TDateTime dt, int& year, int& month, int& day);

// The fraction of a day for a time; EConvertError ("Invalid argument to time encode") unless
// hour 0..23, min 0..59, sec 0..59, msec 0..999.
TDateTime EncodeTime(int hour, int min, int sec, int msec = 0);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result);
// Splits the time of day of `dt` (rounded to the millisecond).
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);

// Date and time parts; TimeOf is always >= 0. ComposeDateTime(date, time) joins them following
// the convention above (date - time for negative dates).
TDateTime DateOf(TDateTime dt);
TDateTime TimeOf(TDateTime dt);
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

// Adds `months` (may be negative) keeping the time of day; the day is clamped to the last day of
// the target month (31 Jan + 1 = 28 or 29 Feb).
TDateTime IncMonth(TDateTime dt, int months = 1);
// Adds years the same way (29 Feb + 1 year = 28 Feb).
TDateTime IncYear(TDateTime dt, int years = 1);
// 1 = Sunday .. 7 = Saturday. Day 0 (1899-12-30) is a Saturday.
int DayOfWeek(TDateTime dt);

int YearOf(TDateTime dt);
int MonthOf(TDateTime dt);
int DayOf(TDateTime dt);

// The local clock: Now() with milliseconds, Date() = DateOf(Now()).
TDateTime Now();
TDateTime Date();

// Formats `dt` with FormatDateTime(FormatSettings().ShortDateFormat, dt).
std::string DateToStr(TDateTime dt);
// Date, then a blank and the long time format when `dt` has a time of day.
std::string DateTimeToStr(TDateTime dt);
// Reads a date written in FormatSettings().ShortDateFormat's field order (day, month, year as the
// format orders them), fields separated by DateSeparator; one- or two-digit day and month, two- or
// four-digit year (two digits: 2000 + yy when yy < 50, else 1900 + yy). Blanks around the text are
// ignored. An optional time "hh:nn[:ss]" may follow after a blank. StrToDate raises
// EConvertError "'<text>' is not a valid date"; TryStrToDate returns false and leaves `result`.
TDateTime StrToDate(std::string_view text);
bool TryStrToDate(std::string_view text, TDateTime& result);
TDateTime StrToDateDef(std::string_view text, TDateTime def);

// Formats with the desktop runtime's tokens, case-insensitive:
//   d dd ddd dddd   day (1, 01, Mon, Monday)      m mm mmm mmmm  month (1, 01, Jan, January)
//   yy yyyy         year (25, 2025)               h hh           hour
//   n nn            minute                        s ss           second   z zzz  milliseconds
//   am/pm           12-hour clock marker          /  :           date and time separators
//   "text" 'text'   literal                       c              short date (+ time if any)
// An m/mm right after h/hh is a minute, as on the desktop. Other characters are copied.
// English day and month names.
std::string FormatDateTime(std::string_view format, TDateTime dt);

// For the database drivers. DateTimeToIso: "yyyy-mm-dd hh:nn:ss", or "yyyy-mm-dd" when dt has
// no time of day (milliseconds are dropped after rounding to the second).
// IsoToDateTime accepts "yyyy-mm-dd", "yyyy-mm-dd hh:nn[:ss[.fff...]]" and the same with 'T'
// instead of the blank; a trailing "Z" is ignored. TryIsoToDateTime returns false on any other
// text; IsoToDateTime raises EConvertError.
std::string DateTimeToIso(TDateTime dt);
TDateTime IsoToDateTime(std::string_view text);
bool TryIsoToDateTime(std::string_view text, TDateTime& result);

}  // namespace zn
