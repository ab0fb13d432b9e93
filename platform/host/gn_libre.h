// TDtmGnLibre: the host's date functions and dataset helpers, shared by its programs.
//
// One instance, the shared variable DtmGnLibre (session.h), created first when a module loads.
// The functions do not depend on the instance's state; they are members because programs reach
// them through the instance.
//
// Dates are TDateTime values (days since 1899-12-30). The date functions keep the time of day
// of the date they are given; the programs pass dates without one.
//
// Calendar modes (the letter `mode` of SumaAFechaComerc and DiasEntre, case-insensitive):
//   "C"  calendar days. DiasEntre counts both ends: DiasEntre(d, d, "C") = 1 and
//        DiasEntre(a, b, "C") = b - a + 1, so an incapacity that starts on a and lasts n days
//        ends on SumaAFecha(n - 1, "D", a, false) and DiasEntre gives n back. With b before a
//        the same formula gives 0 or less.
//   "A"  commercial days: every month counts 30 days (the 31st counts as the 30th, the last
//        day of February as the 30th), 360 days a year. DiasEntre counts both ends as in "C":
//        1 to 31 January is 30 days, 1 to 28 February 2023 is 30 days, 15 January to
//        14 February is 30 days. SumaAFechaComerc(n, "D", d, ..., "A") moves n commercial days
//        from d; a commercial day that does not exist (30 February) gives the month's last day,
//        and moving 0 days gives d itself.
// Any other letter, the empty one included, raises Exception
//   "Modo de calendario no valido: '<mode>'".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/component.h"
#include "rtl/date_time.h"
#include "rtl/variant.h"

namespace zn {

class TClientDataSet;
class TDBGrid;

class TDtmGnLibre : public TComponent {
 public:
  const char* ClassName() const override { return "TDtmGnLibre"; }

  // `count` units after `date` (before it when negative). unit "D": days, date + count.
  // unit "M": months, as IncMonth: the day is kept, or becomes the target month's last day
  // when that month is shorter (31 March + 1 month = 30 April). With `finDeMes` true and
  // `date` on the last day of its month, the result is the last day of the target month
  // (30 April + 1 month = 31 May; 29 February 2024 - 2 months = 31 December 2023); "D"
  // ignores the flag. Units are case-insensitive; any other unit raises Exception
  // "Unidad de tiempo no valida: '<unit>'".
  TDateTime SumaAFecha(int count, std::string_view unit, TDateTime date, bool finDeMes) const;
  // SumaAFecha in the calendar mode given (see the file comment): "D" moves count days of that
  // mode; "M" is SumaAFecha's "M" whatever the mode (the mode is still checked).
  TDateTime SumaAFechaComerc(int count, std::string_view unit, TDateTime date, bool finDeMes,
                             std::string_view mode) const;
  // Days from `from` to `to` in the mode given, both ends counted (see the file comment).
  int DiasEntre(TDateTime from, TDateTime to, std::string_view mode) const;

  int Day(TDateTime date) const;
  int Month(TDateTime date) const;
  int Year(TDateTime date) const;
  // The last day of date's month (no time of day).
  TDateTime UltimoDiaDelMes(TDateTime date) const;

  // Closes the dataset, gives its parameters the values in declaration order (the first value
  // to the first parameter ...), and opens it. More values than parameters raise
  // EDatabaseError and leave the dataset closed; fewer leave the rest as they were. Server
  // errors of the open propagate (EDatabaseError with the server's text).
  void ReConsultar(TClientDataSet& dataSet, const std::vector<Variant>& values) const;

  // Index (from 0) of the first column of `grid` bound to the field named `fieldName`
  // (compared without regard to case); -1 when no column is.
  int NumeroColumna(const TDBGrid& grid, std::string_view fieldName) const;
};

}  // namespace zn
