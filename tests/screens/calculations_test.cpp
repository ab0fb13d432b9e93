// The main form's base and value buttons through the real server on the demo database, the
// grid's ellipsis buttons, and the hidden panel's refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/host_controls.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/std_controls.h"
#include "rtl/exceptions.h"
#include "tests/screens/incap_form_fixture.h"

namespace zn {
namespace {

using Events = std::vector<std::string>;

class CalculationsTest : public testing::IncapFormTest {
 protected:
  std::string ErrorOf(TControl& button) {
    try {
      button.Click();
    } catch (const Exception& e) {
      return e.Message();
    }
    return "";
  }
  Events Modificar() const { return server_->EventsStartingWith("Modificar"); }
};

// INC-0002 of employee 1001: 2 to 11 June 2025, 10 days, a chain of 10. The base averages the
// accumulations of January to May 2025 (five salaries of 3.5 M, overtime of 360 k in April):
// 17.86 M / 5 / 30; the value pays 2/3 of it for ten days.
constexpr double kBase = 119066.67;
constexpr double kValue = 793777.80;

TEST_P(CalculationsTest, BaseThenValueOfAnEditedIncapacity) {
  // A record without a state: the approved-record whitelist would refuse the new amounts.
  Exec("UPDATE NM_INCAP SET EST_INCA = NULL WHERE COD_EMPR = 1 AND RMT_INCA = 2");
  Q().Close();
  Q().Open();
  GoTo(2);
  const std::string obs = Field("obs_erva").AsString();
  Q().Edit();
  server_->Events.clear();
  form_->SpBCalculaBase->Click();
  EXPECT_NEAR(Field("bas_liqu").AsFloat(), kBase, 0.001);
  Field("val_inca").SetAsFloat(0);
  form_->SpB6->Click();
  EXPECT_NEAR(Field("val_inca").AsFloat(), kValue, 0.001);
  // The base was set: Modificar false; the value was 0: Modificar true, and it stays so.
  EXPECT_EQ(Modificar(), (Events{"Modificar=0", "Modificar=1"}));
  EXPECT_TRUE(dtm_->gBoModificar);
  // The server's observation is blank: the record keeps its own.
  EXPECT_EQ(Field("obs_erva").AsString(), obs);
  Q().Post();
  Q().ApplyUpdates(0);
  EXPECT_NEAR(Scalar("SELECT VAL_INCA FROM NM_INCAP WHERE COD_EMPR = 1 AND RMT_INCA = 2")
                  .AsFloat(),
              kValue, 0.001);
}

TEST_P(CalculationsTest, CorrectionWritesTheCorrectionFieldsAndTheirDifferences) {
  GoTo(2);
  const double base = Field("bas_liqu").AsFloat();
  const double value = Field("val_inca").AsFloat();
  Q().Edit();
  Field("IND_CORR").SetAsString("S");
  Field("BAS_LIQC").Clear();
  // No correction base yet: the conversion fails before the server is asked.
  server_->Events.clear();
  EXPECT_FALSE(ErrorOf(*form_->SpBValorCorrecion).empty());
  EXPECT_TRUE(Field("VAL_CORR").IsNull());
  form_->SpBBaseCorrecion->Click();
  EXPECT_NEAR(Field("BAS_LIQC").AsFloat(), kBase, 0.001);
  EXPECT_NEAR(Field("DIF_BALI").AsFloat(), kBase - base, 0.001);
  EXPECT_DOUBLE_EQ(Field("bas_liqu").AsFloat(), base);
  form_->SpBValorCorrecion->Click();
  EXPECT_NEAR(Field("VAL_CORR").AsFloat(), kValue, 0.001);
  EXPECT_NEAR(Field("DIF_VALI").AsFloat(), kValue - value, 0.001);
  EXPECT_DOUBLE_EQ(Field("val_inca").AsFloat(), value);
}

TEST_P(CalculationsTest, RefusalKeepsTheRecordAndSaysWhy) {
  GoTo(2);
  Q().Edit();
  Field("bas_liqu").SetAsFloat(0);
  Field("val_inca").SetAsFloat(123);
  EXPECT_EQ(ErrorOf(*form_->SpB6), "La base de liquidación debe ser mayor que cero");
  EXPECT_DOUBLE_EQ(Field("val_inca").AsFloat(), 123);
  Field("nro_cont").SetAsString("C-9999");
  EXPECT_EQ(ErrorOf(*form_->SpBCalculaBase), "El contrato C-9999 del empleado no existe");
  EXPECT_DOUBLE_EQ(Field("bas_liqu").AsFloat(), 0);
  // The calculated fields are on again after the failure.
  EXPECT_TRUE(Q().AutoCalcFields());
}

TEST_P(CalculationsTest, InsertSendsNoModificar) {
  Q().Append();
  Field("cod_empl").SetAsFloat(1001);
  Field("cod_conc").SetAsInteger(101);
  Field("fec_desd").SetAsDateTime(EncodeDate(2025, 6, 2));
  Field("fec_hast").SetAsDateTime(EncodeDate(2025, 6, 11));
  Field("num_dias").SetAsFloat(10);
  Field("num_diat").SetAsFloat(10);
  Field("tip_inca").SetAsString("IGE");
  server_->Events.clear();
  form_->SpBCalculaBase->Click();
  form_->SpB6->Click();
  EXPECT_NEAR(Field("bas_liqu").AsFloat(), kBase, 0.001);
  EXPECT_NEAR(Field("val_inca").AsFloat(), kValue, 0.001);
  EXPECT_TRUE(Modificar().empty());
  Q().Cancel();
}

TEST_P(CalculationsTest, GridEllipsisClicksTheColumnsButton) {
  GoTo(2);
  Q().Edit();
  Field("bas_liqu").SetAsFloat(1);
  Field("val_inca").SetAsFloat(7);
  form_->DBGFrm->SetSelectedField(&Field("val_inca"));
  form_->DBGFrm->OnEditButtonClick(form_->DBGFrm);
  EXPECT_DOUBLE_EQ(Field("val_inca").AsFloat(), 7);  // nothing
  form_->DBGFrm->SetSelectedField(&Field("bas_liqu"));
  form_->DBGFrm->OnEditButtonClick(form_->DBGFrm);
  EXPECT_NEAR(Field("bas_liqu").AsFloat(), kBase, 0.001);
}

TEST_P(CalculationsTest, HiddenPanelStaysHiddenAndRefusesWithoutAChoice) {
  EXPECT_FALSE(form_->grpFunciones->Visible());
  EXPECT_FALSE(form_->BitBtn3->Visible());
  EXPECT_FALSE(form_->BitBtn4->Visible());
  form_->CmbFunciones->SetItemIndex(-1);
  EXPECT_EQ(ErrorOf(*form_->BtnFuncion), "Selecione una función");
}

TEST_P(CalculationsTest, HiddenPanelReportsEveryOutcomeAsAnError) {
  GoTo(7);
  EXPECT_EQ(ErrorOf(*form_->BitBtn2), "exito Incapacidad INC-0007 cancelada");
  // A refusal answers no results: the reason is the server's text.
  EXPECT_EQ(ErrorOf(*form_->BitBtn2), "error La incapacidad ya está cancelada");
  // The flow's add sends the current row: its number is taken.
  form_->CmbFunciones->SetItemIndex(2);
  EXPECT_EQ(ErrorOf(*form_->BtnFuncion), "error Ya existe la incapacidad INC-0007 del empleado");
  // Approving a record that is not pending.
  form_->CmbFunciones->SetItemIndex(0);
  EXPECT_EQ(ErrorOf(*form_->BtnFuncion), "error La incapacidad no está pendiente (estado 'C')");
}

INSTANTIATE_TEST_SUITE_P(Drivers, CalculationsTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace zn
