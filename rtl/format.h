// Format and FormatFloat with the desktop runtime's rules.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/variant.h"

namespace zn {

// Format(fmt, args): copies `fmt`, replacing each specifier
//     "%" [index ":"] ["-"] [width] ["." precision] type
// by the next argument (or argument `index`, 0-based; later specifiers continue from index+1).
// Width and precision may be "*", taken from the next argument (an integer). "%%" is a percent.
// Types (case-insensitive):
//   d  integer (Boolean or integer kinds; text that is an integer is NOT accepted, as on the
//      desktop), precision = minimum digits, zero-padded
//   u  as d, negative values raise
//   x  hexadecimal (upper case), precision = minimum digits
//   f  fixed, precision default 2          e  scientific "d.dddE+ddd", precision default 15
//   g  general (shortest of e/f, precision default 15)
//   n  as f with thousand separators       m  money: CurrencyString before the number,
//                                             precision default CurrencyDecimals, separators
//   s  text: strings as they are, other kinds by Variant::AsString; precision = maximum bytes
//   p  not supported (raises)
// f/e/g/n/m accept integer and double kinds (dates count as doubles). Separators come from
// FormatSettings(). Width pads on the left with blanks ("-" pads on the right).
// A specifier with no argument left, an argument of the wrong kind (a double for %d, a text for
// %f), or an unknown type raises EConvertError "Format '<fmt>' invalid or incompatible with
// argument". Null/unassigned arguments print as "" with %s and raise for numeric types.
std::string Format(std::string_view fmt, std::initializer_list<Variant> args);
std::string Format(std::string_view fmt, const std::vector<Variant>& args);

// FormatFloat(pattern, value) as the desktop runtime, for the patterns the module uses:
//   "0"  digit always shown        "#"  digit shown when significant
//   "."  decimal separator (first one; FormatSettings().DecimalSeparator is printed)
//   ","  anywhere in the integer part: thousand grouping (ThousandSeparator)
//   "E+0", "E-0", "e+0", "e-0"  scientific
//   'x' "x"  literal              ";"  sections: positive;negative;zero
// Other characters are copied. Rounding is half away from zero on the decimal value.
// Examples: ("#,##0.00", 1234.5) -> "1,234.50"; ("0", 2.5) -> "3"; ("0.00", -0.004) -> "-0.00"
// is printed as "0.00" (a value that rounds to zero loses its sign, as on the desktop).
std::string FormatFloat(std::string_view pattern, double value);
// CurrToStrF-like helper: FormatFloat with "#,##0.<decimals zeros>" preceded by CurrencyString.
std::string FormatCurr(double value, int decimals = -1);

}  // namespace zn
