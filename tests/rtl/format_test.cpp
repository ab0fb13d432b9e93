/*
 * Checks the two number and text formatters against tables of expected output. Format takes its
 * arguments as variants and is strict about their kinds; FormatFloat applies a picture pattern to
 * a double. Both take their decimal and thousand separators from the process-wide settings, so the
 * tables run under a guard that fixes them and restores the old ones at the end.
 */
#include "rtl/format.h"

#include <gtest/gtest.h>

#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"
#include "tests/rtl/separators_guard.h"

namespace zn {
namespace {

TEST(Format, Cases) {
  TSeparatorsGuard english('.', ',');  // the table is written with the desktop's English separators
  static const struct {
    const char* fmt;
    std::vector<Variant> args;
    const char* out;
  } cases[] = {
      {"%s-%s", {"a", "b"}, "a-b"},
      {"%d", {42}, "42"},
      {"%d", {int64_t(-9000000000)}, "-9000000000"},
      {"%5d|%-5d|", {42, 42}, "   42|42   |"},
      {"%.4d", {-7}, "-0007"},
      {"ZSPJOIN%2d", {3}, "ZSPJOIN 3"},
      {"%*d", {4, 7}, "   7"},
      {"%1:s %0:s %s", {"a", "b"}, "b a b"},
      {"100%%", {}, "100%"},
      {"%x", {255}, "FF"},
      {"%x", {-1}, "FFFFFFFF"},
      {"%u", {-1}, "4294967295"},
      {"%f", {2.675}, "2.68"},
      {"%.3f", {1.0}, "1.000"},
      {"%.0f", {2.5}, "3"},
      {"%n", {1234567.891}, "1,234,567.89"},
      {"%2.2m", {1234.5}, "$1,234.50"},
      {"%m", {-3.0}, "-$3.00"},
      {"%e", {1234.5}, "1.23450000000000E+003"},
      {"%g", {52147.0}, "52147"},
      {"%g", {0.1 + 0.2}, "0.3"},
      {"%.3s", {"abcdef"}, "abc"},
      {"%s", {12}, "12"},
      {"%s", {Variant::Null()}, ""},
      {"%f", {3}, "3.00"},
      {"Wrong token count in argument for %s: expected %d actual %d", {"Field name", 1, 3},
       "Wrong token count in argument for Field name: expected 1 actual 3"},
      {"does not accept token \"%%s\" in it's current state", {}, "does not accept token \"%s\" in it's current state"},
  };
  // An explicit index moves the argument cursor: "%1:s %0:s %s" prints arguments 1, 0 and then 1
  // again. "%*d" takes its width from the argument before the value. Halves round away from zero
  // on the decimal digits, so 2.675 gives 2.68 although the stored double lies slightly below it.
  // A negative int under %x or %u is shown as its unsigned 32-bit pattern.
  for (const auto& c : cases) EXPECT_EQ(Format(c.fmt, c.args), c.out) << c.fmt;
}

// %d refuses 2.5, "12" and null instead of converting them. Missing arguments, unknown letters and
// a lone % at the end fail the same way.
TEST(Format, Errors) {
  static const struct {
    const char* fmt;
    std::vector<Variant> args;
  } cases[] = {
      {"%d", {2.5}}, {"%d", {"12"}}, {"%d", {}},  {"%s %s", {"a"}}, {"%f", {"x"}},
      {"%k", {1}},   {"abc%", {}},   {"%d", {Variant::Null()}},   {"%p", {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fmt);
    try {
      Format(c.fmt, c.args);
      // ADD_FAILURE does not leave the test, so the remaining rows still run.
      ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), std::string("Format '") + c.fmt + "' invalid or incompatible with argument");
    }
  }
}

TEST(Format, FormatFloat) {
  TSeparatorsGuard english('.', ',');  // the table is written with the desktop's English separators
  static const struct {
    const char* pattern;
    double value;
    const char* out;
  } cases[] = {
      {"#,##0.00", 1234.5, "1,234.50"},
      {"#,##0.00", 0, "0.00"},
      {"#,##0.00", -1234567.005, "-1,234,567.01"},
      {"#,##0", 999.5, "1,000"},
      {"0", 2.5, "3"},
      {"0", -2.5, "-3"},
      {"0.00", 52147, "52147.00"},
      {"0.00", -0.004, "0.00"},
      {"0.##", 1.5, "1.5"},
      {"#.##", 0.5, ".5"},
      {"000", 7, "007"},
      {"$#,##0.00", 12.3, "$12.30"},
      {"0.00;(0.00)", -4.5, "(4.50)"},
      {"0.00;-0.00;cero", 0, "cero"},
      {"0.00E+00", 12345, "1.23E+04"},
  };
  // Sections split by semicolons serve positive, negative and zero values. The negative section
  // supplies its own sign, so -4.5 under "(0.00)" has no minus. A value that rounds to zero loses
  // its sign too: -0.004 gives 0.00. Rounding comes before grouping, as 999.5 becomes 1,000.
  for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.pattern, c.value), c.out) << c.pattern;
  FormatSettings().DecimalSeparator = ',';
  FormatSettings().ThousandSeparator = '.';
  // In the pattern, comma and point are fixed placeholders; only the output follows the settings.
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1.234,50");
  EXPECT_EQ(Format("%n", {1234.5}), "1.234,50");
  // Returns to default settings here; the guard still restores its own saved copy when the test
  // ends.
  FormatSettings() = TFormatSettings();
}

}  // namespace
}  // namespace zn
