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
//   d  integer kinds only (int32, int64): a double, a Boolean or a text holding digits raises,
//      as on the desktop; precision = minimum digits, zero-padded after the sign
//   u  as d; a negative value prints as its unsigned two's complement (32 bits for int32)
//   x  hexadecimal, upper case, two's complement for negatives; precision = minimum digits
//   f  fixed, precision default 2          e  scientific "d.dddE+ddd", precision = significant
//                                             digits (default 15), exponent of 3 digits
//   g  general: rounded to precision (default 15) significant digits, laid out as FloatToStr
//   n  as f with thousand separators       m  money: CurrencyString, then as n with precision
//                                             default CurrencyDecimals ("-$3.00" for negatives)
//   s  text: strings as they are, other kinds by VarToStr (Null/unassigned give "");
//      precision = maximum bytes
//   p  not supported (raises)
// f/e/g/n/m accept integer, double and date kinds. Fixed notations round the 15-significant-
// digit decimal value half away from zero (2.675 -> "2.68"), as the desktop does. Separators
// come from FormatSettings(). Width pads on the left with blanks ("-" pads on the right).
// A specifier with no argument left, an argument of the wrong kind, a lone '%' at the end or an
// unknown type raises EConvertError "Format '<fmt>' invalid or incompatible with argument".
std::string Format(std::string_view fmt, std::initializer_list<Variant> args);
std::string Format(std::string_view fmt, const std::vector<Variant>& args);

// FormatFloat(pattern, value) as the desktop runtime, for the patterns the module uses:
//   "0"  digit always shown        "#"  digit shown when significant
//   "."  decimal separator (first one; FormatSettings().DecimalSeparator is printed)
//   ","  anywhere in the integer part: thousand grouping (ThousandSeparator)
//   "E+0", "E-0", "e+0", "e-0"  scientific
//   'x' "x"  literal              ";"  sections: positive;negative;zero
// Other characters are literals: those before the first placeholder are printed before the
// number, all others after it. A section without placeholders prints only its literals.
// Rounding is half away from zero on the 15-digit decimal value. A value that rounds to zero
// uses the zero section when there is one, and never prints a minus sign.
// Examples: ("#,##0.00", 1234.5) -> "1,234.50"; ("0", 2.5) -> "3"; ("0.00", -0.004) -> "0.00";
// ("#.##", 0.5) -> ".5"; ("0.00;(0.00)", -4.5) -> "(4.50)".
std::string FormatFloat(std::string_view pattern, double value);
// CurrToStrF-like helper: FormatFloat with "#,##0.<decimals zeros>" preceded by CurrencyString.
std::string FormatCurr(double value, int decimals = -1);

}  // namespace zn
