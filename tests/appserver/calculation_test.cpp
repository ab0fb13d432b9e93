// The server's liquidation base and incapacity value on the demo database.
#include <gtest/gtest.h>

#include "rtl/date_time.h"
#include "tests/appserver/server_fixture.h"

namespace zn::appserver::testing {
namespace {

using CalculationTest = ServerTest;
ZN_SERVER_BACKENDS(CalculationTest);

Variant Day(int y, int m, int d) { return Variant::Date(EncodeDate(y, m, d)); }

// cod_empr, cod_empl, nro_cont, cod_conc, fec_desd, fec_inic, fec_hast, tip_inca, ind_prga,
// num_diat, correction, COD_ENTI.
Variant BaseRequest(int company, double employee, const char* contract, Variant start,
                    const char* correction = "N") {
  // One start date fills all three date slots, so a null start leaves the request without any
  // date.
  return VarArrayOf({company, employee, contract, 101, start, start, start, "IGE", "N", 0,
                     correction, 1});
}

// The monthly average is divided by 30 to give a daily base. Twelve salaries and three overtime
// months make 42,000,000 + 1,080,000 = 43,080,000, which is 3,590,000 a month and 119,666.67 a
// day. The short history divides by its two months, not by twelve: 7,000,000 / 2 / 30 =
// 116,666.67. The salary case is 1,800,000 / 30 = 60,000.
TEST_P(CalculationTest, BaseAveragesTheTwelveMonthsBeforeTheStartOrTakesTheSalary) {
  auto s = Connect();
  struct Case {
    const char* name;
    Variant request;
    double base;
  } cases[] = {
      // March 2025 .. February 2026: twelve salaries of 3.5 M and three overtime months of 360 k.
      {"accumulations", BaseRequest(1, 1001, "C-1001", Day(2026, 3, 10)), 119666.67},
      {"correction reads the same data", BaseRequest(1, 1001, "C-1001", Day(2026, 3, 10), "C"),
       119666.67},
      // Only January and February 2025 before March 2025: two salaries, no overtime.
      {"short history", BaseRequest(1, 1001, "C-1001", Day(2025, 3, 1)), 116666.67},
      // No accumulations: the contract's salary of 1.8 M.
      {"salary", BaseRequest(1, 1002, "C-1002", Day(2026, 3, 10)), 60000},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Variant> args = {c.request, Variant()};
    ASSERT_EQ(s->Invoke("CalculoBase", args), Variant(true)) << args[1][1].AsString();
    ASSERT_EQ(args[1].ArrayLength(), 2u);
    // This comparison allows almost no difference, so the server has to round the base to two
    // decimals; an unrounded 119,666.666... would fail.
    EXPECT_DOUBLE_EQ(args[1][0].AsFloat(), c.base);
    EXPECT_EQ(args[1][1], Variant(""));
  }
}

// A refused request returns false instead of throwing, with the reason in the second slot.
TEST_P(CalculationTest, BaseRefusals) {
  auto s = Connect();
  struct Case {
    Variant request;
    const char* error;
  } cases[] = {
      {VarArrayOf({1, 2}), "La solicitud de la base de liquidación debe tener 12 valores"},
      {BaseRequest(1, 1001, "C-9999", Day(2026, 3, 10)), "El contrato C-9999 del empleado no existe"},
      {BaseRequest(1, 1001, "C-1001", Variant::Null()), "Falta la fecha inicial de la incapacidad"},
      {VarArrayOf({1, Variant::Null(), "C-1001", 101, Day(2026, 3, 1), Day(2026, 3, 1),
                   Day(2026, 3, 1), "IGE", "N", 0, "N", 1}),
       "Falta la empresa, el empleado o el contrato de la incapacidad"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.error);
    std::vector<Variant> args = {c.request, Variant()};
    EXPECT_EQ(s->Invoke("CalculoBase", args), Variant(false));
    // The base is null on a refusal, not zero, so it cannot be mistaken for a calculated amount.
    EXPECT_TRUE(args[1][0].IsNull());
    EXPECT_EQ(args[1][1], Variant(c.error));
  }
}

// cod_empr, cod_empl, nro_cont, base, tip_inca, cod_conc, num_dias, fec_desd, fec_hast,
// des_di31, ind_prga, num_diat, liq_100p.
Variant ValueRequest(int company, double base, const char* type, int days, int chainDays,
                     bool full = false, const char* day31 = "N", Variant from = Variant::Null(),
                     Variant to = Variant::Null()) {
  // Employee and contract stay the same even for companies 4 and 99. The extension flag is also
  // fixed at N, so a chain is expressed through chainDays alone, as the position of the last day
  // in it.
  return VarArrayOf({company, 1001.0, "C-1001", base, type, 101, days, from, to, day31, "N",
                     chainDays, full});
}

// The chain total tells which days fall past day 90. Ten days ending on chain day 95 are days 86
// to 95: five at 80,000 and five at 60,000 make 700,000. A chain total of 0 is below the ten days,
// and all ten are paid at the first rate. For the minimum wage, two thirds of 60,000 is 40,000,
// which is raised to 47,450 and gives 474,500. Without 31 March, nine days at 80,000 make 720,000.
TEST_P(CalculationTest, ValueFollowsTheRatesOfTheCountryAndTheChainDay) {
  auto s = Connect();
  struct Case {
    const char* name;
    Variant request;
    double value;
  } cases[] = {
      // Country 1, general illness: 2/3 of 120,000 = 80,000 a day up to chain day 90, 60,000 after.
      {"2 days", ValueRequest(1, 120000, "IGE", 2, 2), 160000},
      {"3 days", ValueRequest(1, 120000, "IGE", 3, 3), 240000},
      {"90 days", ValueRequest(1, 120000, "IGE", 90, 90), 7200000},
      {"91 days", ValueRequest(1, 120000, "IGE", 91, 91), 7260000},
      {"180 days", ValueRequest(1, 120000, "IGH", 180, 180), 12600000},
      {"extension over day 90", ValueRequest(1, 120000, "IGE", 10, 95), 700000},
      {"chain total below the days", ValueRequest(1, 120000, "IGE", 10, 0), 800000},
      // 2/3 of 60,000 is below the daily minimum wage (1,423,500 / 30 = 47,450).
      {"minimum wage", ValueRequest(1, 60000, "IGE", 10, 10), 474500},
      {"work accident", ValueRequest(1, 120000, "ATR", 10, 10), 1200000},
      {"occupational illness", ValueRequest(1, 120000, "EPR", 10, 10), 1200000},
      {"maternity", ValueRequest(1, 120000, "LMA", 10, 10), 1200000},
      {"liq_100p", ValueRequest(1, 120000, "IGE", 10, 10, true), 1200000},
      // 25 March to 3 April 2026 holds 31 March: nine days paid.
      {"day 31 discarded",
       ValueRequest(1, 120000, "IGE", 10, 10, false, "S", Day(2026, 3, 25), Day(2026, 4, 3)),
       720000},
      {"day 31 kept",
       ValueRequest(1, 120000, "IGE", 10, 10, false, "N", Day(2026, 3, 25), Day(2026, 4, 3)),
       800000},
      // Country 6: the concept's entity percentage (66.67 %) on every day.
      {"country 6", ValueRequest(4, 100, "IGE", 10, 10), 666.7},
      {"country 6 liq_100p", ValueRequest(4, 100, "IGE", 10, 10, true), 1000},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Variant> args = {c.request, Variant()};
    ASSERT_EQ(s->Invoke("CalculoValor", args), Variant(true)) << args[1][2].AsString();
    ASSERT_EQ(args[1].ArrayLength(), 3u);
    // The tolerance is half a cent, so a rate such as two thirds may leave a small floating-point
    // remainder but a wrong cent fails.
    EXPECT_NEAR(args[1][0].AsFloat(), c.value, 0.005);
    EXPECT_EQ(args[1][1], Variant(""));
    EXPECT_EQ(args[1][2], Variant(""));
  }
}

// Each request breaks one rule and keeps the other values usable, so the expected text can come
// from that rule alone. Zero and negative days share one message.
TEST_P(CalculationTest, ValueRefusals) {
  auto s = Connect();
  struct Case {
    Variant request;
    const char* error;
  } cases[] = {
      {VarArrayOf({1}), "La solicitud del valor de la incapacidad debe tener 13 valores"},
      {ValueRequest(1, 0, "IGE", 10, 10), "La base de liquidación debe ser mayor que cero"},
      {ValueRequest(1, 1000, "IGE", 0, 0),
       "El número de días de la incapacidad debe ser un entero mayor que cero"},
      {ValueRequest(1, 1000, "IGE", -3, 0),
       "El número de días de la incapacidad debe ser un entero mayor que cero"},
      {ValueRequest(99, 1000, "IGE", 3, 3), "La empresa 99 no existe"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.error);
    std::vector<Variant> args = {c.request, Variant()};
    EXPECT_EQ(s->Invoke("CalculoValor", args), Variant(false));
    // CalculoValor answers three values and puts the reason in the third, whereas CalculoBase has
    // it in the second.
    EXPECT_EQ(args[1][2], Variant(c.error));
  }
}

}  // namespace
}  // namespace zn::appserver::testing
