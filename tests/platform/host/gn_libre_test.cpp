/*
 * Checks the date arithmetic of TDtmGnLibre: adding days or months to a date, counting the days
 * between two dates, and finding the parts and the last day of a month. The counting runs in two
 * modes, "C" by the calendar and "A" by commercial months of 30 days. Tables of cases compare
 * results as ISO text, so a failure shows two readable dates. A round-trip test ties adding and
 * counting together, so a change to one must be matched in the other.
 */
#include "platform/host/gn_libre.h"

#include <gtest/gtest.h>

#include "rtl/exceptions.h"

namespace zn {
namespace {

TDateTime D(int y, int m, int d) {
  return EncodeDate(y, m, d);
}

std::string Iso(TDateTime dt) {
  return DateTimeToIso(dt);
}

// The flag matters when months are added to a month's last day: 29 February 2024 less two months
// is 29 December without it and 31 December with it. The unit letter is taken in either case.
TEST(GnLibre, SumaAFechaByUnitAndFlag) {
  TDtmGnLibre lib;
  struct {
    int count;
    const char* unit;
    TDateTime date;
    bool finDeMes;
    const char* expected;
  } cases[] = {
      {10, "D", D(2024, 2, 25), false, "2024-03-06"},  // through a leap day
      {10, "D", D(2023, 2, 25), false, "2023-03-07"},
      {-1, "D", D(2024, 3, 1), false, "2024-02-29"},
      {0, "d", D(2024, 3, 1), true, "2024-03-01"},    // "D" ignores the flag
      {1, "M", D(2024, 1, 31), false, "2024-02-29"},  // clamped to the shorter month
      {1, "M", D(2023, 1, 31), false, "2023-02-28"},
      {6, "M", D(2024, 3, 15), false, "2024-09-15"},
      {-2, "M", D(2024, 2, 29), false, "2023-12-29"},
      {-2, "M", D(2024, 2, 29), true, "2023-12-31"},  // month end kept
      {1, "M", D(2024, 4, 30), true, "2024-05-31"},
      {1, "M", D(2024, 4, 30), false, "2024-05-30"},
      {1, "M", D(2024, 4, 29), true, "2024-05-29"},  // not a month end
      {12, "m", D(2023, 2, 28), true, "2024-02-29"},
      {-13, "M", D(2024, 1, 15), false, "2022-12-15"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.unit) + " " + std::to_string(c.count) + " " + Iso(c.date));
    EXPECT_EQ(Iso(lib.SumaAFecha(c.count, c.unit, c.date, c.finDeMes)), c.expected);
  }
  // A unit that is neither days nor months must raise, not fall back to one of them.
  EXPECT_THROW(lib.SumaAFecha(1, "Y", D(2024, 1, 1), false), Exception);
  EXPECT_THROW(lib.SumaAFecha(1, "", D(2024, 1, 1), false), Exception);
}

TEST(GnLibre, SumaAFechaKeepsTimeOfDay) {
  TDtmGnLibre lib;
  // A TDateTime holds the day as its whole part and the time as a fraction, here 0.4375 for 10:30.
  // Clamping 31 January to 29 February must carry that fraction over.
  TDateTime t = D(2024, 1, 31) + EncodeTime(10, 30, 0);
  EXPECT_DOUBLE_EQ(lib.SumaAFecha(1, "M", t, false), D(2024, 2, 29) + EncodeTime(10, 30, 0));
}

// Both ends count, so a day to itself gives 1. In mode "A" a month's last day counts as the 30th:
// 15 January to 14 February is 30 + (14 - 15) + 1 = 30.
TEST(GnLibre, DiasEntreCountsBothEnds) {
  TDtmGnLibre lib;
  struct {
    TDateTime from, to;
    const char* mode;
    int expected;
  } cases[] = {
      {D(2024, 3, 1), D(2024, 3, 1), "C", 1},
      {D(2024, 3, 1), D(2024, 3, 31), "C", 31},
      {D(2024, 2, 1), D(2024, 2, 29), "C", 29},  // leap February
      {D(2023, 2, 1), D(2023, 2, 28), "c", 28},
      {D(2023, 12, 31), D(2024, 1, 1), "C", 2},
      {D(2024, 3, 2), D(2024, 3, 1), "C", 0},  // end before start
      {D(2024, 1, 1), D(2024, 12, 31), "C", 366},
      {D(2024, 1, 1), D(2024, 1, 31), "A", 30},  // commercial: 30-day months
      {D(2023, 2, 1), D(2023, 2, 28), "A", 30},
      {D(2024, 2, 1), D(2024, 2, 29), "A", 30},
      {D(2024, 2, 1), D(2024, 2, 28), "A", 28},  // 28 February 2024 is not the month's end
      {D(2024, 1, 15), D(2024, 2, 14), "A", 30},
      {D(2024, 1, 1), D(2024, 12, 31), "A", 360},
      {D(2024, 3, 31), D(2024, 3, 31), "A", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Iso(c.from) + " .. " + Iso(c.to) + " " + c.mode);
    EXPECT_EQ(lib.DiasEntre(c.from, c.to, c.mode), c.expected);
  }
  EXPECT_THROW(lib.DiasEntre(D(2024, 1, 1), D(2024, 1, 2), ""), Exception);
  EXPECT_THROW(lib.DiasEntre(D(2024, 1, 1), D(2024, 1, 2), "J"), Exception);
}

// end = start + days - 1 in every mode: adding days - 1 and counting back gives days.
TEST(GnLibre, SumaAFechaComercAndDiasEntreAgree) {
  TDtmGnLibre lib;
  const TDateTime starts[] = {D(2024, 1, 1), D(2024, 1, 30), D(2024, 2, 15), D(2023, 2, 28),
                              D(2024, 12, 20)};
  for (const char* mode : {"C", "A"})
    for (TDateTime start : starts)
      for (int days : {1, 2, 14, 30, 45, 90, 180}) {
        SCOPED_TRACE(std::string(mode) + " " + Iso(start) + " " + std::to_string(days));
        // The start is itself the first day, hence days - 1; a length of 1 adds nothing.
        TDateTime end = lib.SumaAFechaComerc(days - 1, "D", start, false, mode);
        EXPECT_GE(end, start);
        // A commercial count may land on a day that does not exist (30 February): the month's
        // last day stands for it and counts as the 30th, one or two days more.
        int back = lib.DiasEntre(start, end, mode);
        // The calendar count must return exactly. A commercial one may not: 30 January 2024 plus
        // 29 lands on 29 February, which counts as the 30th, so 31 comes back for 30.
        if (std::string(mode) == "C") {
          EXPECT_EQ(back, days);
        } else {
          EXPECT_TRUE(back >= days && back <= days + 2) << back;
        }
      }
}

// Twelve commercial months make 360 days, so 359 after 1 January is 30 December. Adding zero
// leaves 31 January alone instead of moving it to the 30th.
TEST(GnLibre, SumaAFechaComercCases) {
  TDtmGnLibre lib;
  struct {
    int count;
    TDateTime date;
    const char* mode;
    const char* expected;
  } cases[] = {
      {9, D(2024, 3, 1), "C", "2024-03-10"},
      {1, D(2024, 1, 30), "A", "2024-02-01"},  // the 31st is not a commercial day
      {29, D(2024, 2, 1), "A", "2024-02-29"},  // 30 February is the month's last day
      {30, D(2024, 2, 1), "A", "2024-03-01"},
      {0, D(2024, 1, 31), "A", "2024-01-31"},
      {-1, D(2024, 3, 1), "A", "2024-02-29"},
      {359, D(2024, 1, 1), "A", "2024-12-30"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.count) + " " + Iso(c.date));
    EXPECT_EQ(Iso(lib.SumaAFechaComerc(c.count, "D", c.date, false, c.mode)), c.expected);
  }
  // Months are added as on the calendar even in commercial mode, with the same clamping to the
  // shorter month.
  EXPECT_EQ(Iso(lib.SumaAFechaComerc(1, "M", D(2024, 1, 31), false, "A")), "2024-02-29");
  EXPECT_THROW(lib.SumaAFechaComerc(1, "D", D(2024, 1, 1), false, ""), Exception);
}

TEST(GnLibre, PartsAndLastDayOfMonth) {
  TDtmGnLibre lib;
  struct {
    TDateTime date;
    const char* last;
  } cases[] = {
      {D(2024, 2, 10), "2024-02-29"}, {D(2023, 2, 10), "2023-02-28"},
      {D(1900, 2, 1), "1900-02-28"},  {D(2000, 2, 1), "2000-02-29"},
      {D(2024, 4, 30), "2024-04-30"}, {D(2024, 12, 1), "2024-12-31"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Iso(c.date));
    // The added 0.75 is 18:00; a time of day must not change which month end is found.
    EXPECT_EQ(Iso(lib.UltimoDiaDelMes(c.date + 0.75)), c.last);
  }
  // Noon on a month's last day: rounding the day number up instead of cutting the fraction off
  // would report 1 April.
  TDateTime d = D(2024, 3, 31) + 0.5;
  EXPECT_EQ(lib.Day(d), 31);
  EXPECT_EQ(lib.Month(d), 3);
  EXPECT_EQ(lib.Year(d), 2024);
}

}  // namespace
}  // namespace zn
