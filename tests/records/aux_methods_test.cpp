// The data module's auxiliary operations on the demo database, and the host library's packing
// and cipher they use.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/host/gn_funci.h"
#include "rtl/date_time.h"
#include "rtl/exceptions.h"
#include "records/rule_support.h"
#include "tests/records/rules_fixture.h"

namespace zn {
namespace {

// Calls the data module's auxiliary methods directly, once per driver, on a demo database the
// fixture opens. SetUp leaves QryNmIncap on one known incapacity, which the diagnosis test then
// edits. The other tests mostly seed rows with Exec, call a method, and check its return value,
// its output argument or the stored row. Statements within a test build on each other, so later
// expectations depend on the rows and query texts left by earlier ones.
class AuxMethodsTest : public testing::RulesDbTest {
 protected:
  void SetUp() override {
    RulesDbTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so without this
    // check the lines below would still run on a fixture that is not ready.
    if (IsSkipped() || HasFatalFailure()) return;
    dtm_->QryNmIncap->Open();
    ASSERT_TRUE(dtm_->QryNmIncap->Locate("cod_empr;rmt_inca", VarArrayOf({1, 2})));
  }
  static Variant Day(int y, int m, int d) { return Variant::Date(EncodeDate(y, m, d)); }
};

TEST_P(AuxMethodsTest, NextNoveltySequenceOfAConcept) {
  EXPECT_EQ(dtm_->GenerarSecuencialConcepto(101), Variant(1));
  Exec("INSERT INTO NM_NOVED (COD_EMPR, COD_EMPL, NRO_CONT, COD_CONC, SEC_CONC) VALUES "
       "(1, 1001, 'C-1001', 101, 7)");
  // A higher sequence under another concept shows that numbering is per concept: 101 continues
  // from its own 7 to 8, not from 30 to 31.
  Exec("INSERT INTO NM_NOVED (COD_EMPR, COD_EMPL, NRO_CONT, COD_CONC, SEC_CONC) VALUES "
       "(1, 1001, 'C-1001', 102, 30)");
  EXPECT_EQ(dtm_->GenerarSecuencialConcepto(101), Variant(8));
}

TEST_P(AuxMethodsTest, VacationDaysReachTheirAbsence) {
  Exec("INSERT INTO NM_DIASN (COD_EMPR, RMT_DIAS, COD_EMPL, NRO_CONT, COD_CONC, FEC_DESD, "
       "FEC_HAST, NUM_DIAS, DIA_REAL, NUM_HORA) VALUES (1, 40, 1001, 'C-1001', 120, :D, :H, 6, "
       "5, 40)",
       {P("D", Day(2025, 7, 1)), P("H", Day(2025, 7, 6))});
  // The absence shares RMT_DIAS 40 with the days row and starts at 15, so reading 6 afterwards
  // proves the quantity was overwritten.
  Exec("INSERT INTO NM_AUSEN (COD_EMPR, RMT_DIAS, COD_EMPL, NRO_CONT, COD_CONC, CAN_AUSE) "
       "VALUES (1, 40, 1001, 'C-1001', 120, 15)");
  // ActualizarDiasAusentimosVacaciones takes no arguments; it works from the rows this query
  // holds, so the query must be opened with its parameters first.
  rules::Reopen(*dtm_->QryUpdateDiasVacaciones, {{"P_COD_EMPR", Variant(1)},
                                              {"P_COD_EMPL", Variant(1001.0)},
                                              {"P_NRO_CONT", Variant("C-1001")},
                                              {"P_COD_CONC", Variant(120)},
                                              {"P_FEC_DESD", Day(2025, 1, 1)}});
  dtm_->ActualizarDiasAusentimosVacaciones();
  auto r = direct_->Query("SELECT CAN_AUSE, DIA_REAL, NUM_HORA, FEC_HAST FROM NM_AUSEN WHERE "
                          "COD_EMPR = 1 AND RMT_DIAS = 40",
                          {});
  ASSERT_EQ(r.Rows.size(), 1u);
  EXPECT_DOUBLE_EQ(r.Rows[0][0].AsFloat(), 6);
  EXPECT_DOUBLE_EQ(r.Rows[0][1].AsFloat(), 5);
  EXPECT_DOUBLE_EQ(r.Rows[0][2].AsFloat(), 40);
  EXPECT_EQ(r.Rows[0][3].AsDateTime(), EncodeDate(2025, 7, 6));

  // Without its absence nothing happens.
  Exec("DELETE FROM NM_AUSEN");
  dtm_->ActualizarDiasAusentimosVacaciones();
  EXPECT_TRUE(dtm_->QryUpdateAusenVacaciones->IsEmpty());

  // The two dates lie on either side of 1 January 2025, so opening from that day must leave only
  // the August row.
  Exec("INSERT INTO NM_VACAC (COD_EMPR, COD_EMPL, NRO_CONT, RMT_VACA, FEC_DIS1) VALUES (1, 1001, "
       "'C-1001', 1, :A), (1, 1001, 'C-1001', 2, :B)",
       {P("A", Day(2024, 12, 1)), P("B", Day(2025, 8, 1))});
  dtm_->AbrirVacaciones(EncodeDate(2025, 1, 1));
  EXPECT_EQ(dtm_->QryNmVacac->RecordCount(), 1);
}

TEST_P(AuxMethodsTest, ReservedDiagnosisIsRefusedWithAReservedCode) {
  dtm_->QryNmIncap->Edit();
  TField& diag = Field("cod_diag");
  // The handler is attached by hand so that each assignment to the field goes through the module's
  // validation.
  diag.OnValidate = [this](TField& f) { dtm_->QryNmIncapcod_diagValidate(f); };
  Field("COD_DIAR").Clear();
  diag.SetAsInteger(5);  // no reserved diagnosis: accepted
  EXPECT_EQ(diag.AsInteger(), 5);
  Field("COD_DIAR").SetAsString("M54");
  EXPECT_THROW(diag.SetAsInteger(6), Exception);
  // The exception leaves the field at its last accepted value, not at the refused 6.
  EXPECT_EQ(diag.AsInteger(), 5);
  diag.Clear();  // a null value is never checked
  dtm_->QryNmIncap->Cancel();
}

TEST_P(AuxMethodsTest, OracleViewOnlyOnOracle) { EXPECT_FALSE(dtm_->ManejaVistaOracle()); }

TEST_P(AuxMethodsTest, ExtraBaseCountsOnlyTheQuantityAboveTheLimit) {
  // Protocol 9 of concept 77, marked INC_VARI as the case says; one row of 10 units worth 1000.
  Exec("INSERT INTO NM_PROTO (COD_EMPR, COD_PROT, NOM_PROT, COD_CONC, INC_VARI) VALUES (1, 9, "
       "'Extras', 77, 'S')");
  Exec("INSERT INTO NM_ACUMU (COD_EMPR, RMT_ACUM, COD_EMPL, NRO_CONT, COD_CONC, FEC_ACUM, "
       "CAN_ACUM, VAL_ACUM) VALUES (1, 9001, 1001, 'C-1001', 77, :F, 10, 1000)",
       {P("F", Day(2025, 5, 10))});
  dtm_->QryNmPares1->SetCommandText("select * from nm_pares where cod_empr = 1 and cod_pare = 1");
  // Each unit is worth 1000 / 10 = 100. With flag S and limit 8, the 2 units above it give 200;
  // limits 12 and 10 leave nothing above. With flag N the limit is ignored and the whole 1000
  // counts.
  struct Case {
    double limit;
    const char* flag;
    double base;
  } cases[] = {{8, "S", 200}, {12, "S", 0}, {10, "S", 0}, {8, "N", 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.limit) + c.flag);
    Exec("UPDATE NM_PARES SET MAX_HEXP = :M WHERE COD_EMPR = 1 AND COD_PARE = 1",
         {P("M", Variant(c.limit))});
    Exec("UPDATE NM_PROTO SET INC_VARI = :V WHERE COD_EMPR = 1 AND COD_PROT = 9",
         {P("V", Variant(c.flag))});
    // The UPDATE goes straight to the table, so the dataset must be reopened to fetch the new
    // limit.
    dtm_->QryNmPares1->Close();
    dtm_->QryNmPares1->Open();
    // Starting at -1 distinguishes a computed zero from an output that was never written.
    double base = -1;
    dtm_->CalculoBaseExtra(1001, "C-1001", EncodeDate(2025, 5, 1), EncodeDate(2025, 5, 31), 9,
                           base);
    EXPECT_DOUBLE_EQ(base, c.base);
  }
  // Outside the window nothing counts.
  double base = -1;
  dtm_->CalculoBaseExtra(1001, "C-1001", EncodeDate(2025, 6, 1), EncodeDate(2025, 6, 30), 9,
                         base);
  EXPECT_DOUBLE_EQ(base, 0);
  // A failure is wrapped.
  dtm_->QryCalBaseExt->SetCommandText("SELECT NO_SUCH FROM NM_ACUMU WHERE COD_EMPR = :P_COD_EMPR");
  try {
    dtm_->CalculoBaseExtra(1001, "C-1001", EncodeDate(2025, 5, 1), EncodeDate(2025, 5, 31), 9,
                           base);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    // Searching backwards from position 0 makes this a prefix test, leaving the rest of the
    // message free to differ between drivers.
    EXPECT_EQ(e.Message().rfind("Error Calculando Base Extra!!!\r", 0), 0u) << e.Message();
  }
}

TEST_P(AuxMethodsTest, ConceptValueSumsAccumulationsAndPrePayroll) {
  // Employee 1001's salary concept 1 in the first quarter of 2025: three months of 3.5 M.
  EXPECT_DOUBLE_EQ(
      dtm_->ValorConcepto(1001, "C-1001", EncodeDate(2025, 1, 1), EncodeDate(2025, 3, 31), 1),
      10500000);
  Exec("INSERT INTO NM_PRENO (COD_EMPR, RMT_PREN, COD_EMPL, NRO_CONT, COD_CONC, FEC_ACUM, "
       "VAL_ACUM) VALUES (1, 1, 1001, 'C-1001', 1, :F, 250)",
       {P("F", Day(2025, 2, 10))});
  EXPECT_DOUBLE_EQ(
      dtm_->ValorConcepto(1001, "C-1001", EncodeDate(2025, 1, 1), EncodeDate(2025, 3, 31), 1),
      10500250);
  EXPECT_DOUBLE_EQ(
      dtm_->ValorConcepto(1002, "C-1002", EncodeDate(2025, 1, 1), EncodeDate(2025, 3, 31), 1), 0);
  // A failing query yields 0 here instead of an exception, so callers cannot tell it from a
  // concept without values.
  dtm_->QryValConc->SetCommandText("SELECT broken");
  EXPECT_DOUBLE_EQ(
      dtm_->ValorConcepto(1001, "C-1001", EncodeDate(2025, 1, 1), EncodeDate(2025, 3, 31), 1), 0);
}

TEST_P(AuxMethodsTest, DesencriptarUnpacksDropsTheMarkerAndDeciphers) {
  setenv("ZN_FILESERVER_KEY", std::string(64, 'a').c_str(), 1);
  // The marker goes before the cipher text and the whole is packed as hexadecimal digits;
  // Desencriptar undoes these steps in reverse.
  const std::string stored = FstGn_Empaquetar("#" + FStGn_EncriptaClave("clave-ftp"));
  EXPECT_EQ(dtm_->Desencriptar(stored), "clave-ftp");
  // Unpacking reads no more than 255 characters, so a longer stored value would lose its end.
  EXPECT_LE(stored.size(), 255u);
  // Only the first 255 characters are read (the odd last digit belongs to no byte).
  std::string longText;
  // This makes 300 digits; the first 255 hold 127 complete pairs, hence 127 letters.
  for (int i = 0; i < 150; ++i) longText += "41";
  EXPECT_EQ(FstGn_Desempaquetar(longText), std::string(127, 'A'));
  EXPECT_THROW(dtm_->Desencriptar("0G"), EConvertError);
  // Unpacking succeeds here, so the refusal comes from deciphering.
  EXPECT_THROW(dtm_->Desencriptar(FstGn_Empaquetar("#v1:AAAA")), Exception);
  EXPECT_EQ(FstGn_Desempaquetar(FstGn_Empaquetar("añ\x01")), "añ\x01");
  // The variable belongs to the whole process and would otherwise carry over into later tests.
  unsetenv("ZN_FILESERVER_KEY");
}

INSTANTIATE_TEST_SUITE_P(Drivers, AuxMethodsTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace zn
