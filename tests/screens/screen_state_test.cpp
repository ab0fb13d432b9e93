// The main form's screen state on the demo database: the controls and grid columns of each
// dataset state, the dataset's own state changes reaching the data module and the screen, the
// retry after a reconcile error, and the group enable routine.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/code_combos.h"
#include "platform/host/host_controls.h"
#include "platform/host/pickers.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/page_control.h"
#include "platform/ui/std_controls.h"
#include "rtl/exceptions.h"
#include "tests/screens/incap_form_fixture.h"

namespace zn {
namespace {

class ScreenStateTest : public testing::IncapFormTest {
 protected:
  TColumn& Column(const char* field) {
    return *form_->DBGFrm->Columns().Items(form_->NumCol(field));
  }
  // A look that no state gives, so that what a state leaves alone shows.
  void Preset() {
    for (TControl* c :
         {static_cast<TControl*>(form_->DBChkIndIrec), static_cast<TControl*>(form_->DBEdtNumIrec),
          static_cast<TControl*>(form_->ZPFNumIrec), static_cast<TControl*>(form_->SpBCalculaBase),
          static_cast<TControl*>(form_->SpB6)})
      c->SetEnabled(true);
    for (TDBEdit* e : {form_->DBEbas_liqu, form_->DBEval_inca, form_->DBECodEmpl}) {
      e->SetEnabled(true);
      e->SetColor(clYellow);
    }
    form_->Habilitar();
    Column("cod_empl").SetColor(clYellow);
    for (const char* f : {"bas_liqu", "val_inca"}) {
      Column(f).SetReadOnly(true);
      Column(f).SetColor(clYellow);
      Column(f).SetButtonStyle(TColumnButtonStyle::cbsNone);
    }
  }
};

TEST_P(ScreenStateTest, ControlsOfEachState) {
  // What each state shows, the dataset standing in edit on a record with the given base.
  static const struct {
    const char* Name;
    TDataSetState State;
    double Base;
    bool Reclass;      // DBChkIndIrec, DBEdtNumIrec, ZPFNumIrec
    bool BaseValue;    // DBEbas_liqu, DBEval_inca, SpBCalculaBase, SpB6 enabled
    TColor BaseColor;  // of DBEbas_liqu and DBEval_inca
    bool Identity;     // DBECodEmpl enabled, the cod_empl column editable
    TColor CodEmpl;    // colour of DBECodEmpl
    TColor IdColumn;   // colour of the cod_empl column
    bool Columns;      // bas_liqu and val_inca columns editable in clInfoBk, with the ellipsis
  } cases[] = {
      {"insert", dsInsert, 0, true, true, clWindow, true, clWindow, clInfoBk, true},
      {"insert with a base", dsInsert, 1, true, true, clWindow, true, clWindow, clInfoBk, true},
      // A zero base leaves base and value as they were.
      {"edit, base 0", dsEdit, 0, false, true, clYellow, false, clSilver, clSilver, false},
      {"edit, base 1.00", dsEdit, 1, false, false, clBtnFace, false, clSilver, clSilver, false},
      {"browse", dsBrowse, 0, false, false, clBtnFace, false, clWindow, clInfoBk, false},
      {"inactive", dsInactive, 1, false, false, clBtnFace, false, clWindow, clInfoBk, false},
      // Any other state only locks the reclassification.
      {"set key", dsSetKey, 1, false, true, clYellow, true, clYellow, clYellow, false},
  };
  GoTo(1);
  Q().Edit();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Field("bas_liqu").SetAsFloat(c.Base);
    Preset();
    dtm_->FState = c.State;
    form_->ValidacionesPantalla();

    EXPECT_EQ(form_->DBChkIndIrec->Enabled(), c.Reclass);
    EXPECT_EQ(form_->DBEdtNumIrec->Enabled(), c.Reclass);
    EXPECT_EQ(form_->ZPFNumIrec->Enabled(), c.Reclass);
    EXPECT_EQ(form_->DBEbas_liqu->Enabled(), c.BaseValue);
    EXPECT_EQ(form_->DBEval_inca->Enabled(), c.BaseValue);
    EXPECT_EQ(form_->SpBCalculaBase->Enabled(), c.BaseValue);
    EXPECT_EQ(form_->SpB6->Enabled(), c.BaseValue);
    EXPECT_EQ(form_->DBEbas_liqu->Color(), c.BaseColor);
    EXPECT_EQ(form_->DBEval_inca->Color(), c.BaseColor);
    EXPECT_EQ(form_->DBECodEmpl->Enabled(), c.Identity);
    EXPECT_EQ(form_->DBEdit14->Enabled(), c.Identity);
    EXPECT_EQ(Column("cod_empl").ReadOnly(), !c.Identity);
    EXPECT_EQ(Column("nro_cont").ReadOnly(), !c.Identity);
    EXPECT_EQ(form_->DBECodEmpl->Color(), c.CodEmpl);
    EXPECT_EQ(Column("cod_empl").Color(), c.IdColumn);
    for (const char* f : {"bas_liqu", "val_inca"}) {
      SCOPED_TRACE(f);
      EXPECT_EQ(Column(f).ReadOnly(), !c.Columns);
      EXPECT_EQ(Column(f).Color(), c.Columns ? clInfoBk : clYellow);
    }
    EXPECT_EQ(Column("bas_liqu").ShowsEllipsis(), c.Columns);
    EXPECT_FALSE(Column("val_inca").ShowsEllipsis());
  }
  Q().Cancel();
}

TEST_P(ScreenStateTest, DatasetStatesReachTheDataModuleAndTheScreen) {
  // The open list: browse, everything locked.
  EXPECT_EQ(dtm_->FState, dsBrowse);
  EXPECT_FALSE(form_->DBECodEmpl->Enabled());
  EXPECT_FALSE(form_->DBEbas_liqu->Enabled());

  // A new record unlocks identity, base and value; the new-record defaults then leave the
  // reclassification number to its check box.
  Q().Append();
  EXPECT_EQ(dtm_->FState, dsInsert);
  EXPECT_TRUE(form_->DBECodEmpl->Enabled());
  EXPECT_EQ(form_->DBECodEmpl->Color(), clWindow);
  EXPECT_TRUE(form_->DBChkIndIrec->Enabled());
  EXPECT_FALSE(form_->DBEdtNumIrec->Enabled());
  EXPECT_TRUE(form_->DBEbas_liqu->Enabled());
  EXPECT_FALSE(Column("cod_empl").ReadOnly());

  // Cancelling goes back to the locked list.
  Q().Cancel();
  EXPECT_EQ(dtm_->FState, dsBrowse);
  EXPECT_FALSE(form_->DBECodEmpl->Enabled());
  EXPECT_EQ(form_->DBECodEmpl->Color(), clWindow);
  EXPECT_EQ(Column("cod_empl").Color(), clInfoBk);
  EXPECT_TRUE(Column("cod_empl").ReadOnly());
  EXPECT_FALSE(form_->DBChkIndIrec->Enabled());
  EXPECT_FALSE(form_->DBEbas_liqu->Enabled());
  EXPECT_EQ(form_->DBEbas_liqu->Color(), clBtnFace);

  // Editing a stored record with a base keeps identity, base and value locked.
  GoTo(1);
  ASSERT_GT(Field("bas_liqu").AsFloat(), 0);
  Q().Edit();
  EXPECT_EQ(dtm_->FState, dsEdit);
  EXPECT_EQ(form_->DBECodEmpl->Color(), clSilver);
  EXPECT_FALSE(form_->DBEval_inca->Enabled());
  Q().Cancel();

  Q().Close();
  EXPECT_EQ(dtm_->FState, dsInactive);
}

TEST_P(ScreenStateTest, RetriedInsertAfterAReconcileErrorShowsTheInsertScreen) {
  Q().Append();
  Field("cod_empl").SetAsFloat(1001);
  Field("cod_conc").SetAsInteger(101);
  Field("num_reso").SetAsString("T-0002");
  Field("fec_desd").SetAsDateTime(EncodeDate(2026, 1, 5));
  Field("fec_hast").SetAsDateTime(EncodeDate(2026, 1, 7));
  Field("num_dias").SetAsFloat(3);
  // The day count clears base and value: they are keyed after it.
  Field("bas_liqu").SetAsFloat(350000);
  Field("val_inca").SetAsFloat(233333);
  // The key of a stored incapacity: the server refuses the insert.
  Field("rmt_inca").SetAsInteger(1);
  ui_.AnswerQuestion(mrNo, "recobro");
  EXPECT_THROW(Q().Post(), Exception);
  // The dataset edits, the rules and the screen treat the retry as the insert it still is,
  // though the record has a base.
  EXPECT_EQ(Q().State(), dsEdit);
  EXPECT_EQ(dtm_->FState, dsInsert);
  EXPECT_TRUE(form_->DBECodEmpl->Enabled());
  EXPECT_FALSE(Column("cod_empl").ReadOnly());
  EXPECT_TRUE(form_->DBChkIndIrec->Enabled());
  EXPECT_TRUE(form_->DBEbas_liqu->Enabled());
  EXPECT_TRUE(form_->SpB6->Enabled());
  EXPECT_FALSE(Column("bas_liqu").ReadOnly());
  Q().Cancel();
}

TEST_P(ScreenStateTest, PropagateEnableOverAGroup) {
  TGroupBox& box = *form_->gbxReclasifica;
  // Windowed children take the colour as parents; the picker (a speed button) has none.
  form_->PropagateEnable(box, false, clWindow, clBtnFace);
  EXPECT_FALSE(box.Enabled());
  EXPECT_FALSE(form_->DBChkIndIrec->Enabled());
  EXPECT_FALSE(form_->DBEdtNumIrec->Enabled());
  EXPECT_FALSE(form_->ZPFNumIrec->Enabled());
  EXPECT_EQ(box.Color(), clBtnFace);
  EXPECT_EQ(form_->DBEdtNumIrec->Color(), clBtnFace);

  form_->PropagateEnable(box, true, clWindow, clBtnFace);
  EXPECT_TRUE(form_->DBEdtNumIrec->Enabled());
  EXPECT_TRUE(form_->ZPFNumIrec->Enabled());
  EXPECT_EQ(box.Color(), clWindow);
  EXPECT_EQ(form_->DBEdtNumIrec->Color(), clWindow);

  // -1 leaves every colour alone.
  form_->PropagateEnable(box, false, clWindow, clLeaveAsIs);
  EXPECT_FALSE(box.Enabled());
  EXPECT_FALSE(form_->DBEdtNumIrec->Enabled());
  EXPECT_FALSE(form_->ZPFNumIrec->Enabled());
  EXPECT_EQ(box.Color(), clWindow);
  EXPECT_EQ(form_->DBEdtNumIrec->Color(), clWindow);

  // Nested containers, depth first.
  form_->PropagateEnable(*form_->PcObservaciones, false, clLeaveAsIs, clLeaveAsIs);
  EXPECT_FALSE(form_->TsObsErva->Enabled());
  EXPECT_FALSE(form_->DBEobs_erva->Enabled());
  EXPECT_FALSE(form_->DBCmbConTing->Enabled());
}

INSTANTIATE_TEST_SUITE_P(Drivers, ScreenStateTest, ::testing::Values("sqlite", "postgres"));

}  // namespace
}  // namespace zn
