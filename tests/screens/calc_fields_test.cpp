// The calculated display fields of the incapacity record on the demo database, read as the grid
// reads its visible rows (in place) and as the current record, from the list query's own
// columns and through the look-ups; and the record's display on the main form as the cursor
// moves.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/host/code_combos.h"
#include "platform/host/host_controls.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/std_controls.h"
#include "rtl/date_time.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"
#include "tests/screens/incap_form_fixture.h"

namespace zn {
namespace {

using Values = std::map<std::string, std::string>;

class CalcFieldsTest : public testing::IncapFormTest {
 protected:
  // The 1-based position of company 1's incapacity `rmtInca` in the list.
  int RecNoOf(int rmtInca) {
    for (int r = 1; r <= Q().RecordCount(); ++r) {
      int rmt = 0;
      Q().ReadRecord(r, [&] { rmt = Field("rmt_inca").AsInteger(); });
      if (rmt == rmtInca) return r;
    }
    ADD_FAILURE() << "no incapacity " << rmtInca;
    return 0;
  }
  // The display texts of `fields` for the row `rmtInca`, read in place as the grid reads it.
  Values ReadInPlace(int rmtInca, const std::vector<std::string>& fields) {
    Values out;
    const int recNo = RecNoOf(rmtInca);
    if (recNo > 0)
      Q().ReadRecord(recNo, [&] {
        for (const std::string& f : fields) out[f] = Field(f.c_str()).DisplayText();
      });
    return out;
  }
  Values Current(const std::vector<std::string>& fields) {
    Values out;
    for (const std::string& f : fields) out[f] = Field(f.c_str()).DisplayText();
    return out;
  }
  // Opens the list with the stored statement (no display columns): every value is looked up.
  void OpenWithoutDisplayColumns() {
    Q().Close();
    Q().SetCommandText(dtm_->gStSqlOrig + " WHERE I.COD_EMPR = 1");
    Q().Open();
  }
  // As a person switches company in the form's combo.
  void SwitchCompany(const std::string& code) {
    form_->Show();
    ASSERT_TRUE(form_->cmbEmpresa->UserSelect(form_->cmbEmpresa->Codigos.IndexOf(code)));
  }
};

const std::vector<std::string> kAll = {
    "DtfNmbConce", "DtfNmbEntidad",  "DtfNomEmpl", "DtfApeEmpl",       "DtfCodInte",
    "DtfCodCcos",  "NmbCentroCosto", "DtfFecIngr", "DtfCalNorm",       "DtfIniCaln",
    "DtfRmtAcci",  "DtfNumForm",     "DtfFecAtep", "DtfNmbDiagnostico", "DtfNmbGruEnfe",
    "DtfNmbIPS",   "DtfCodPare",     "DtfNomPare", "DtfCodArea",       "DtfNomArea",
};

TEST_P(CalcFieldsTest, DemoRowsShowTheirOwnValues) {
  // Variations of the demo rows: an unknown IPS, a disease group, an ATR row without report.
  Exec("UPDATE NM_INCAP SET COD_COIP = 'IPS999' WHERE COD_EMPR = 1 AND RMT_INCA = 7");
  Exec("UPDATE NM_INCAP SET GRU_ENFE = 'G03' WHERE COD_EMPR = 1 AND RMT_INCA = 2");
  Exec("INSERT INTO NM_INCAP (COD_EMPR, RMT_INCA, RMT_DIAS, COD_EMPL, NRO_CONT, COD_CONC, IND_PAGO, "
       "NUM_RESO, NUM_DIAS, NUM_DIAT, TIP_INCA, FEC_DESD, FEC_HAST, BAS_LIQU, VAL_INCA, COD_ENTI, "
       "EST_INCA) VALUES (1, 8, 8, 1002, 'C-1002', 105, 'S', 'AT-SIN-REPORTE', 2, 2, 'ATR', :F, "
       ":H, 120000, 120000, 12, 'A')",
       {P("F", Variant::Date(EncodeDate(2025, 10, 1))),
        P("H", Variant::Date(EncodeDate(2025, 10, 2)))});
  const struct {
    int Rmt;
    Values Expected;
  } cases[] = {
      {1,
       {{"DtfNmbConce", "Incapacidad general"}, {"DtfNmbEntidad", "EPS Vida Plena"},
        {"DtfNomEmpl", "Ana María"}, {"DtfApeEmpl", "Gómez Restrepo"}, {"DtfCodInte", "E-1001"},
        {"DtfCodCcos", "10"}, {"NmbCentroCosto", "Administración"},
        {"DtfFecIngr", DateTimeToStr(EncodeDate(2020, 3, 1))}, {"DtfCalNorm", "1"},
        {"DtfIniCaln", "CN"}, {"DtfRmtAcci", ""}, {"DtfNumForm", ""}, {"DtfFecAtep", ""},
        {"DtfNmbDiagnostico", "Influenza, virus no identificado"},
        {"DtfNmbGruEnfe", "Enfermedades respiratorias"},  // stored with its diagnosis
        {"DtfNmbIPS", "Clínica Central"}, {"DtfCodPare", "1"},
        {"DtfNomPare", "Personal administrativo"}, {"DtfCodArea", "1"},
        {"DtfNomArea", "Oficinas"}}},
      // A disease group of its own.
      {2, {{"DtfNmbDiagnostico", "Dorsalgia"}, {"DtfNmbGruEnfe", "Enfermedades osteomusculares"}}},
      // A work accident with its report: the ATEP data, the entity from the risk list.
      {5,
       {{"DtfNomEmpl", "Carlos"}, {"DtfNmbEntidad", "ARL Protección Laboral"},
        {"DtfRmtAcci", "1"}, {"DtfNumForm", "F-1001"},
        {"DtfFecAtep", DateTimeToStr(EncodeDate(2025, 3, 10))}, {"DtfCodPare", "2"},
        {"DtfNomPare", "Personal operativo"}, {"DtfNomArea", "Planta de producción"},
        {"NmbCentroCosto", "Producción"}}},
      // A work accident without report: no ATEP data.
      {8,
       {{"DtfNmbEntidad", "ARL Riesgos Unidos"}, {"DtfRmtAcci", ""}, {"DtfNumForm", ""},
        {"DtfFecAtep", ""}, {"DtfNmbDiagnostico", ""}}},
      // An IPS code that NM_COIPS lacks.
      {7, {{"DtfNmbIPS", "NO EXISTE IPS"}, {"DtfNmbConce", "Incapacidad hospitalaria"}}},
  };

  for (bool lookedUp : {false, true}) {
    SCOPED_TRACE(lookedUp ? "looked up" : "from the list query");
    if (lookedUp)
      OpenWithoutDisplayColumns();
    else
      Load("1");
    // The last save's concept (an illness) must not lend its type to the accident rows.
    dtm_->gSmCodConc = 101;
    for (const auto& c : cases) {
      SCOPED_TRACE(c.Rmt);
      std::vector<std::string> fields;
      for (const auto& [f, v] : c.Expected) fields.push_back(f);
      // As the grid reads its visible page, and as the current record.
      EXPECT_EQ(ReadInPlace(c.Rmt, fields), c.Expected);
      GoTo(c.Rmt);
      EXPECT_EQ(Current(fields), c.Expected);
    }
  }
}

TEST_P(CalcFieldsTest, RemovedEmployeeAndUnknownIdentification) {
  // The list joins the employee, so a removed one's record is seen through the stored statement.
  Exec("DELETE FROM BI_EMPLE WHERE COD_EMPR = 1 AND COD_EMPL = 1004");
  OpenWithoutDisplayColumns();
  GoTo(7);
  EXPECT_EQ(Current({"DtfNomEmpl", "DtfApeEmpl", "DtfCodInte"}),
            (Values{{"DtfNomEmpl", "NO EXISTE EN BASE"},
                    {"DtfApeEmpl", "NO EXISTE EN BASE"},
                    {"DtfCodInte", ""}}));
  // In edit the record still shows the text.
  Q().Edit();
  Field("obs_erva").SetAsString("REVISADA");
  EXPECT_EQ(Field("DtfNomEmpl").AsString(), "NO EXISTE EN BASE");
  Q().Cancel();

  // A new record keyed with that identification (the employee rule set aside, as a contract
  // without employee row would pass it) is stopped by the calculation.
  Field("cod_empl").OnValidate = nullptr;
  Q().Append();
  try {
    Field("cod_empl").SetAsFloat(1004);
    FAIL() << "an unknown identification is refused on a new record";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Identificación No Existe en La Base de Datos!!");
  }
  EXPECT_TRUE(Q().AutoCalcFields());
  Q().Cancel();
}

TEST_P(CalcFieldsTest, DaysIntoTheFollowingYearInCountry6) {
  Exec("UPDATE NM_INCAP SET FEC_DESD = :D, FEC_HAST = :H WHERE COD_EMPR = 4 AND RMT_INCA = 1",
       {P("D", Variant::Date(EncodeDate(2025, 12, 20))),
        P("H", Variant::Date(EncodeDate(2026, 1, 10)))});
  Load("4");
  ASSERT_EQ(dtm_->gSmPaiEmpr, 6);
  ASSERT_TRUE(Q().Locate("rmt_inca", 1));
  EXPECT_EQ(Field("DtfDiasAno").AsFloat(), 10);
  ASSERT_TRUE(Q().Locate("rmt_inca", 2));  // ends in its start year
  EXPECT_EQ(Field("DtfDiasAno").AsFloat(), 0);
  // Other countries leave the field empty.
  Load("1");
  EXPECT_TRUE(Field("DtfDiasAno").IsNull());
}

TEST_P(CalcFieldsTest, AGridPageAsksTheServerNothingAndLookUpsAreAskedOnce) {
  // Fifty more incapacities of the four employees.
  for (int i = 0; i < 50; ++i)
    Exec("INSERT INTO NM_INCAP (COD_EMPR, RMT_INCA, RMT_DIAS, COD_EMPL, NRO_CONT, COD_CONC, "
         "IND_PAGO, NUM_RESO, NUM_DIAS, NUM_DIAT, TIP_INCA, FEC_DESD, FEC_HAST, BAS_LIQU, "
         "VAL_INCA, COD_ENTI, COD_DIAR, COD_COIP, EST_INCA) VALUES (1, :R, :R, :E, :C, 101, 'S', "
         ":N, 1, 1, 'IGE', :F, :F, 1000, 1000, 1, 'J11', 'IPS002', 'A')",
         {P("R", 100 + i), P("E", double(1001 + i % 4)), P("C", "C-" + std::to_string(1001 + i % 4)),
          P("N", "PAG-" + std::to_string(i)), P("F", Variant::Date(EncodeDate(2024, 1, 1) + i))});
  Load("1");
  auto readPage = [&] {
    for (int r = 1; r <= Q().RecordCount(); ++r)
      Q().ReadRecord(r, [&] { ASSERT_FALSE(Field("DtfNomEmpl").AsString().empty()); });
  };
  server_->GetRecordsCalls = 0;
  readPage();
  EXPECT_EQ(server_->GetRecordsCalls, 0) << "the list query brought every display value";

  // Without the display columns: each distinct key once, then nothing.
  OpenWithoutDisplayColumns();
  server_->GetRecordsCalls = 0;
  readPage();
  const int first = server_->GetRecordsCalls;
  EXPECT_GT(first, 0);
  EXPECT_LT(first, 40) << "about ten look-ups per distinct employee, not per row";
  readPage();
  EXPECT_EQ(server_->GetRecordsCalls, first);

  // The company change forgets them: an IPS renamed meanwhile shows its new name.
  Exec("UPDATE NM_COIPS SET NOM_COIP = 'Hospital del Norte S.A.' WHERE COD_COIP = 'IPS002'");
  OpenWithoutDisplayColumns();
  GoTo(100);
  EXPECT_EQ(Field("DtfNmbIPS").AsString(), "Hospital del Norte");
  SwitchCompany("4");
  EXPECT_EQ(Field("DtfNomEmpl").AsString().empty(), false);
  SwitchCompany("1");
  OpenWithoutDisplayColumns();
  GoTo(100);
  EXPECT_EQ(Field("DtfNmbIPS").AsString(), "Hospital del Norte S.A.");
}

TEST_P(CalcFieldsTest, EditedRecordRecalculatesFromItsNewValues) {
  // A record without a state: the save rules' whitelists do not apply to it.
  Exec("UPDATE NM_INCAP SET EST_INCA = NULL WHERE COD_EMPR = 1 AND RMT_INCA = 1");
  Q().Close();
  Q().Open();
  GoTo(1);
  Q().Edit();
  Field("COD_COIP").SetAsString("IPS002");
  EXPECT_EQ(Field("DtfNmbIPS").AsString(), "Hospital del Norte");
  Field("COD_DIAR").SetAsString("M54");
  EXPECT_EQ(Field("DtfNmbDiagnostico").AsString(), "Dorsalgia");
  EXPECT_EQ(Field("DtfNmbGruEnfe").AsString(), "Enfermedades osteomusculares");
  // Another row read in place meanwhile keeps its own values.
  EXPECT_EQ(ReadInPlace(5, {"DtfNmbDiagnostico"})["DtfNmbDiagnostico"],
            "Fractura a nivel de la muñeca y de la mano");
  EXPECT_EQ(Field("DtfNmbDiagnostico").AsString(), "Dorsalgia");
  Q().Post();
  // The stored row no longer matches what the list fetched: the new names stay.
  GoTo(2);
  GoTo(1);
  EXPECT_EQ(Field("DtfNmbIPS").AsString(), "Hospital del Norte");
  EXPECT_EQ(ReadInPlace(1, {"DtfNmbDiagnostico"})["DtfNmbDiagnostico"], "Dorsalgia");
}

TEST_P(CalcFieldsTest, ComplianceCaptionStateComboAndCareCentre) {
  // Milestone counts per row: (NUM_DIAT, num_dias) with a compliance date, and one without.
  const struct {
    int Rmt;
    double Total, Days;
    bool Date;
    const char* State;
    const char* Caption;
    bool StateEnabled;
  } cases[] = {
      {1, 0, 60, true, "A", "Cumplimiento 60 días", true},
      {2, 130, 20, true, "P", "Cumplimiento 120 días", true},
      {3, 140, 15, true, "C", "Fecha Cumplimiento", false},
      {4, 200, 5, true, "N", "Cumplimiento 180 días", false},
      {5, 400, 50, true, "A", "Cumplimiento 360 días", true},
      {6, 600, 126, true, "A", "Cumplimiento 541 días", true},
      {7, 0, 90, false, "A", "Fecha Cumplimiento", true},
  };
  for (const auto& c : cases)
    Exec("UPDATE NM_INCAP SET NUM_DIAT = :T, NUM_DIAS = :D, FEC_CUMP = :F, EST_INCA = :S "
         "WHERE COD_EMPR = 1 AND RMT_INCA = :R",
         {P("T", c.Total), P("D", c.Days),
          P("F", c.Date ? Variant::Date(EncodeDate(2025, 12, 1)) : Variant::Null()),
          P("S", c.State), P("R", c.Rmt)});
  Load("1");
  dtm_->gInNumDiaX180 = 180;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Rmt);
    GoTo(c.Rmt);
    EXPECT_EQ(form_->LblFecCum2->Caption(), c.Caption);
    EXPECT_EQ(form_->DBCmbEstInca->Enabled(), c.StateEnabled);
    // The parental-leave controls follow the row's own concept (6 is a maternity leave).
    EXPECT_EQ(form_->DbEdtNumLicp->Enabled(), c.Rmt == 6);
    EXPECT_EQ(form_->DbRgpTiplicp->Enabled(), c.Rmt == 6);
  }
  // Country 5 counts its third milestone at 184 days.
  dtm_->gInNumDiaX180 = 184;
  GoTo(1);
  GoTo(4);
  EXPECT_EQ(form_->LblFecCum2->Caption(), "Cumplimiento 184 días");

