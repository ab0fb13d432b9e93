/*
 * Pins the date arithmetic to a day count held in a floating-point value: the whole part counts
 * days from 1899-12-30 and the fraction is the time of day. Most tests walk a table, run both
 * directions of a conversion where there are two, and compare exactly. The Try functions must
 * report failure and leave their output alone, while the throwing twins raise EConvertError for
 * the same input. Text conversions read the process-wide FormatSettings, so a test that changes it
 * has to put it back.
 */
#include "rtl/date_time.h"

#include <gtest/gtest.h>

#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"

namespace zn {
namespace {

// The table straddles day 0, so 1900-01-01 is 2 and 1899-12-29 is -1. The two extremes, years 1
// and 9999, fix the supported range, and the leap days catch a wrong century rule.
TEST(DateTime, EncodeDecodeRoundTrip) {
  static const struct {
    int y, m, d;
    double value;
  } cases[] = {
      {1899, 12, 30, 0},     {1899, 12, 31, 1},      {1900, 1, 1, 2},
      {1899, 12, 29, -1},    {1800, 1, 1, -36522},   {1, 1, 1, -693593},
      {9999, 12, 31, 2958465}, {2000, 2, 29, 36585}, {2024, 2, 29, 45351},
      {2023, 3, 1, 44986},   {1970, 1, 1, 25569},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
    // Whole day numbers of this size are exact in a double, so plain equality is enough.
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.value);
    int y, m, d;
    DecodeDate(c.value, y, m, d);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
  }
}

// Covers each way out of range: a leap day in a common year, months 0 and 13, days 0 and 31 of a
// short month, and years 0 and 10000.
TEST(DateTime, InvalidDates) {
  static const struct { int y, m, d; } cases[] = {
      {2023, 2, 29}, {1900, 2, 29}, {2024, 13, 1}, {2024, 0, 1}, {2024, 4, 31}, {0, 1, 1},
      {10000, 1, 1}, {2024, 1, 0},
  };
  for (const auto& c : cases) {
    // 7 is a marker: it must survive the failed call, which shows that the output is written only
    // on success.
    TDateTime dt = 7;
    EXPECT_FALSE(TryEncodeDate(c.y, c.m, c.d, dt));
    EXPECT_EQ(dt, 7);
    EXPECT_THROW(EncodeDate(c.y, c.m, c.d), EConvertError);
  }
  // A century year is a leap year only when 400 divides it, hence 2000 but not 1900.
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DaysInMonth(2023, 2), 28);
}

TEST(DateTime, NegativeDatesKeepTimeAsAbsoluteFraction) {
  // -1.25 is 1899-12-29 06:00 on the desktop: the day truncates toward zero.
  int y, m, d, h, n, s, ms;
  DecodeDate(-1.25, y, m, d);
  DecodeTime(-1.25, h, n, s, ms);
  EXPECT_EQ(d, 29);
  EXPECT_EQ(h, 6);
  EXPECT_EQ(DateOf(-1.25), -1);
  EXPECT_EQ(TimeOf(-1.25), 0.25);
  // On a negative day the time is subtracted, -1 - 0.25 = -1.25. Plain addition would give -0.75,
  // which is a different day.
  EXPECT_EQ(ComposeDateTime(-1, 0.25), -1.25);
  // The result crosses day 0, so the time changes sign: 1900-01-29 is day 30 and the answer is
  // 30.25. Adding a number of days to -1.25 directly would lose the 06:00.
  EXPECT_EQ(IncMonth(-1.25, 1), EncodeDate(1900, 1, 29) + 0.25);
  EXPECT_EQ(DateTimeToIso(-1.25), "1899-12-29 06:00:00");
  EXPECT_EQ(IsoToDateTime("1899-12-29 06:00:00"), -1.25);
}

// A day missing from the target month becomes that month's last day, so January 31 plus one month
// is February 28 or 29. Thirteen months back from January 2024 must borrow two years and land in
// December 2022, and the half day in the last row must come through unchanged.
TEST(DateTime, IncMonthClampsTheDay) {
  static const struct {
    TDateTime from;
    int months;
    TDateTime to;
  } cases[] = {
      {EncodeDate(2023, 1, 31), 1, EncodeDate(2023, 2, 28)},
      {EncodeDate(2024, 1, 31), 1, EncodeDate(2024, 2, 29)},
      {EncodeDate(2024, 3, 31), -1, EncodeDate(2024, 2, 29)},
      {EncodeDate(2024, 12, 15), 1, EncodeDate(2025, 1, 15)},
      {EncodeDate(2024, 1, 15), -13, EncodeDate(2022, 12, 15)},
      {EncodeDate(2024, 5, 31) + 0.5, 1, EncodeDate(2024, 6, 30) + 0.5},
  };
  for (const auto& c : cases) EXPECT_EQ(IncMonth(c.from, c.months), c.to) << c.from;
  EXPECT_EQ(IncYear(EncodeDate(2024, 2, 29)), EncodeDate(2025, 2, 28));
}

TEST(DateTime, DayOfWeek) {
  EXPECT_EQ(DayOfWeek(0), 7);                          // Saturday
  EXPECT_EQ(DayOfWeek(1), 1);                          // Sunday
  EXPECT_EQ(DayOfWeek(-1), 6);                         // Friday
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 7, 1) + 0.9), 2);  // Monday
  // Dates before day 0 need a non-negative remainder: -36522 - 1 = -36523 leaves 3 modulo 7, plus
  // 1 is 4. The C++ % operator leaves -4 here.
  EXPECT_EQ(DayOfWeek(EncodeDate(1800, 1, 1)), 4);     // Wednesday
}

