// The main form's control rules on the demo database: code combos, the record's boxes, the
// concept edit, leaving columns and edits, and the data-change rule.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/host/code_combos.h"
#include "platform/host/host_controls.h"
#include "platform/host/pickers.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/std_controls.h"
#include "rtl/exceptions.h"
#include "tests/screens/incap_form_fixture.h"

namespace zn {
namespace {

using Events = std::vector<std::string>;

class FieldRulesTest : public testing::IncapFormTest {
 protected:
  std::string ErrorOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const Exception& e) {
      return e.Message();
    }
    return "";
  }
};

TEST_P(FieldRulesTest, CodeCombosStoreTheCodeAndPutTheRecordInEdit) {
  GoTo(2);
  struct Case {
    TDBCmbCodigoBox* combo;
    int item;
    const char* field;
    const char* code;
  } cases[] = {{form_->DBCmbConTing, 2, "CON_TING", "AT"},
               {form_->DBCmbTipAmed, 3, "TIP_AMED", "H"},
               {form_->DBCmbEstInca, 0, "EST_INCA", "P"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    Q().Cancel();
    ASSERT_EQ(Q().State(), dsBrowse);
    c.combo->SetItemIndex(c.item);
    c.combo->Click();
    EXPECT_EQ(Q().State(), dsEdit);
    EXPECT_EQ(Field(c.field).AsString(), c.code);
  }
  Q().Cancel();
}

TEST_P(FieldRulesTest, ExtensionBoxInBrowseChangesOnlyControls) {
  GoTo(2);
  dtm_->gBoLupaProrroga = true;
  form_->DBChckBxliq_100p->SetChecked(true);
  const std::string before = Field("ind_prga").AsString();
  form_->DBChckBxind_prga->SetChecked(!form_->DBChckBxind_prga->Checked());
  EXPECT_FALSE(dtm_->gBoLupaProrroga);
  EXPECT_FALSE(form_->DBChckBxliq_100p->Checked());
  EXPECT_EQ(Field("ind_prga").AsString(), before);
  EXPECT_EQ(Q().State(), dsBrowse);
  // Checked: the base comes from the extended incapacity.
  form_->DBChckBxind_prga->SetChecked(true);
  EXPECT_FALSE(form_->SpBCalculaBase->Enabled());
  EXPECT_FALSE(form_->DBEbas_liqu->Enabled());
  EXPECT_TRUE(form_->DBEnum_inpr->Enabled());
  EXPECT_TRUE(form_->ZPNumPror->Enabled());
  EXPECT_TRUE(form_->DBChckBxliq_100p->Enabled());
  form_->DBChckBxind_prga->SetChecked(false);
  EXPECT_TRUE(form_->SpBCalculaBase->Enabled());
  EXPECT_FALSE(form_->DBChckBxliq_100p->Enabled());
  EXPECT_FALSE(form_->ZPNumPror->Enabled());
  TColumn& base = *form_->DBGFrm->Columns().Items(form_->NumCol("bas_liqu"));
  EXPECT_FALSE(base.ReadOnly());
  EXPECT_TRUE(base.ShowsEllipsis());
}

TEST_P(FieldRulesTest, ExtensionBoxInEditWritesTheIndicator) {
  // INC-0003 extends INC-0002: the extension chain the indicator runs finds it.
  GoTo(3);
  Q().Edit();
  form_->DBChckBxind_prga->SetChecked(true);
  EXPECT_EQ(Field("ind_prga").AsString(), "S");
  form_->DBChckBxind_prga->SetChecked(false);
  EXPECT_EQ(Field("ind_prga").AsString(), "N");
  // Leaving the start date re-runs the rule only while the extended number is empty.
  form_->DBChckBxind_prga->SetChecked(true);
  Field("num_inpr").SetAsString("INC-0001");
  dtm_->gBoLupaProrroga = true;
  form_->DBEfec_desdExit(form_->DBEfec_desd);
  EXPECT_TRUE(dtm_->gBoLupaProrroga);
  form_->DBECOD_DIARExit(form_->DBECOD_DIAR);
  EXPECT_FALSE(dtm_->gBoLupaProrroga);
  Q().Cancel();
}

TEST_P(FieldRulesTest, BoxesOfTheRecord) {
  GoTo(2);
  Q().Edit();
  // The hospitalisation box takes the disease-group box's state.
  form_->DBChckBxcam_grue->SetChecked(false);
  form_->ChkCamTipInca->SetEnabled(true);
  form_->ChkCamTipInca->SetChecked(true);
  form_->DBCheckBox2->Toggle();
  EXPECT_EQ(Field("CAM_GRUE").AsString(), "N");
  EXPECT_FALSE(form_->ChkCamTipInca->Checked());
  EXPECT_FALSE(form_->ChkCamTipInca->Enabled());

  // The correction box and its group.
  form_->DbCkbIND_CORR->Toggle();
  EXPECT_EQ(Field("IND_CORR").AsString(), form_->DbCkbIND_CORR->Checked() ? "S" : "N");
  EXPECT_EQ(form_->GrbCorrecion->Enabled(), form_->DbCkbIND_CORR->Checked());

  // The pending-transcription box clears the transcribed number.
  Field("NRO_INTR").SetAsString("T-1");
  form_->EdtNumIntr->SetText("T-1");
  form_->DBCheckBox1->SetChecked(true);
  EXPECT_EQ(Field("NRO_INTR").AsString(), "");
  EXPECT_EQ(form_->EdtNumIntr->Text(), "");
  EXPECT_FALSE(form_->GrbNroIntr->Enabled());
  form_->DBCheckBox1->SetChecked(false);
  EXPECT_TRUE(form_->ZPFNumIntr->Enabled());

  // The reclassification box and (Z0000008) the duration group.
  dtm_->gZ0000008 = true;
  form_->DBChkIndIrec->SetChecked(true);
  EXPECT_TRUE(form_->DBEdtNumIrec->Enabled());
  EXPECT_FALSE(form_->gbxNumDias->Enabled());
  form_->DBChkIndIrec->SetChecked(false);
  EXPECT_TRUE(form_->gbxNumDias->Enabled());
  Q().Cancel();
}

TEST_P(FieldRulesTest, PrivateEntityBoxOpensTheCareCentre) {
  Load("4");  // country 6 shows the box
  ASSERT_FALSE(Q().IsEmpty());
  Q().Edit();
  form_->DBChckEntPart->SetChecked(true);
  EXPECT_TRUE(form_->DBERucCasi->Enabled());
  form_->DBChckEntPart->SetChecked(false);
  EXPECT_FALSE(form_->DBERucCasi->Enabled());
  Q().Cancel();
}

TEST_P(FieldRulesTest, DataChangeRules) {
  GoTo(2);
  // A record move with liq_100p "N" and the box disabled: it stays so, LiqProrro100 false.
  form_->DBChckBxliq_100p->SetEnabled(false);
  server_->Events.clear();
  GoTo(5);
  EXPECT_FALSE(form_->DBChckBxliq_100p->Enabled());
  EXPECT_EQ(server_->EventsStartingWith("LiqProrro100"), (Events{"LiqProrro100=0"}));

  Q().Edit();
  // A positive value is cleared by a change of the base; an empty one becomes 0.
  Field("val_inca").SetAsFloat(10);
  Field("bas_liqu").SetAsFloat(5);
  EXPECT_TRUE(Field("val_inca").IsNull());
  Field("bas_liqu").SetAsFloat(6);
  EXPECT_DOUBLE_EQ(Field("val_inca").AsFloat(), 0);
  EXPECT_FALSE(Field("val_inca").IsNull());
  // A base of 0 in edit reopens the base and value controls (not in country 2).
  form_->SpB6->SetEnabled(false);
  Field("bas_liqu").SetAsFloat(0);
  EXPECT_TRUE(form_->SpB6->Enabled());
  EXPECT_TRUE(form_->DBEbas_liqu->Enabled());
  // ind_prga "N" clears the chain days and a positive base.
  Field("bas_liqu").SetAsFloat(100);
  form_->DbRgpTiplicp->SetItemIndex(-1);
  server_->Events.clear();
  Field("ind_prga").SetAsString("N");
  EXPECT_TRUE(Field("num_inpr").IsNull());
  EXPECT_TRUE(Field("num_diat").IsNull());
  EXPECT_TRUE(Field("bas_liqu").IsNull());
  EXPECT_EQ(server_->EventsStartingWith("LiqProrro100").back(), "LiqProrro100=0");
  // AT-2025-001 extends nothing: the extension chain refuses, the value stays and the data
  // change still runs.
  EXPECT_THROW(Field("ind_prga").SetAsString("S"), Exception);
  EXPECT_EQ(Field("ind_prga").AsString(), "S");
  EXPECT_EQ(server_->EventsStartingWith("LiqProrro100").back(), "LiqProrro100=1");
  EXPECT_TRUE(dtm_->gBoLiqProrro100);
  // Outside insert the reclassification controls are off.
  EXPECT_FALSE(form_->DBChkIndIrec->Enabled());
  Q().Cancel();
}

TEST_P(FieldRulesTest, DataChangeLeavesBaseControlsOfCountry2) {
  Load("2");
  ASSERT_FALSE(Q().IsEmpty());
  Q().Edit();
  form_->SpB6->SetEnabled(false);
  Field("bas_liqu").SetAsFloat(0);
  EXPECT_FALSE(form_->SpB6->Enabled());
  Q().Cancel();
}

TEST_P(FieldRulesTest, ConceptEditShowsTheConceptsControls) {
  GoTo(2);
  form_->ZPFldAtep->SetEnabled(true);
  form_->DBEcod_conc->SetText("103");  // maternity (LMA), not a paternity licence
  EXPECT_FALSE(form_->ZPFldAtep->Enabled());
  EXPECT_TRUE(form_->LblFecFlac->Visible());
  EXPECT_TRUE(form_->DBEFec_Flac->Visible());
  Exec("UPDATE NM_PAINC SET RES_ATEP = 'N' WHERE COD_EMPR = 1 AND COD_CONC = 105");
  form_->DBEcod_conc->SetText("105");  // work accident without report: lactation unchanged
  EXPECT_FALSE(form_->ZPFldAtep->Enabled());
  EXPECT_TRUE(form_->ZsFecFlac->Visible());
  form_->DBEcod_conc->SetText("101");
  EXPECT_FALSE(form_->ZsFecFlac->Visible());
  // Out of the small-integer range: refused before anything is read.
  form_->DBEcod_conc->OnChange = nullptr;
  form_->DBEcod_conc->SetText("70000");
  EXPECT_EQ(ErrorOf([&] { form_->DBEcod_concChange(form_->DBEcod_conc); }),
            "'70000' is not a valid integer value");
}

TEST_P(FieldRulesTest, RefusalsOfColumnsAndEdits) {
  Q().Append();
  EXPECT_EQ(ErrorOf([&] { form_->DBEnum_inprEnter(form_->DBEnum_inpr); }),
            "Identificación del Empleado es Nula. Debe Especificarla !!!!");
  Q().Cancel();
  GoTo(2);
  form_->DBEdit14->SetText("");
  form_->DBGFrm->SetSelectedField(&Field("cod_empl"));
  EXPECT_EQ(ErrorOf([&] { form_->DBGFrmColExit(form_->DBGFrm); }),
            "No existe Empleado asociado  a esta Identificación!!!!");
  form_->DBECodEmpl->SetText("1001");
  EXPECT_EQ(ErrorOf([&] { form_->DBECodEmplExit(form_->DBECodEmpl); }),
            "Empleado no existe en Base de Datos!!!!");
  // The extension column: num_inpr editable only for an extension.
  form_->DBGFrm->SetSelectedField(&Field("ind_prga"));
  form_->DBGFrmColExit(form_->DBGFrm);
  TColumn& inpr = *form_->DBGFrm->Columns().Items(form_->NumCol("num_inpr"));
  EXPECT_EQ(inpr.ReadOnly(), Field("ind_prga").AsString() != "S");
  EXPECT_EQ(inpr.Color(), Field("ind_prga").AsString() == "S" ? clInfoBk : clSilver);
}

TEST_P(FieldRulesTest, FlexibleLeaveOfAnEditedRecordOpensNoPicker) {
  GoTo(2);
  Q().Edit();
  form_->DbRgpTiplicp->SetEnabled(true);
  form_->DbRgpTiplicp->UserSelect(0);
  EXPECT_TRUE(ui_.Modals().empty());
  Q().Cancel();
}

INSTANTIATE_TEST_SUITE_P(Drivers, FieldRulesTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace zn
