// The date and day-count rules keyed on a new record of the main form over the demo database:
// start, days and end kept consistent by country and counting mode, the paternity licence's
// end, the refused counts, the handler pair that stops the rules from running each other without
// end, the flexible parental licence and the country-6 yearly total.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "appserver/embedded_server.h"
#include "platform/data/connection.h"
#include "platform/host/code_combos.h"
#include "platform/ui/db_controls.h"
#include "rtl/exceptions.h"
#include "tests/screens/incap_form_fixture.h"

namespace zn {
namespace {

// Counts what reaches the server: fetches and calls.
class TCountingServer : public IAppServer {
 public:
  explicit TCountingServer(std::unique_ptr<IAppServer> inner) : inner_(std::move(inner)) {}
  int Calls = 0;
  TDataPacket AS_GetRecords(const std::string& p, const std::string& c,
                            const std::vector<TParamValue>& v) override {
    ++Calls;
    return inner_->AS_GetRecords(p, c, v);
  }
  TApplyResult AS_ApplyUpdates(const std::string& p, const TDelta& d) override {
    ++Calls;
    return inner_->AS_ApplyUpdates(p, d);
  }
  Variant AS_DataRequest(const std::string& p, const Variant& d) override {
    ++Calls;
    return inner_->AS_DataRequest(p, d);
  }
  Variant Invoke(const std::string& m, std::vector<Variant>& a) override {
    ++Calls;
    return inner_->Invoke(m, a);
  }
  Variant GetProperty(const std::string& n) override { return inner_->GetProperty(n); }
  void SetProperty(const std::string& n, const Variant& v) override {
    ++Calls;
    inner_->SetProperty(n, v);
  }

