// Protected fields: the rows of GN_PRONC for the company, the user and the program show a field
// of the incapacity record read-only ("V"), hide it ("N") or leave it editable ("M") in every
// control of the main form that shows it.
#include <string>

#include "platform/data/data_source.h"
#include "platform/host/pickers.h"
#include "platform/host/zs_db_qbe.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/std_controls.h"
#include "records/dtm_nm_incap.h"
#include "rtl/sys_utils.h"

namespace zn {

namespace {

bool SameField(std::string_view name, const std::string& upperField) {
  return UpperCase(Trim(name)) == upperField;
}

// The action on a control: "V" shown read-only, "N" hidden, "M" shown editable; edits, combo
// boxes and labels take the read-only or editable colour, check boxes and radio groups keep
// theirs (clLeaveAsIs).
void ApplyToControl(TControl& control, const std::string& action, TColor readOnly = clBtnFace,
                    TColor editable = clWhite) {
  if (action == "N") {
    control.SetVisible(false);
  } else if (action == "V" || action == "M") {
    control.SetVisible(true);
    control.SetEnabled(action == "M");
    control.SetColor(action == "M" ? editable : readOnly);
  }
}

void ApplyToBox(TControl& control, const std::string& action) {
  ApplyToControl(control, action, clLeaveAsIs, clLeaveAsIs);
}

void ApplyToColumn(TColumn& column, const std::string& action) {
  if (action == "V") {
    column.SetVisible(true);
    column.SetReadOnly(true);
    column.SetButtonStyle(TColumnButtonStyle::cbsNone);
    column.SetColor(clBtnFace);
  } else if (action == "N") {
    column.SetVisible(false);
  } else if (action == "M") {
    column.SetVisible(true);
    column.SetReadOnly(false);
    column.SetColor(clWhite);
  }
}

class TProtection {
 public:
  TProtection(TDtmNmIncap& dtm, TComponent& form) : dtm_(dtm), form_(form) {}

  void Apply(const std::string& field, const std::string& action) {
    for (int i = 0; i < form_.ComponentCount(); ++i) {
      TComponent* c = form_.Components(i);
      // The first kind the component belongs to decides (a look-up combo is a combo box).
      if (auto* edit = dynamic_cast<TDBEdit*>(c)) {
        if (SameField(edit->DataField(), field)) ApplyToControl(*edit, action);
      } else if (auto* radio = dynamic_cast<TDBRadioGroup*>(c)) {
        if (SameField(radio->DataField(), field)) ApplyToBox(*radio, action);
      } else if (auto* check = dynamic_cast<TDBCheckBox*>(c)) {
        if (SameField(check->DataField(), field)) ApplyToBox(*check, action);
      } else if (auto* combo = dynamic_cast<TDBComboBox*>(c)) {
        if (SameField(combo->DataField(), field)) ApplyToControl(*combo, action);
      } else if (auto* grid = dynamic_cast<TDBGrid*>(c)) {
        for (int k = 0; k < grid->Columns().Count(); ++k) {
          TColumn& column = *grid->Columns().Items(k);
          if (SameField(column.FieldName(), field)) ApplyToColumn(column, action);
        }
      } else if (auto* date = dynamic_cast<TZsFecha*>(c)) {
        if (SameField(date->DataField(), field)) date->SetEnabled(action == "M");
      } else if (auto* picker = dynamic_cast<TZPField*>(c)) {
        ApplyToPicker(*picker, field, action);
      }
    }
  }

 private:
  // The picker and the edits of its destination fields from the protected one on (the fields a
  // pick writes together with it); the labels only of the protected field's own edits.
  void ApplyToPicker(TZPField& picker, const std::string& field, const std::string& action) {
    bool started = false;
    for (int i = 0; i < picker.Destino.Count(); ++i) {
      const std::string entry = UpperCase(Trim(picker.Destino[i]));
      const bool first = !started && entry == field;
      if (!started && !first) continue;
      started = true;
      ApplyToEditsOf(entry, action, first);
      ApplyToBox(picker, action);
      if (action == "N")
        if (TField* f = dtm_.QryNmIncap->FindField(entry)) f->SetVisible(false);
    }
  }

  void ApplyToEditsOf(const std::string& field, const std::string& action, bool withLabels) {
    for (int i = 0; i < form_.ComponentCount(); ++i) {
      auto* edit = dynamic_cast<TDBEdit*>(form_.Components(i));
      if (!edit || !SameField(edit->DataField(), field)) continue;
      ApplyToControl(*edit, action);
      if (!withLabels) continue;
      for (int k = 0; k < form_.ComponentCount(); ++k) {
        auto* label = dynamic_cast<TLabel*>(form_.Components(k));
        if (label && label->FocusControl == edit) ApplyToControl(*label, action);
      }
    }
  }

  TDtmNmIncap& dtm_;
  TComponent& form_;
};

}  // namespace

void TDtmNmIncap::ValidarCampos() {
  TfrmFormaMaestro* form = HasMainForm() ? MainForm().Form : nullptr;
  for (; !QryGnPronc->Eof(); QryGnPronc->Next()) {
    const std::string field = UpperCase(Trim(QryGnPronc->FieldByName("COD_CAMP").AsString()));
    const std::string action = Trim(QryGnPronc->FieldByName("TIP_ACTI").AsString());
    if (field.empty() || !form) continue;
    // Whatever the action: out of the query by example and not shown as a dataset field.
    TDataSet* list = form->dtsFrm ? form->dtsFrm->DataSet() : nullptr;
    if (list && list->FindField(field)) {
      if (form->DBQbe1 && form->DBQbe1->ExcluirCampos.IndexOf(field) < 0)
        form->DBQbe1->ExcluirCampos.Add(field);
      list->FindField(field)->SetVisible(false);
      if (TField* f = QryNmIncap->FindField(field)) f->SetVisible(false);
    }
    // The base form has no menu of fields, so there is no item to take out.
    TProtection(*this, *form).Apply(field, action);
  }
}

}  // namespace zn
