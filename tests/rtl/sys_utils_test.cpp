/*
 * Checks the conversions between numbers and text, and the string helpers. Integer and float
 * parsing is strict, while TryDisplayTextToFloat also takes grouped digits and the currency sign
 * that a displayed number carries. Float conversions follow the process-wide decimal separator,
 * except the invariant form. Tests that depend on separators therefore fix them first and restore
 * the previous settings when done.
 */
#include "rtl/sys_utils.h"
#include "tests/rtl/separators_guard.h"

#include <gtest/gtest.h>

#include "rtl/exceptions.h"

namespace zn {
namespace {

// Leading blanks are accepted but trailing ones are not. Hexadecimal may fill all 32 bits, so
// $FFFFFFFF wraps to -1, while decimal 2147483648 is refused as too large. The lowest int is
// written as -2147483647 - 1 because 2147483648 alone does not fit an int literal.
TEST(SysUtils, StrToIntIsStrict) {
  static const struct {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {"0", true, 0},           {"52147", true, 52147},     {"-12", true, -12},
      {"+7", true, 7},          {"  42", true, 42},         {"$FF", true, 255},
      {"0x1f", true, 31},       {"-$10", true, -16},        {"$FFFFFFFF", true, -1},
      {"2147483647", true, 2147483647}, {"-2147483648", true, -2147483647 - 1},
      {"2147483648", false, 0}, {"42 ", false, 0},          {"", false, 0},
      {" ", false, 0},          {"-", false, 0},            {"1.0", false, 0},
      {"12a", false, 0},        {"1e3", false, 0},          {"$", false, 0},
      {"0x", false, 0},         {"1 2", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int v = 99;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok);
    // 99 must still be there after a failed parse.
    EXPECT_EQ(v, c.ok ? c.value : 99);
    if (!c.ok) {
      EXPECT_EQ(StrToIntDef(c.text, -5), -5);
    }
  }
  try {
    StrToInt("12a");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'12a' no es un número entero válido");
  }
  EXPECT_EQ(StrToInt64("9000000000"), 9000000000LL);
  // Twenty nines exceed the 64-bit range and must raise an error, not wrap or saturate.
  EXPECT_THROW(StrToInt64("99999999999999999999"), EConvertError);
}

TEST(SysUtils, FloatToStr) {
  TSeparatorsGuard english('.', ',');  // the table is written with the desktop's English separators
  static const struct {
    double value;
    const char* text;
  } cases[] = {
      {52147, "52147"},   {0.5, "0.5"},      {-0.5, "-0.5"},     {0, "0"},
      {-0.0, "0"},        {1e20, "1E20"},    {1e15, "1E15"},     {1e14, "100000000000000"},
      {0.0001, "0.0001"}, {0.00001, "1E-5"}, {1.5e-7, "1.5E-7"}, {123.456, "123.456"},
      {0.1, "0.1"},       {-2.5e30, "-2.5E30"}, {1234567.25, "1234567.25"},
  };
  // Plain digits are used up to 1e14 and down to 0.0001; 1e15 and 0.00001 already switch to an
  // exponent. Negative zero prints without its sign.
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value), c.text) << c.text;
  EXPECT_EQ(FloatToStrInvariant(2.5), "2.5");
  // Changed inside the guard's scope, so its destructor undoes this as well.
  FormatSettings().DecimalSeparator = ',';
  EXPECT_EQ(FloatToStr(2.5), "2,5");
  EXPECT_EQ(FloatToStrInvariant(2.5), "2.5");  // for programs: the point whatever the settings
  EXPECT_EQ(StrToFloat("2,5"), 2.5);
}

// The process starts with the module's users' settings: dd/MM/yyyy, decimal comma, thousands
// point; what a person types in the displayed form reads back.
TEST(SysUtils, DefaultSettingsAndTypedNumbers) {
  // A fresh object, not the process's settings, so these checks hold whatever earlier tests have
  // set.
  const TFormatSettings defaults;
  EXPECT_EQ(defaults.DecimalSeparator, ',');
  EXPECT_EQ(defaults.ThousandSeparator, '.');
  EXPECT_EQ(defaults.ShortDateFormat, "dd/MM/yyyy");
  const TFormatSettings saved = FormatSettings();
  FormatSettings() = defaults;
  FormatSettings().CurrencyString = "S/";
  static const struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"1000000,50", true, 1000000.5},
      {"1.000.000", true, 1000000},
      {"1.000.000,50", true, 1000000.5},
      {"S/1.000,25", true, 1000.25},
      {"S/ 12", true, 12},
      {"-S/3,00", true, -3},
      {"12 S/", true, 12},
      {"-1.234", true, -1234},
      {"1.5", true, 1.5},
      {"12.34.567", false, 0},
      {"1.0000", true, 1},
      {".100", true, 0.1},
      {"1..000", false, 0},
      {"abc", false, 0},
      {"", false, 0},
      {"1.000,5e2", true, 100050},
  };
  // With the point as thousand separator, points count as grouping only before full groups of
  // three: "-1.234" is -1234, but "1.5" is 1.5 and "1.0000" is 1. With several points every group
  // must fit, so "12.34.567" fails. The currency sign may stand on either side, and an exponent
  // applies to the whole number: 1000.5 times 100 is 100050.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    double v = -1;
    EXPECT_EQ(TryDisplayTextToFloat(c.text, v), c.ok);
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value);
    }
  }
  try {
    DisplayTextToFloat("abc");
    // FAIL would return from the test and skip the restore of the settings below.
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'abc' no es un número válido");
  }
  EXPECT_EQ(FloatToStr(1234.5), "1234,5");
  FormatSettings() = saved;
}

