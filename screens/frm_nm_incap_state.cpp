// TfrmNmIncap's screen state: the incapacity dataset's state mirrored into the data module and
// the controls that follow it, and the routine that enables or disables a group of controls.
#include "platform/data/data_source.h"
#include "platform/host/gn_libre.h"
#include "records/dtm_nm_incap.h"
#include "screens/frm_nm_incap.h"
#include "screens/frm_nm_incap_widgets.h"

namespace zn {

namespace {

void SetEnabledColor(TControl& control, bool enabled, TColor color) {
  control.SetEnabled(enabled);
  control.SetColor(color);
}

}  // namespace

void TfrmNmIncap::dtsFrmStateChange(TDataSource& Sender) {
  Dtm().FState = Sender.State();
  ValidacionesPantalla();
}

TColumn* TfrmNmIncap::StateColumn(const char* fieldName) const {
  const int index = Libre().NumeroColumna(*DBGFrm, fieldName);
  return index < 0 ? nullptr : DBGFrm->Columns().Items(index);
}

void TfrmNmIncap::ValidacionesPantalla() {
  TDtmNmIncap& dtm = Dtm();

  // 1. A new record takes an identity, a reclassification, a base and a value.
  if (dtm.FState == dsInsert) {
    DBGfrmColumnsHab();
    Habilitar();
    DBChkIndIrec->SetEnabled(true);
    DBEdtNumIrec->SetEnabled(true);
    ZPFNumIrec->SetEnabled(true);
    SetEnabledColor(*DBEbas_liqu, true, clWindow);
    SpBCalculaBase->SetEnabled(true);
    SpB6->SetEnabled(true);
    SetEnabledColor(*DBEval_inca, true, clWindow);
    if (TColumn* base = StateColumn("bas_liqu")) {
      base->SetColor(clInfoBk);
      base->SetReadOnly(false);
      base->SetButtonStyle(TColumnButtonStyle::cbsEllipsis);
    }
    if (TColumn* value = StateColumn("val_inca")) {
      value->SetColor(clInfoBk);
      value->SetReadOnly(false);
    }
  } else {
    DBChkIndIrec->SetEnabled(false);
    DBEdtNumIrec->SetEnabled(false);
    ZPFNumIrec->SetEnabled(false);
  }

  // 2. An existing record keeps its identity and, once it has a base, its base and value.
  if (dtm.FState == dsEdit) {
    DBGfrmColumnsDes();
    Deshabilitar();
    if (dtm.QryNmIncap->FieldByName("bas_liqu").AsFloat() > 0) {
      SetEnabledColor(*DBEbas_liqu, false, clBtnFace);
      SpBCalculaBase->SetEnabled(false);
      SpB6->SetEnabled(false);
      SetEnabledColor(*DBEval_inca, false, clBtnFace);
    }
  }

  // 3. The list offers none of them.
  if (dtm.FState == dsInactive || dtm.FState == dsBrowse) {
    DBGfrmColumnsHab();
    Deshabilitar();
    SetEnabledColor(*DBEbas_liqu, false, clBtnFace);
    SpBCalculaBase->SetEnabled(false);
    SpB6->SetEnabled(false);
    SetEnabledColor(*DBEval_inca, false, clBtnFace);
  }
}

void TfrmNmIncap::PropagateEnable(TWinControl& ParentControl, bool Value, TColor aClEnabled,
                                  TColor aClDisabled) {
  // By published property name, so that any kind of control qualifies; a kind without Enabled
  // or Color is skipped.
  for (int i = 0; i < ParentControl.ControlCount(); ++i) {
    TControl* child = ParentControl.Controls(i);
    if (auto* windowed = dynamic_cast<TWinControl*>(child))
      PropagateEnable(*windowed, Value, aClEnabled, aClDisabled);
    else if (child->HasProperty("Enabled"))
      child->SetProperty("Enabled", Variant(Value));
  }
  if (ParentControl.HasProperty("Enabled")) ParentControl.SetProperty("Enabled", Variant(Value));
  const TColor color = Value ? aClEnabled : aClDisabled;
  if (color != clLeaveAsIs && ParentControl.HasProperty("Color"))
    ParentControl.SetProperty("Color", Variant(int32_t(color)));
}

}  // namespace zn
