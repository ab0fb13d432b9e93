/*
 * Shifts dates and counts days by calendar days, by months or by commercial days of a 360-day
 * year. The methods that take unit or mode letters parse them before any arithmetic, so a wrong
 * letter raises first. Commercial shifts turn the date into a day number, add to it and convert
 * back.
 */
#include "platform/host/gn_libre.h"

#include <cmath>

#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"

namespace zn {

namespace {

enum class Mode { Calendar, Commercial };

Mode ParseMode(std::string_view mode) {
  std::string m = UpperCase(Trim(mode));
  if (m == "C") return Mode::Calendar;
  if (m == "A") return Mode::Commercial;
  throw Exception("Modo de calendario no valido: '" + std::string(mode) + "'");
}

// The commercial day number of a date: 360 days a year, 30 a month; the 31st and the last day
// of February count as the 30th.
int64_t CommercialDay(TDateTime date) {
  int y, m, d;
  DecodeDate(date, y, m, d);
  // 28 February counts as 30 in 2023 but stays 28 in 2024, when the month ends on the 29th.
  if (d == 31 || (m == 2 && d == DaysInMonth(y, 2))) d = 30;
  // Day and month count from 0, which lets the inverse use plain division: 15 January 2023 is 2023
  // * 360 + 14 = 728294.
  return int64_t(y) * 360 + int64_t(m - 1) * 30 + (d - 1);
}

// The date of a commercial day number; a day past the month's end gives the month's last day.
TDateTime FromCommercialDay(int64_t n) {
  int64_t y = n / 360, rest = n % 360;
  // C++ division rounds toward zero, so a negative remainder is brought back into 0 to 359.
  if (rest < 0) {
    rest += 360;
    --y;
  }
  int m = int(rest / 30) + 1, d = int(rest % 30) + 1;
  if (y < 1 || y > 9999) throw EConvertError("Invalid argument to date encode");
  int last = DaysInMonth(int(y), m);
  // A remainder of 59 in 2023 means 30 February and gives the 28th.
  return EncodeDate(int(y), m, d > last ? last : d);
}

bool IsLastDayOfMonth(TDateTime date) {
  int y, m, d;
  DecodeDate(date, y, m, d);
  return d == DaysInMonth(y, m);
}

TDateTime AddMonths(int count, TDateTime date, bool finDeMes) {
  TDateTime r = IncMonth(date, count);
  if (finDeMes && IsLastDayOfMonth(date)) {
    int y, m, d;
    DecodeDate(r, y, m, d);
    // EncodeDate yields midnight, so the original time is put back.
    r = ComposeDateTime(EncodeDate(y, m, DaysInMonth(y, m)), TimeOf(date));
  }
  return r;
}

enum class Unit { Days, Months };

Unit ParseUnit(std::string_view unit) {
  std::string u = UpperCase(Trim(unit));
  if (u == "D") return Unit::Days;
  if (u == "M") return Unit::Months;
  throw Exception("Unidad de tiempo no valida: '" + std::string(unit) + "'");
}

}  // namespace

TDateTime TDtmGnLibre::SumaAFecha(int count, std::string_view unit, TDateTime date,
                                  bool finDeMes) const {
  if (ParseUnit(unit) == Unit::Days) return date + count;
  return AddMonths(count, date, finDeMes);
}

TDateTime TDtmGnLibre::SumaAFechaComerc(int count, std::string_view unit, TDateTime date,
                                        bool finDeMes, std::string_view mode) const {
  Unit u = ParseUnit(unit);
  Mode m = ParseMode(mode);
  if (u == Unit::Months) return AddMonths(count, date, finDeMes);
  // Zero skips the round trip, which would turn the 31st into the 30th.
  if (m == Mode::Calendar || count == 0) return date + count;
  return ComposeDateTime(FromCommercialDay(CommercialDay(date) + count), TimeOf(date));
}

int TDtmGnLibre::DiasEntre(TDateTime from, TDateTime to, std::string_view mode) const {
  if (ParseMode(mode) == Mode::Calendar)
    return int(std::trunc(DateOf(to)) - std::trunc(DateOf(from))) + 1;
  // 15 January to 14 February: 43 - 14 + 1 = 30.
  return int(CommercialDay(to) - CommercialDay(from)) + 1;
}

int TDtmGnLibre::Day(TDateTime date) const {
  return DayOf(date);
}
int TDtmGnLibre::Month(TDateTime date) const {
  return MonthOf(date);
}
int TDtmGnLibre::Year(TDateTime date) const {
  return YearOf(date);
}

TDateTime TDtmGnLibre::UltimoDiaDelMes(TDateTime date) const {
  int y, m, d;
  DecodeDate(date, y, m, d);
  return EncodeDate(y, m, DaysInMonth(y, m));
}

}  // namespace zn
