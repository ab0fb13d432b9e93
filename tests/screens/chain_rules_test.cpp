// The extension chain keyed on the main form over the demo database: the 30-day gap rule, the
// predecessor a stored extension finds (never itself), the picked predecessor, the day notices
// at the thresholds, and what a record that is no extension clears.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/exceptions.h"
#include "screens/frm_nm_incap.h"
#include "tests/screens/incap_form_fixture.h"

namespace zn {
namespace {

TDateTime D(int y, int m, int d) {
  return EncodeDate(y, m, d);
}

class ChainRulesTest : public testing::IncapFormTest {
 protected:
  void SetUp() override {
    testing::IncapFormTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Thresholds(180);
    // The predecessor: INC-0060 of employee 1001, 22 to 31 March 2026, diagnosis J11 with its
    // disease group G02 (the diagnosis rule writes the group; the chain then compares groups).
    // It starts no chain; NUM_DIAT is what the tests give it.
    Exec("INSERT INTO NM_INCAP (COD_EMPR, RMT_INCA, COD_EMPL, NRO_CONT, COD_CONC, NUM_RESO, "
         "NUM_DIAS, NUM_DIAT, TIP_INCA, FEC_DESD, FEC_HAST, BAS_LIQU, VAL_INCA, IND_PAGO, "
         "COD_DIAR, GRU_ENFE, EST_INCA) VALUES (1, 60, 1001, 'C-1001', 101, 'INC-0060', 10, 10, "
         "'IGE', :F, :H, 1166666, 777777, 'S', 'J11', 'G02', 'A')",
         {P("F", Variant::Date(D(2026, 3, 22))), P("H", Variant::Date(D(2026, 3, 31)))});
  }
  // What the company change writes.
  void Thresholds(int x180) {
    dtm_->gInNumDiaX180 = x180;
    dtm_->gStNomEPS = "EPS";
  }
  // A new extension candidate of employee 1001 with diagnosis J11.
  void NewRecord(TDateTime start, int days, const char* type = nullptr) {
    if (Q().State() != dsBrowse) Q().Cancel();
    Q().Append();
    Field("cod_empl").SetAsFloat(1001);
    Field("cod_conc").SetAsInteger(101);
    if (type) Field("tip_inca").SetAsString(type);
    Field("COD_DIAR").SetAsString("J11");
    Field("fec_desd").SetAsDateTime(start);
    Field("num_dias").SetAsInteger(days);
  }
  std::string Extend() {
    try {
      Field("ind_prga").SetAsString("S");
    } catch (const Exception& e) {
      return e.Message();
    }
    return "";
  }
};

TEST_P(ChainRulesTest, AnExtensionStartsAtMostThirtyDaysAfterThePredecessorEnds) {
  const std::string refused = "No Es posible Prorrogar ninguna Incapacidad Para Este Empleado!!!";
  static const struct {
    TDateTime Start;
    bool Accepted;
  } cases[] = {
      {D(2026, 4, 1), true},    // the day after
      {D(2026, 4, 15), true},   // 15 days from 1 April
      {D(2026, 4, 30), true},   // exactly 30
      {D(2026, 5, 1), false},   // 31
      {D(2026, 5, 15), false},  // 45
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(FormatDateTime("dd/mm/yyyy", c.Start));
    NewRecord(c.Start, 5);
    const std::string refusal = Extend();
    if (c.Accepted) {
      ASSERT_EQ(refusal, "");
      // The chain: the predecessor's days and this one's, its number, its base and its end.
      EXPECT_EQ(Field("num_diat").AsFloat(), 15);
      EXPECT_EQ(Field("num_inpr").AsString(), "INC-0060");
      EXPECT_EQ(Field("bas_liqu").AsFloat(), 1166666);
      EXPECT_EQ(dtm_->gDtFechaInicio, D(2026, 3, 31));
      // A start on or before the predecessor's end is no extension of it.
      EXPECT_EQ(
          [&] {
            try {
              Field("fec_desd").SetAsDateTime(D(2026, 3, 31));
            } catch (const Exception& e) {
              return e.Message();
            }
            return std::string();
          }(),
          "Fecha de Inicio de Prorroga Inconsistente Con Liquidaciones Anteriores!!!");
    } else {
      EXPECT_EQ(refusal, refused);
    }
  }
  // A diagnosis of another disease group has no predecessor; an extension needs the employee,
  // type and start.
  NewRecord(D(2026, 4, 10), 5);
  Field("COD_DIAR").SetAsString("S62");
  Field("fec_desd").SetAsDateTime(D(2026, 4, 10));
  EXPECT_EQ(Extend(), "No Existen Incapacidades de este tipo para prorrogar para este Empleado!!");
  Q().Cancel();
  Q().Append();
  EXPECT_EQ(Extend(), "No Existe Identificación del Empleado Para Verificar Incapacidades!!!");
  Q().Cancel();
}

TEST_P(ChainRulesTest, AStoredExtensionIsNeverItsOwnPredecessor) {
  // INC-0004 (15 days from 27 June 2025) extends INC-0003 (25 days in the chain, initial number
  // INC-0002 once the chain numbers it). Editing its days finds INC-0003, not itself.
  Exec("UPDATE NM_INCAP SET NUM_INPR = 'INC-0002' WHERE COD_EMPR = 1 AND RMT_INCA = 3");
  GoTo(4);
  Q().Edit();
  Field("num_dias").SetAsInteger(10);
  EXPECT_EQ(Field("num_diat").AsFloat(), 25 + 10);
  EXPECT_EQ(Field("num_inpr").AsString(), "INC-0002");
  EXPECT_EQ(dtm_->gDtFechaInicio, D(2025, 6, 26));
  Q().Cancel();

  // The predecessor's end belongs to the record it was found for: editing another stored
  // extension does not compare its start with it.
  GoTo(3);
  Q().Edit();
  EXPECT_EQ(dtm_->gDtFechaInicio, 0);
  Field("fec_desd").SetAsDateTime(D(2025, 6, 13));
  EXPECT_EQ(dtm_->gDtFechaInicio, D(2025, 6, 11));
  Q().Cancel();
  Q().Append();
  EXPECT_EQ(dtm_->gDtFechaInicio, 0);
  Q().Cancel();
}

TEST_P(ChainRulesTest, APickedPredecessorComesByItsSequence) {
  // The picker leaves the sequence in gInRmtInca; a correction value in DIF_VALI stays.
  NewRecord(D(2026, 4, 10), 5);
  Field("DIF_VALI").SetAsFloat(5000);
  dtm_->gBoLupaProrroga = true;
  dtm_->gInRmtInca = 60;
  EXPECT_EQ(Extend(), "");
  EXPECT_EQ(Field("num_inpr").AsString(), "INC-0060");
  EXPECT_EQ(Field("DIF_VALI").AsFloat(), 5000);
  // A sequence of no incapacity of the employee finds none. (The extension box's click rule,
  // which runs when the field checks or unchecks the box, clears gBoLupaProrroga: a new pick
  // sets it again.)
  dtm_->gInRmtInca = 999;
  Field("ind_prga").SetAsString("N");
  dtm_->gBoLupaProrroga = true;
  EXPECT_EQ(Extend(), "No Existen Incapacidades de este tipo para prorrogar para este Empleado!!");
  dtm_->gBoLupaProrroga = false;
  Q().Cancel();
}

TEST_P(ChainRulesTest, DayNoticesAtTheThresholds) {
  // The chain total is the predecessor's (as the server reads it) plus these 5 days.
  const std::string first180 =
      "El Empleado pasa más de los 180 dias. Tiene autorización de la EPS? ";
  const std::string first184 =
      "El Empleado pasa más de los 184 dias. Tiene autorización de la EPS? ";
  const std::string second = "El Empleado pasa más de los 360 días. Tiene autorizacion de la EPS";
  const std::string third = "El Empleado pasa más de los 540 días. Tiene autorizacion de la EPS";
  static const struct {
    int X;
    double Total;
    int Question;  // 0 none, 1, 2, 3
  } cases[] = {
      {180, 180, 0}, {180, 181, 1}, {180, 360, 1}, {180, 361, 2}, {180, 540, 2},
      {180, 541, 3}, {184, 184, 0}, {184, 185, 1}, {184, 360, 1},
  };
  Exec("UPDATE NM_INCAP SET NUM_INPR = 'INC-0001' WHERE COD_EMPR = 1 AND RMT_INCA = 60");
  bool answerYes = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.X) + " " + std::to_string(c.Total));
    Thresholds(c.X);
    Exec("UPDATE NM_INCAP SET NUM_DIAT = :T WHERE COD_EMPR = 1 AND RMT_INCA = 60",
         {P("T", c.Total - 5)});
    NewRecord(D(2026, 4, 10), 5);
    const std::string texts[] = {"", c.X == 180 ? first180 : first184, second, third};
    if (c.Question) ui_.AnswerQuestion(answerYes ? mrYes : mrNo, texts[c.Question]);
    server_->Events.clear();
    const size_t before = ui_.Messages().size();
    ASSERT_EQ(Extend(), "");
    EXPECT_EQ(Field("num_diat").AsFloat(), c.Total);
    if (c.Question == 0) {
      EXPECT_EQ(ui_.Messages().size(), before);
      EXPECT_FALSE(AuEps180Autorizado);
      EXPECT_FALSE(dtm_->gBoShowAviso);
      continue;
    }
    ASSERT_GE(ui_.Messages().size(), before + 1);
    const auto& question = ui_.Messages()[before];
    EXPECT_EQ(question.Text, texts[c.Question]);
    EXPECT_EQ(question.Caption, c.Question == 1 ? "Incapacidades. " : "Incapacidades");
    EXPECT_TRUE(dtm_->gBoShowAviso);
    EXPECT_EQ(AuEps180Autorizado, answerYes);
    const auto puts = server_->EventsStartingWith("AuEps180");
    ASSERT_FALSE(puts.empty());
    EXPECT_EQ(puts.back(), answerYes ? "AuEps180=1" : "AuEps180=0");
    if (answerYes) {
      ASSERT_EQ(ui_.Messages().size(), before + 2);
      EXPECT_EQ(ui_.Messages()[before + 1].Text,
                c.Question == 3 ? "Diligenciar fecha y número de radicación"
                                : "Por favor en el campo de observación colocar la fecha y "
                                  "número de resolución.");
    }
    // Once per record: a later change that brings the total higher asks nothing.
    Field("num_dias").SetAsInteger(200);
    EXPECT_EQ(Field("num_diat").AsFloat(), c.Total + 195);
    answerYes = !answerYes;
  }
  Q().Cancel();
}

