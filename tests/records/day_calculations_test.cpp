// The data module's day and date calculations on the demo database, called directly as the
// module's callers do: the accumulated-payroll test of a date, the calendar walks, the day-31
// tests on liquidated periods, the latest fixed-concept value, incapacity novelties, the value
// by type and the two-month periods.
#include <gtest/gtest.h>

#include <string>

#include "rtl/date_time.h"
#include "rtl/exceptions.h"
#include "tests/records/rules_fixture.h"

namespace zn {
namespace {

TDateTime D(int y, int m, int d) {
  return EncodeDate(y, m, d);
}

class DayCalculationsTest : public testing::RulesDbTest {
 protected:
  void SetUp() override {
    RulesDbTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The contract of employee 1001 (group 1: calendars 1 "CN" and 2 "CV", weekdays working).
    OpenContract();
  }
  void OpenContract() {
    TClientDataSet& c = *dtm_->QryNmContr;
    c.Close();
    c.ParamByName("P_COD_EMPR").SetAsSmallInt(1);
    c.ParamByName("P_COD_EMPL").SetAsFloat(1001);
    c.ParamByName("P_NRO_CONT").SetAsString("C-1001");
    c.Open();
    ASSERT_FALSE(c.IsEmpty());
  }
  void Contract(const char* set, const std::vector<TParamValue>& params = {}) {
    Exec(std::string("UPDATE NM_CONTR SET ") + set +
             " WHERE COD_EMPR = 1 AND COD_EMPL = 1001 AND NRO_CONT = 'C-1001'",
         params);
    OpenContract();
  }
  void Day31(const char* on) {
    Exec("UPDATE NM_EPARC SET INC_D31N = :S WHERE COD_EMPR = 1", {P("S", on)});
    dtm_->QryNmEparc->Close();
  }
  void Period(int seq, TDateTime from, TDateTime to) {
    Exec("INSERT INTO NM_DIASN (COD_EMPR, RMT_DIAS, COD_EMPL, NRO_CONT, COD_CONC, FEC_DESD, "
         "FEC_HAST, NUM_DIAS) VALUES (1, :R, 1001, 'C-1001', 1, :F, :T, 30)",
         {P("R", seq), P("F", Variant::Date(from)), P("T", Variant::Date(to))});
  }
};

TEST_P(DayCalculationsTest, EsFechaAcumulada) {
  const std::string nulo =
      "El campo Observación de Contratos es nulo, y se requiere fecha del último acumulado en "
      "formato AAAAMMDD.";
  static const struct {
    const char* Obs;  // nullptr: null
    TDateTime Date;
    int Expected;  // 1 true, 0 false, -1 the observations message, -2 a conversion error
  } cases[] = {
      {"20240131", D(2024, 1, 31), 1},
      {"20240131", D(2024, 2, 1), 0},
      {"20240131", D(2019, 5, 1), 1},
      {"20240131 cierre enero", D(2024, 1, 31), 1},  // only the first eight characters count
      // Blank observations in the contract's month (March 2020) compare with the hiring date.
      {nullptr, D(2020, 3, 10), 1},
      {"   ", D(2020, 3, 11), 0},
      {nullptr, D(2024, 1, 5), -1},
      {"   ", D(2020, 4, 1), -1},
      {"abc", D(2024, 1, 5), -2},
      {"20240230", D(2024, 1, 5), -2},
      {"2024", D(2024, 1, 5), -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Obs ? c.Obs : "(null)") + " " +
                 FormatDateTime("yyyy-mm-dd", c.Date));
    Contract("OBS_ERVA = :O, FEC_CONT = :C, FEC_INGR = :I",
             {P("O", c.Obs ? Variant(c.Obs) : Variant::Null()),
              P("C", Variant::Date(D(2020, 3, 1))), P("I", Variant::Date(D(2020, 3, 10)))});
    switch (c.Expected) {
      case 1:
      case 0:
        EXPECT_EQ(dtm_->EsFechaAcumulada(c.Date), c.Expected == 1);
        break;
      case -1:
        try {
          dtm_->EsFechaAcumulada(c.Date);
          ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
          EXPECT_EQ(e.Message(), nulo);
        }
        break;
      default:
        EXPECT_THROW(dtm_->EsFechaAcumulada(c.Date), EConvertError);
    }
  }
}

TEST_P(DayCalculationsTest, CalendarWalks) {
  // Friday 6 March 2026 and 2 working days: Friday and Monday, four calendar days.
  TDateTime end = 0;
  int16_t days = -1;
  dtm_->CalcularFecha(D(2026, 3, 6), 2, end, days);
  EXPECT_EQ(end, D(2026, 3, 9));
  EXPECT_EQ(days, 4);
  // Below one working day: the end as passed, no days.
  end = D(2000, 1, 1);
  dtm_->CalcularFecha(D(2026, 3, 6), 0, end, days);
  EXPECT_EQ(end, D(2000, 1, 1));
  EXPECT_EQ(days, 0);
  // Every calendar row counts for absences.
  dtm_->CalcularFechaAusen(D(2026, 3, 6), 3, end, days);
  EXPECT_EQ(end, D(2026, 3, 8));
  EXPECT_EQ(days, 3);

  // Working days and their hours by remuneration type.
  static const struct {
    const char* Remu;
    long double Hours;
  } remus[] = {{"C", 40}, {"M", 20}, {"P", 20}, {"6", 30}, {"F", 0}};
  for (const auto& r : remus) {
    SCOPED_TRACE(r.Remu);
    Contract("TIP_REMU = :R", {P("R", r.Remu)});
    int16_t working = 0;
    long double hours = -1;
    dtm_->CalcularDiasReales(D(2026, 3, 2), D(2026, 3, 8), working, hours);
    EXPECT_EQ(working, 5);
    EXPECT_EQ(hours, r.Hours);
  }
  // The special company counts every calendar day.
  dtm_->gStNIT = "900123456-1";
  dtm_->gStNitEspecial = "900123456-1";
  int16_t working = 0;
  long double hours = 0;
  dtm_->CalcularDiasReales(D(2026, 3, 2), D(2026, 3, 8), working, hours);
  EXPECT_EQ(working, 7);

  // The vacation calendar: the n-th working day, counting the date itself.
  EXPECT_EQ(dtm_->SumarDiasHabiles(D(2026, 3, 6), 2), D(2026, 3, 9));
  EXPECT_EQ(dtm_->SumarDiasHabiles(D(2026, 3, 7), 1), D(2026, 3, 9));
  EXPECT_EQ(dtm_->SumarDiasHabiles(D(2026, 3, 6), 0), 0);

  // A calendar that ends before the walk, or none at all.
  const std::string shortCalendar = "No Existe Calendario Definido para Calculo de Días Habiles!!!";
  const std::string noCalendar = "No Existe Calendario Definido para esta Empresa!!!";
  auto message = [](auto call) {
    try {
      call();
    } catch (const Exception& e) {
      return e.Message();
    }
    return std::string();
  };
  EXPECT_EQ(message([&] { dtm_->SumarDiasHabiles(D(2026, 12, 28), 10); }), shortCalendar);
  EXPECT_EQ(message([&] { dtm_->CalcularFecha(D(2026, 12, 28), 10, end, days); }), shortCalendar);
  EXPECT_EQ(message([&] { dtm_->CalcularFechaAusen(D(2026, 12, 28), 10, end, days); }),
            shortCalendar);
  EXPECT_EQ(message([&] { dtm_->CalcularDiasReales(D(2026, 12, 28), D(2027, 1, 5), working, hours); }),
            shortCalendar);
  EXPECT_EQ(message([&] { dtm_->CalcularFecha(D(2027, 2, 1), 1, end, days); }), noCalendar);
  // A contract whose group the company does not have has no calendar either.
  Contract("COD_GPRO = 9");
  EXPECT_EQ(message([&] { dtm_->CalcularFecha(D(2026, 3, 6), 1, end, days); }), noCalendar);
}

TEST_P(DayCalculationsTest, DayThirtyOne) {
  static const struct {
    TDateTime From, To;
    bool Expected;
  } cases[] = {
      {D(2026, 1, 15), D(2026, 1, 31), true},
      {D(2026, 1, 15), D(2026, 2, 10), true},
      {D(2026, 4, 1), D(2026, 4, 30), false},
      {D(2026, 1, 15), D(2026, 1, 30), false},
      {D(2026, 2, 1), D(2026, 3, 31), true},  // the end itself is a 31st
  };
  Day31("N");
  for (const auto& c : cases) EXPECT_FALSE(dtm_->ExisteDia31enFechas(c.From, c.To));
  Day31("S");
  for (const auto& c : cases) {
    SCOPED_TRACE(FormatDateTime("yyyy-mm-dd", c.From) + " " + FormatDateTime("yyyy-mm-dd", c.To));
    EXPECT_EQ(dtm_->ExisteDia31enFechas(c.From, c.To), c.Expected);
  }

  // Liquidated periods: April is the latest; March ends the day before it and holds a 31st.
  Period(1, D(2026, 4, 1), D(2026, 4, 15));
  EXPECT_FALSE(dtm_->ExisteDesplazamientoDia31(1, 1001, "C-1001", D(2026, 4, 15)));
  Period(2, D(2026, 3, 1), D(2026, 3, 31));
  EXPECT_TRUE(dtm_->ExisteDesplazamientoDia31(1, 1001, "C-1001", D(2026, 4, 15)));
  // With a gap between them the walk stops at the latest.
  Exec("UPDATE NM_DIASN SET FEC_DESD = :F WHERE COD_EMPR = 1 AND RMT_DIAS = 1",
       {P("F", Variant::Date(D(2026, 4, 2)))});
  EXPECT_FALSE(dtm_->ExisteDesplazamientoDia31(1, 1001, "C-1001", D(2026, 4, 15)));
  // The period that ends on the date is looked at by itself.
  EXPECT_TRUE(dtm_->VerificaContinuidadEnDias(1, 1001, "C-1001", D(2026, 3, 31)));
  EXPECT_FALSE(dtm_->VerificaContinuidadEnDias(1, 1001, "C-1001", D(2026, 4, 15)));
  EXPECT_FALSE(dtm_->VerificaContinuidadEnDias(1, 1001, "C-1001", D(2026, 5, 31)));
}

TEST_P(DayCalculationsTest, ValuesAndNovelties) {
  // The record of employee 1001, contract C-1001.
  dtm_->QryNmIncap->Open();
  ASSERT_TRUE(dtm_->QryNmIncap->Locate("cod_empr;rmt_inca", VarArrayOf({1, 1})));
  for (const auto& [date, value] : {std::pair{D(2026, 1, 1), 100.0}, {D(2026, 3, 1), 200.0}})
    Exec("INSERT INTO NM_HOCOF (COD_EMPR, COD_EMPL, NRO_CONT, NUM_CONC, FEC_NOVE, VAL_CONC) "
         "VALUES (1, 1001, 'C-1001', 7, :F, :V)",
         {P("F", Variant::Date(date)), P("V", value)});
  EXPECT_EQ(dtm_->ValorOtroConceptoFijo(7, D(2026, 2, 15)), 100);
  EXPECT_EQ(dtm_->ValorOtroConceptoFijo(7, D(2026, 3, 1)), 200);
  EXPECT_EQ(dtm_->ValorOtroConceptoFijo(7, D(2025, 12, 31)), 0);
  EXPECT_EQ(dtm_->ValorOtroConceptoFijo(8, D(2026, 3, 1)), 0);

  Exec("INSERT INTO NM_AUTOL (COD_EMPR, COD_EMPL, NRO_CONT, FEC_PROC, TIP_PLAN, IGE_NOVE, "
       "IMA_NOVE) VALUES (1, 1001, 'C-1001', :F, 'N', 'X', NULL), (1, 1001, 'C-1001', :G, 'Q', "
       "'X', 'X')",
       {P("F", Variant::Date(D(2026, 1, 31))), P("G", Variant::Date(D(2026, 2, 28)))});
  EXPECT_TRUE(dtm_->ExisteNovedadIncapacidad(1001, D(2026, 1, 31)));
  EXPECT_FALSE(dtm_->ExisteNovedadIncapacidad(1002, D(2026, 1, 31)));
  EXPECT_FALSE(dtm_->ExisteNovedadIncapacidad(1001, D(2026, 2, 28)));  // another payroll type

  // The value by type (concept 101: the entity pays 66.67 %).
  TClientDataSet& painc = *dtm_->QryNmPainc;
  painc.ParamByName("pcodempr").SetAsSmallInt(1);
  painc.Open();
  ASSERT_TRUE(painc.Locate("cod_conc", 101));
  EXPECT_NEAR(dtm_->CalDias("IGE", 30000, 10, 2, 60000), 10667.2, 1e-6);
  EXPECT_NEAR(dtm_->CalDias("LMA", 30000, 10, 2, 60000), 13334.0, 1e-6);
  EXPECT_NEAR(dtm_->CalDias("IGE", 90000, 10, 2, 60000), 24000.0, 1e-6);
  EXPECT_EQ(dtm_->CalDias("OTR", 30000, 10, 2, 60000), 0);
}

TEST_P(DayCalculationsTest, TwoMonthPeriods) {
  static const struct {
    TDateTime Date;
    TDateTime Inic, Fina, Inba, Fiba;
  } cases[] = {
      {D(2024, 1, 10), D(2023, 11, 1), D(2023, 12, 31), D(2024, 1, 1), D(2024, 2, 29)},
      {D(2023, 2, 28), D(2022, 11, 1), D(2022, 12, 31), D(2023, 1, 1), D(2023, 2, 28)},
      {D(2024, 4, 30), D(2024, 1, 1), D(2024, 2, 29), D(2024, 3, 1), D(2024, 4, 30)},
      {D(2023, 6, 15), D(2023, 3, 1), D(2023, 4, 30), D(2023, 5, 1), D(2023, 6, 30)},
      {D(2023, 7, 1), D(2023, 5, 1), D(2023, 6, 30), D(2023, 7, 1), D(2023, 8, 31)},
      {D(2023, 10, 31), D(2023, 7, 1), D(2023, 8, 31), D(2023, 9, 1), D(2023, 10, 31)},
      {D(2023, 11, 5), D(2023, 9, 1), D(2023, 10, 31), D(2023, 11, 1), D(2023, 12, 31)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(FormatDateTime("yyyy-mm-dd", c.Date));
    TDateTime inic = 0, fina = 0, inba = 0, fiba = 0;
    dtm_->FechasBimestreMexico(c.Date, inic, fina, inba, fiba);
    EXPECT_EQ(inic, c.Inic);
    EXPECT_EQ(fina, c.Fina);
    EXPECT_EQ(inba, c.Inba);
    EXPECT_EQ(fiba, c.Fiba);
  }
}

INSTANTIATE_TEST_SUITE_P(Drivers, DayCalculationsTest, ::testing::Values("sqlite", "postgres"));

}  // namespace
}  // namespace zn