  // The care centre of a private entity: editable with ENT_PART "S", emptied and locked without.
  TColumn& ruc = *form_->DBGFrm->Columns().Items(form_->NumCol("RUC_CASI"));
  TColumn& des = *form_->DBGFrm->Columns().Items(form_->NumCol("DES_CASI"));
  Q().Edit();
  Field("ENT_PART").SetAsString("S");
  EXPECT_TRUE(form_->DBERucCasi->Enabled());
  EXPECT_TRUE(form_->lblDesCasi->Enabled());
  EXPECT_FALSE(ruc.ReadOnly());
  Field("RUC_CASI").SetAsString("20100047218");
  Field("DES_CASI").SetAsString("Clínica San Pablo");
  Field("ENT_PART").SetAsString("N");
  EXPECT_TRUE(Field("RUC_CASI").IsNull());
  EXPECT_TRUE(Field("DES_CASI").IsNull());
  EXPECT_FALSE(form_->DBEDesCasi->Enabled());
  EXPECT_TRUE(ruc.ReadOnly());
  EXPECT_TRUE(des.ReadOnly());
  Field("ENT_PART").SetAsString("S");
  EXPECT_FALSE(des.ReadOnly());
  Q().Cancel();
}

INSTANTIATE_TEST_SUITE_P(Drivers, CalcFieldsTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace zn