TEST_P(ChainRulesTest, OccupationalTypesAndCountrySixAskNothing) {
  Exec("UPDATE NM_INCAP SET NUM_INPR = 'INC-0001', NUM_DIAT = 300, TIP_INCA = 'ATR', "
       "COD_CONC = 105 WHERE COD_EMPR = 1 AND RMT_INCA = 60");
  NewRecord(D(2026, 4, 10), 5, nullptr);
  Field("cod_conc").SetAsInteger(105);
  Field("fec_desd").SetAsDateTime(D(2026, 4, 10));
  ASSERT_EQ(Field("tip_inca").AsString(), "ATR");
  const size_t before = ui_.Messages().size();
  EXPECT_EQ(Extend(), "");
  EXPECT_EQ(Field("num_diat").AsFloat(), 305);
  EXPECT_EQ(ui_.Messages().size(), before);
  EXPECT_FALSE(AuEps180Autorizado);
  // Not an extension any more: the chain's number and total go, liquidation at 100 % is off.
  Field("liq_100p").SetAsString("S");
  Field("ind_prga").SetAsString("N");
  EXPECT_TRUE(Field("num_inpr").IsNull());
  EXPECT_TRUE(Field("num_diat").IsNull());
  EXPECT_EQ(Field("liq_100p").AsString(), "N");
  // Any other indicator changes nothing in the chain; on the form, the data-change rule takes
  // every indicator but "S" for no extension and clears the chain's number and total.
  Field("num_inpr").SetAsString("X-1");
  Field("num_diat").SetAsFloat(7);
  Field("ind_prga").SetAsString("X");
  EXPECT_TRUE(Field("num_inpr").IsNull());
  EXPECT_TRUE(Field("num_diat").IsNull());
  EXPECT_EQ(Field("liq_100p").AsString(), "N");
  Q().Cancel();

  // Country 6 is always authorised, without a question: PE-0001 of employee 4001 ends on
  // 22 March 2025.
  Load("4");
  Thresholds(180);
  Q().Append();
  Field("cod_empl").SetAsFloat(4001);
  Field("cod_conc").SetAsInteger(101);
  Field("COD_DIAR").SetAsString("J11");
  Field("fec_desd").SetAsDateTime(D(2025, 4, 1));
  Field("num_dias").SetAsInteger(3);
  server_->Events.clear();
  const size_t peru = ui_.Messages().size();
  EXPECT_EQ(Extend(), "");
  EXPECT_EQ(ui_.Messages().size(), peru);
  EXPECT_TRUE(AuEps180Autorizado);
  // Each run of the chain says so (the extension box's click rule, which runs when the field
  // checks the box, writes the indicator again and runs it a second time).
  const auto puts = server_->EventsStartingWith("AuEps180");
  ASSERT_FALSE(puts.empty());
  for (const auto& put : puts) EXPECT_EQ(put, "AuEps180=1");
  Q().Cancel();
}

INSTANTIATE_TEST_SUITE_P(Drivers, ChainRulesTest, ::testing::Values("sqlite", "postgres"));

}  // namespace
}  // namespace zn