TEST(DateTime, DateToStrAndBack) {
  // The expected texts below are written for this format, so a changed setting shows up here
  // first.
  EXPECT_EQ(FormatSettings().ShortDateFormat, "dd/MM/yyyy");
  EXPECT_EQ(DateToStr(EncodeDate(2024, 3, 5)), "05/03/2024");
  // The value is -1.5, whose day truncates to -1. Rounding down would print 28/12/1899.
  EXPECT_EQ(DateToStr(EncodeDate(1899, 12, 29) - 0.5), "29/12/1899");
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9)), "05/03/2024 14:07:09");
  static const struct {
    const char* text;
    bool ok;
    TDateTime value;
  } cases[] = {
      {"05/03/2024", true, EncodeDate(2024, 3, 5)},
      {" 5/3/2024 ", true, EncodeDate(2024, 3, 5)},
      {"31/12/99", true, EncodeDate(1999, 12, 31)},
      {"01/01/24", true, EncodeDate(2024, 1, 1)},
      {"05/03/2024 10:30", true, EncodeDate(2024, 3, 5) + EncodeTime(10, 30, 0)},
      {"29/02/2023", false, 0},
      {"2024-03-05", false, 0},
      {"05/13/2024", false, 0},
      {"05/03/2024x", false, 0},
      {"", false, 0},
      {"ab/cd/efgh", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // -7 marks an output that was not written, and no row expects it as a value.
    TDateTime dt = -7;
    EXPECT_EQ(TryStrToDate(c.text, dt), c.ok);
    if (c.ok) {
      EXPECT_EQ(dt, c.value);
    } else {
      EXPECT_EQ(dt, -7);
      EXPECT_THROW(StrToDate(c.text), EConvertError);
    }
  }
  // EXPECT_THROW checks only the type, so the inner handler checks the message and then rethrows
  // for the macro to see.
  EXPECT_THROW(
      try { StrToDate("x"); } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'x' no es una fecha válida");
        throw;
      },
      EConvertError);
}

TEST(DateTime, StrToDateFollowsTheShortDateFormat) {
  // A copy, not a reference: the settings are changed in place below and must be restored for the
  // tests that expect dd/MM/yyyy.
  TFormatSettings saved = FormatSettings();
  FormatSettings().ShortDateFormat = "yyyy-mm-dd";
  FormatSettings().DateSeparator = '-';
  EXPECT_EQ(StrToDate("2024-03-05"), EncodeDate(2024, 3, 5));
  EXPECT_EQ(DateToStr(EncodeDate(2024, 3, 5)), "2024-03-05");
  FormatSettings() = saved;
}

TEST(DateTime, FormatDateTime) {
  const TDateTime dt = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);
  static const struct {
    const char* fmt;
    const char* out;
  } cases[] = {
      {"dd/MM/yyyy", "05/03/2024"}, {"d/m/yy", "5/3/24"},   {"YY", "24"},
      {"yyyy", "2024"},             {"hh:nn:ss", "14:07:09"}, {"HH:mm", "14:07"},
      {"h:mm am/pm", "2:07 pm"},    {"mmm mmmm", "Mar March"}, {"ddd dddd", "Tue Tuesday"},
      {"zzz", "045"},               {"'day' d", "day 5"},      {"yyyymmdd", "20240305"},
  };
  // The letter m is read by its context: after an hour it means minutes ("HH:mm" gives 14:07),
  // elsewhere the month ("yyyymmdd" gives 20240305). An am/pm mark turns hour 14 into 2, and
  // quoted text is copied as it stands.
  for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.fmt, dt), c.out) << c.fmt;
}

TEST(DateTime, Iso) {
  const TDateTime dt = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9);
  // A value with no fraction is written without a time part.
  EXPECT_EQ(DateTimeToIso(EncodeDate(2024, 3, 5)), "2024-03-05");
  EXPECT_EQ(DateTimeToIso(dt), "2024-03-05 14:07:09");
  EXPECT_EQ(IsoToDateTime("2024-03-05"), EncodeDate(2024, 3, 5));
  EXPECT_EQ(IsoToDateTime("2024-03-05 14:07:09"), dt);
  EXPECT_EQ(IsoToDateTime("2024-03-05T14:07:09"), dt);
  EXPECT_EQ(IsoToDateTime("2024-03-05 14:07:09.250"), dt + EncodeTime(0, 0, 0, 250));
  // These cover trailing text, a day the month lacks, the local date order, hour 25 and empty
  // text.
  for (const char* bad : {"2024-3-5x", "2024-02-30", "05/03/2024", "2024-03-05 25:00:00", ""}) {
    TDateTime r;
    EXPECT_FALSE(TryIsoToDateTime(bad, r)) << bad;
  }
  EXPECT_THROW(IsoToDateTime("nope"), EConvertError);
}

TEST(DateTime, EncodeTimeAndNow) {
  EXPECT_EQ(EncodeTime(12, 0, 0), 0.5);
  EXPECT_THROW(EncodeTime(24, 0, 0), EConvertError);
  const TDateTime now = Now();
  EXPECT_GT(now, EncodeDate(2020, 1, 1));
  EXPECT_EQ(Date(), DateOf(now));
}

}  // namespace
}  // namespace zn