 private:
  std::unique_ptr<IAppServer> inner_;
};

TDateTime D(int y, int m, int d) {
  return EncodeDate(y, m, d);
}

class DateRulesTest : public testing::IncapFormTest {
 protected:
  void SetUp() override {
    testing::IncapFormTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Thresholds();
  }
  // What the company change writes (180 days, 184 in country 5).
  void Thresholds() {
    dtm_->gInNumDiaX180 = dtm_->gSmPaiEmpr == 5 ? 184 : 180;
    dtm_->gStNomEPS = dtm_->gSmPaiEmpr == 1 ? "EPS" : "Entidad de Salud";
  }
  void LoadCompany(const std::string& company) {
    Load(company);
    Thresholds();
  }
  // Chooses the company in the form's combo, as a person does.
  void SwitchCompany(const std::string& company) {
    if (Q().State() != dsBrowse) Q().Cancel();
    int index = form_->cmbEmpresa->Codigos.IndexOf(company);
    ASSERT_GE(index, 0) << company;
    form_->cmbEmpresa->SetItemIndex(index);
    form_->cmbEmpresa->OnChange(form_->cmbEmpresa);
    ASSERT_EQ(form_->gStCodEmpr, company);
    Thresholds();
  }
  // A new incapacity of `employee` for `concept`, as keyed on the screen.
  void NewIncapacity(double employee = 1001, int codConc = 101) {
    if (Q().State() != dsBrowse) Q().Cancel();
    Q().Append();
    Field("cod_empl").SetAsFloat(employee);
    Field("cod_conc").SetAsInteger(codConc);
  }
  // The message a write raises, "" when it is accepted.
  template <class F>
  static std::string Refusal(F write) {
    try {
      write();
    } catch (const Exception& e) {
      return e.Message();
    }
    return "";
  }
  // Chooses a parental-licence item past the group's change rule (choosing "Flexible" on a new
  // record opens the extension list, which the pickers' tests walk): here only the item the
  // date rules read counts.
  void ChooseLicence(int index) {
    form_->DbRgpTiplicp->SetEnabled(true);
    auto change = form_->DbRgpTiplicp->OnChange;
    form_->DbRgpTiplicp->OnChange = nullptr;
    form_->DbRgpTiplicp->SetItemIndex(index);
    form_->DbRgpTiplicp->OnChange = change;
  }
  TDateTime End() { return Field("fec_hast").AsDateTime(); }
  double Days() { return Field("num_dias").AsFloat(); }
};

TEST_P(DateRulesTest, StartDaysAndEndStayConsistent) {
  // Each row keys the start, then the days or the end.
  static const struct {
    const char* Case;
    TDateTime Start;
    int Days;  // 0: the end is keyed
    TDateTime KeyedEnd;
    TDateTime End;
    int ExpectedDays;
  } cases[] = {
      {"days give the end", D(2026, 3, 1), 10, 0, D(2026, 3, 10), 10},
      {"the end gives the days", D(2026, 3, 1), 0, D(2026, 3, 15), D(2026, 3, 15), 15},
      {"one day", D(2026, 3, 1), 0, D(2026, 3, 1), D(2026, 3, 1), 1},
      {"across a month end", D(2026, 1, 25), 10, 0, D(2026, 2, 3), 10},
      {"across a leap day", D(2028, 2, 27), 3, 0, D(2028, 2, 29), 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    NewIncapacity();
    Field("fec_desd").SetAsDateTime(c.Start);
    if (c.Days)
      Field("num_dias").SetAsInteger(c.Days);
    else
      Field("fec_hast").SetAsDateTime(c.KeyedEnd);
    EXPECT_EQ(End(), c.End);
    EXPECT_EQ(Days(), c.ExpectedDays);
    // The derived dates of a record keyed by hand.
    EXPECT_EQ(Field("fec_inic").AsDateTime(), c.Start);
    EXPECT_EQ(Field("FEC_FLAC").AsDateTime(), IncMonth(c.Start, 6) - 1);
  }
  // Changing the start keeps the count and moves the end; changing the end keeps the start.
  NewIncapacity();
  Field("fec_desd").SetAsDateTime(D(2026, 3, 1));
  Field("num_dias").SetAsInteger(10);
  Field("fec_desd").SetAsDateTime(D(2026, 3, 5));
  EXPECT_EQ(End(), D(2026, 3, 14));
  Field("fec_hast").SetAsDateTime(D(2026, 3, 6));
  EXPECT_EQ(Days(), 2);
  EXPECT_EQ(Field("fec_desd").AsDateTime(), D(2026, 3, 5));
  // The count changed with both dates: base and value must be calculated again.
  EXPECT_TRUE(Field("bas_liqu").IsNull());
  // An end before the start, a start after the end.
  EXPECT_EQ(Refusal([&] { Field("fec_hast").SetAsDateTime(D(2026, 3, 4)); }),
            "Fecha Final es inconsistente con la Fecha Inicial de la Incapacidad!!!!");
  EXPECT_EQ(Refusal([&] { Field("fec_desd").SetAsDateTime(D(2026, 3, 7)); }),
            "Fecha de Inicio es inconsistente con la Fecha final de la Incapacidad!!!!");
  EXPECT_EQ(End(), D(2026, 3, 6));
  Q().Cancel();
}

TEST_P(DateRulesTest, DayCountsByCountry) {
  // Country 1 (company 1) stops at 240 days; country 2 (company 2) does not. A fraction or a
  // negative count is no count anywhere.
  const std::string refused = "Numero de Días Incapacidad Es Superior a 240!!!";
  const std::string notACount =
      "El Número de Días de la incapacidad debe ser un número entero mayor que cero.";
  static const struct {
    const char* Company;
    double Employee;
    double Count;
    bool Country1;
  } cases[] = {{"1", 1001, 240, true}, {"1", 1001, 241, true}, {"2", 2001, 241, false},
               {"1", 1001, 2.5, true}, {"2", 2001, -3, false}, {"1", 1001, 0, true},
               {"2", 2001, 241, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Company) + " " + std::to_string(c.Count));
    if (form_->gStCodEmpr != c.Company) SwitchCompany(c.Company);
    NewIncapacity(c.Employee);
    Field("fec_desd").SetAsDateTime(D(2026, 3, 1));
    Field("num_dias").SetAsInteger(5);
    const std::string refusal = Refusal([&] { Field("num_dias").SetAsFloat(c.Count); });
    if (c.Count < 1 || c.Count != int(c.Count)) {
      EXPECT_EQ(refusal, notACount);
    } else if (c.Count > 240 && c.Country1) {
      EXPECT_EQ(refusal, refused);
    } else {
      EXPECT_EQ(refusal, "");
      EXPECT_EQ(End(), D(2026, 3, 1) + c.Count - 1);
      continue;
    }
    // A refused count changes nothing.
    EXPECT_EQ(Days(), 5);
    EXPECT_EQ(End(), D(2026, 3, 5));
  }
  Q().Cancel();
}

TEST_P(DateRulesTest, AnEndWithoutStartAndAChainThatFailsLeaveTheCountsRulesAttached) {
  NewIncapacity();
  Field("num_dias").SetAsInteger(4);
  Field("fec_hast").SetAsDateTime(D(2026, 3, 10));
  EXPECT_EQ(Days(), 4);
  // The count's rules still run: with a start, a new count sets the end.
  EXPECT_TRUE(bool(Field("num_dias").OnChange));
  EXPECT_TRUE(bool(Field("num_dias").OnValidate));

  // An extension without an incapacity to extend: the chain refuses inside the end date's
  // change, and the count's rules are attached again all the same.
  NewIncapacity(1003);
  Field("fec_desd").SetAsDateTime(D(2026, 3, 1));
  Field("ind_prga").SetAsString("N");
  Field("COD_DIAR").SetAsString("M54");  // a diagnosis none of the employee's carries
  EXPECT_EQ(Refusal([&] { Field("ind_prga").SetAsString("S"); }),
            "No Existen Incapacidades de este tipo para prorrogar para este Empleado!!");
  EXPECT_EQ(Refusal([&] { Field("fec_hast").SetAsDateTime(D(2026, 3, 3)); }),
            "No Existen Incapacidades de este tipo para prorrogar para este Empleado!!");
  EXPECT_EQ(Days(), 3);
  Field("ind_prga").SetAsString("N");
  Field("num_dias").SetAsInteger(6);
  EXPECT_EQ(End(), D(2026, 3, 6));
  Q().Cancel();
}

TEST_P(DateRulesTest, PaternityLicenceEndsWithItsDays) {
  // Concept 104 is the paternity licence: 14 days, "C" calendar days unless the company
  // calendar's working days count (VAL_CALE "S").
  static const struct {
    const char* Case;
    const char* ValCale;
    const char* CalPate;
    int PatDias;
    TDateTime Start;
    TDateTime End;  // 0: no end written
  } cases[] = {
      {"calendar days", "N", "C", 14, D(2026, 3, 2), D(2026, 3, 15)},
      // Commercial days: February counts 30 days, so 13 days after 20 February are 3 March.
      {"commercial days", "N", "A", 14, D(2026, 2, 20), D(2026, 3, 3)},
      // Monday 2 March 2026: the eighth working day is Wednesday 11 March.
      {"working days", "S", "C", 8, D(2026, 3, 2), D(2026, 3, 11)},
      // Fewer working days in the window (start to start + 30) than the licence has: the last
      // of them, Wednesday 1 April.
      {"short window", "S", "C", 40, D(2026, 3, 2), D(2026, 4, 1)},
      // No working day at all (the calendar ends with 2026).
      {"no calendar", "S", "C", 8, D(2027, 1, 4), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    Exec("UPDATE NM_PAINC SET VAL_CALE = :V, CAL_PATE = :M, PAT_DIAS = :D WHERE COD_EMPR = 1 "
         "AND COD_CONC = 104",
         {P("V", c.ValCale), P("M", c.CalPate), P("D", c.PatDias)});
    dtm_->QryNmPainc->Close();
    NewIncapacity(1001, 104);
    Field("fec_desd").SetAsDateTime(c.Start);
    if (c.End == 0) {
      EXPECT_TRUE(Field("fec_hast").IsNull());
    } else {
      EXPECT_EQ(End(), c.End);
      EXPECT_EQ(Days(), c.End - c.Start + 1);
    }
  }
  // The licence's end is the concept's own: the same concept keyed as another type has no
  // parameters and takes no licence end from another row.
  NewIncapacity(1001, 104);
  Field("tip_inca").SetAsString("IGE");
  Field("num_dias").SetAsInteger(5);
  Field("fec_desd").SetAsDateTime(D(2026, 3, 2));
  EXPECT_EQ(End(), D(2026, 3, 6));
  Q().Cancel();
}

TEST_P(DateRulesTest, AffiliationHistoryGivesTheEntityOfTheStart) {
  // Employee 1001 changed health entity 1 -> 2 with effect from 1 August 2024.
  NewIncapacity();
  Field("fec_desd").SetAsDateTime(D(2024, 7, 31));
  EXPECT_EQ(Field("cod_enti").AsInteger(), 1);
  Field("fec_desd").SetAsDateTime(D(2024, 8, 1));
  EXPECT_EQ(Field("cod_enti").AsInteger(), 2);
  // A transcribed record keeps what it was copied with.
  Field("NRO_INTR").SetAsString("T-77");
  Field("fec_inic").SetAsDateTime(D(2024, 9, 1));
  Field("cod_enti").SetAsInteger(1);
  Field("fec_desd").SetAsDateTime(D(2024, 8, 5));
  EXPECT_EQ(Field("cod_enti").AsInteger(), 1);
  EXPECT_EQ(Field("fec_inic").AsDateTime(), D(2024, 9, 1));
  EXPECT_EQ(Field("FEC_FLAC").AsDateTime(), IncMonth(D(2024, 8, 1), 6) - 1);
  Q().Cancel();
}

TEST_P(DateRulesTest, TheDiagnosisIsRequiredWhenTheModuleSaysSo) {
  Exec("UPDATE GN_MODUL SET INS_MODU = 'S'");
  dtm_->QryGnModul->Close();
  NewIncapacity();
  const std::string required = " Seleccione el Código de Diagnostico  !!!";
  EXPECT_EQ(Refusal([&] { Field("fec_desd").SetAsDateTime(D(2026, 3, 1)); }), required);
  EXPECT_TRUE(Field("fec_desd").IsNull());
  Field("COD_DIAR").SetAsString("J11");
  EXPECT_EQ(Refusal([&] { Field("fec_desd").SetAsDateTime(D(2026, 3, 1)); }), "");
  Q().Cancel();
}

TEST_P(DateRulesTest, KeyingAnEndDateCallsTheServerABoundedNumberOfTimes) {
  // A predecessor ending 31 March, extended by the record; it carries the disease group of its
  // diagnosis, as the diagnosis rule stores it.
  Exec("INSERT INTO NM_INCAP (COD_EMPR, RMT_INCA, COD_EMPL, NRO_CONT, COD_CONC, NUM_RESO, "
       "NUM_DIAS, TIP_INCA, FEC_DESD, FEC_HAST, BAS_LIQU, VAL_INCA, IND_PAGO, COD_DIAR, GRU_ENFE, "
       "EST_INCA) VALUES (1, 50, 1001, 'C-1001', 101, 'INC-0050', 10, 'IGE', :F, :H, 100, 60, 'S', "
       "'J11', 'G02', 'A')",
       {P("F", Variant::Date(D(2026, 3, 22))), P("H", Variant::Date(D(2026, 3, 31)))});
  NewIncapacity();
  Field("COD_DIAR").SetAsString("J11");
  Field("fec_desd").SetAsDateTime(D(2026, 4, 10));
  Field("num_dias").SetAsInteger(5);
  Field("ind_prga").SetAsString("S");
  ASSERT_EQ(Field("num_inpr").AsString(), "INC-0050");
  EXPECT_EQ(Field("num_diat").AsFloat(), 10 + 5);

  auto counting = std::make_unique<TCountingServer>(appserver::OpenEmbeddedServer(db_.Params()));
  TCountingServer* server = counting.get();
  server_ = nullptr;
  form_->DCOMCnction->Attach(std::move(counting));
  Field("fec_hast").SetAsDateTime(D(2026, 4, 20));
  EXPECT_EQ(Days(), 11);
  EXPECT_EQ(Field("num_diat").AsFloat(), 10 + 11);
  EXPECT_GT(server->Calls, 0);
  EXPECT_LE(server->Calls, 40) << "one keyed end date, " << server->Calls << " server calls";

  // As a flexible parental licence too, the number the chain writes would move the licence
  // into the incapacity it extends, whose dates run the chain again, which writes the number
  // again ... The rules stop: the moved start is refused, after a bounded number of calls.
  ChooseLicence(0);
  server->Calls = 0;
  EXPECT_EQ(Refusal([&] { Field("fec_hast").SetAsDateTime(D(2026, 4, 22)); }),
            "Fecha de Inicio de Prorroga Inconsistente Con Liquidaciones Anteriores!!!");
  EXPECT_LE(server->Calls, 40) << server->Calls << " server calls";
  EXPECT_EQ(Field("fec_desd").AsDateTime(), D(2026, 4, 10));
  Q().Cancel();
}

TEST_P(DateRulesTest, FlexibleParentalLicenceFollowsTheIncapacity) {
  Exec("INSERT INTO NM_INCAP (COD_EMPR, RMT_INCA, COD_EMPL, NRO_CONT, COD_CONC, NUM_RESO, "
       "NUM_DIAS, TIP_INCA, FEC_DESD, FEC_HAST, BAS_LIQU, VAL_INCA, IND_PAGO, EST_INCA) VALUES "
       "(1, 51, 1001, 'C-1001', 103, 'LM-0051', 30, 'LMA', :F, :H, 100, 100, 'S', 'A')",
       {P("F", Variant::Date(D(2026, 4, 1))), P("H", Variant::Date(D(2026, 4, 30)))});
  NewIncapacity(1001, 101);
  ChooseLicence(0);
  Field("num_dias").SetAsInteger(11);
  Field("num_inpr").SetAsString("LM-0051");
  EXPECT_EQ(Field("fec_desd").AsDateTime(), D(2026, 4, 26));
  EXPECT_EQ(End(), D(2026, 5, 6));
  EXPECT_EQ(Days(), 11);
  // The "Compartida" licence, or a number of no incapacity, moves nothing.
  ChooseLicence(1);
  Field("num_inpr").SetAsString("LM-0051");
  Field("num_inpr").SetAsString("NO-EXISTE");
  EXPECT_EQ(Field("fec_desd").AsDateTime(), D(2026, 4, 26));
  Q().Cancel();
}

TEST_P(DateRulesTest, CountrySixTotalsTheYear) {
  // Company 4 (country 6): employee 4001 has PE-0001, 6 days from 17 March 2025.
  LoadCompany("4");
  NewIncapacity(4001);
  Field("fec_desd").SetAsDateTime(D(2025, 6, 2));
  Field("num_dias").SetAsInteger(4);
  EXPECT_EQ(Field("num_diat").AsFloat(), 6 + 4);
  EXPECT_EQ(Field("num_inpr").AsString(), "PE-0001");
  Q().Cancel();
  // Editing the stored record counts its stored days and the keyed ones.
  ASSERT_TRUE(Q().Locate("cod_empr;rmt_inca", VarArrayOf({4, 1})));
  Q().Edit();
  Field("num_dias").SetAsInteger(8);
  EXPECT_EQ(Field("num_diat").AsFloat(), 6 + 8);
  EXPECT_EQ(End(), D(2025, 3, 24));
  Q().Cancel();
}

INSTANTIATE_TEST_SUITE_P(Drivers, DateRulesTest, ::testing::Values("sqlite", "postgres"));

}  // namespace
}  // namespace zn