// Unlike the displayed-number parser, this one refuses thousand separators. It also refuses "inf"
// and "0x10", which the C library's strtod accepts. Blanks on both sides are allowed.
TEST(SysUtils, StrToFloat) {
  TSeparatorsGuard english('.', ',');  // the table is written with the desktop's English separators
  static const struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"1.5", true, 1.5}, {" -2 ", true, -2},   {"1e3", true, 1000}, {".5", true, 0.5},
      {"5.", true, 5},    {"1E-2", true, 0.01}, {"", false, 0},      {"1,000", false, 0},
      {"abc", false, 0},  {"1e", false, 0},     {"inf", false, 0},   {"0x10", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    double v = -1;
    EXPECT_EQ(TryStrToFloat(c.text, v), c.ok);
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    }
  }
  EXPECT_THROW(StrToFloat("x"), EConvertError);
  EXPECT_EQ(StrToFloatDef("x", 3), 3);
  // Text must carry enough digits to rebuild the same double, up to 17 significant ones. 5e-324 is
  // the smallest positive double, where a careless conversion would fall to zero.
  for (double v : {0.1, 1.0 / 3, 2.0 / 3 * 1e-9, 123456789.123456789, 5e-324})
    EXPECT_EQ(StrToFloat(FloatToStr(v)), v);
}

TEST(SysUtils, Strings) {
  EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
  // UpperCase changes ASCII letters only and leaves ñ alone; the Ansi versions below also map
  // accented letters.
  EXPECT_EQ(UpperCase("abc ñ"), "ABC ñ");
  EXPECT_EQ(AnsiUpperCase("año acción pingüino"), "AÑO ACCIÓN PINGÜINO");
  EXPECT_EQ(AnsiLowerCase("AÑO ÁÉÍÓÚ"), "año áéíóú");
  EXPECT_TRUE(SameText("Abc", "aBC"));
  EXPECT_FALSE(SameText("Abc", "aBCd"));
  EXPECT_LT(CompareText("abc", "ABD"), 0);
  EXPECT_EQ(CompareText("abc", "ABC"), 0);
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(AnsiDequotedStr("'it''s'", '\''), "it's");
  // Without rfReplaceAll only the first match is replaced.
  EXPECT_EQ(StringReplace("a-b-c", "-", "+"), "a+b-c");
  EXPECT_EQ(StringReplace("a-b-c", "-", "+", rfReplaceAll), "a+b+c");
  EXPECT_EQ(StringReplace("aXbxc", "x", "--", rfReplaceAll | rfIgnoreCase), "a--b--c");
  // Replaced text is not searched again: three letters give six, where a rescan would not end.
  EXPECT_EQ(StringReplace("aaa", "a", "aa", rfReplaceAll), "aaaaaa");
  // Positions count from 1, which leaves 0 to mean not found; an empty search text also gives 0.
  EXPECT_EQ(Pos("lo", "hello"), 4u);
  EXPECT_EQ(Pos("x", "hello"), 0u);
  EXPECT_EQ(Pos("", "hello"), 0u);
  EXPECT_EQ(Copy("hello", 2, 3), "ell");
  // A start below 1 is taken as 1, a count past the end is cut, and a start past the end gives
  // empty text.
  EXPECT_EQ(Copy("hello", 0, 2), "he");
  EXPECT_EQ(Copy("hello", 4, 100), "lo");
  EXPECT_EQ(Copy("hello", 6, 1), "");
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToStr(-42), "-42");
  EXPECT_TRUE(StartsText("sel", "SELECT"));
  EXPECT_TRUE(EndsText("ECT", "select"));
  EXPECT_TRUE(ContainsText("Select x", "LECT"));
}

}  // namespace
}  // namespace zn
