// Protected fields: the rows of GN_PRONC for the company, the user and the program show a field
// of the incapacity record read-only ("V"), hide it ("N") or leave it editable ("M") in every
// control of the main form that shows it.
#include <functional>
#include <string>
#include <vector>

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

using TJournal = std::vector<std::function<void()>>;

// What a protection changes is journaled first, so that the next company's change can put the
// screen back before it applies its own rows.
void Remember(TJournal& journal, TControl& control) {
  journal.push_back([&control, visible = control.Visible(), enabled = control.Enabled(),
                     color = control.Color()] {
    control.SetVisible(visible);
    control.SetEnabled(enabled);
    control.SetColor(color);
  });
}

void Remember(TJournal& journal, TColumn& column) {
  journal.push_back([&column, visible = column.Visible(), readOnly = column.ReadOnly(),
                     button = column.ButtonStyle(), color = column.Color()] {
    column.SetVisible(visible);
    column.SetReadOnly(readOnly);
    column.SetButtonStyle(button);
    column.SetColor(color);
  });
}

void Remember(TJournal& journal, TField& field) {
  journal.push_back([&field, visible = field.Visible()] { field.SetVisible(visible); });
}

// The action on a control: "V" shown read-only, "N" hidden, "M" shown editable; edits, combo
// boxes and labels take the read-only or editable colour, check boxes and radio groups keep
// theirs (clLeaveAsIs).
void ApplyToControl(TJournal& journal, TControl& control, const std::string& action,
                    TColor readOnly = clBtnFace, TColor editable = clWhite) {
  if (action == "N") {
    Remember(journal, control);
    control.SetVisible(false);
  } else if (action == "V" || action == "M") {
    Remember(journal, control);
    control.SetVisible(true);
    control.SetEnabled(action == "M");
    control.SetColor(action == "M" ? editable : readOnly);
  }
}

void ApplyToBox(TJournal& journal, TControl& control, const std::string& action) {
  ApplyToControl(journal, control, action, clLeaveAsIs, clLeaveAsIs);
}

void ApplyToColumn(TJournal& journal, TColumn& column, const std::string& action) {
  if (action != "V" && action != "N" && action != "M") return;
  Remember(journal, column);
  if (action == "V") {
    column.SetVisible(true);
    column.SetReadOnly(true);
    column.SetButtonStyle(TColumnButtonStyle::cbsNone);
    column.SetColor(clBtnFace);
  } else if (action == "N") {
    column.SetVisible(false);
  } else {
    column.SetVisible(true);
    column.SetReadOnly(false);
    column.SetColor(clWhite);
  }
}

class TProtection {
 public:
  TProtection(TDtmNmIncap& dtm, TComponent& form, TJournal& journal)
      : dtm_(dtm), form_(form), journal_(journal) {}

  void Apply(const std::string& field, const std::string& action) {
    for (int i = 0; i < form_.ComponentCount(); ++i) {
      TComponent* c = form_.Components(i);
      // The first kind the component belongs to decides (a look-up combo is a combo box).
      if (auto* edit = dynamic_cast<TDBEdit*>(c)) {
        if (SameField(edit->DataField(), field)) ApplyToControl(journal_, *edit, action);
      } else if (auto* radio = dynamic_cast<TDBRadioGroup*>(c)) {
        if (SameField(radio->DataField(), field)) ApplyToBox(journal_, *radio, action);
      } else if (auto* check = dynamic_cast<TDBCheckBox*>(c)) {
        if (SameField(check->DataField(), field)) ApplyToBox(journal_, *check, action);
      } else if (auto* combo = dynamic_cast<TDBComboBox*>(c)) {
        if (SameField(combo->DataField(), field)) ApplyToControl(journal_, *combo, action);
      } else if (auto* grid = dynamic_cast<TDBGrid*>(c)) {
        for (int k = 0; k < grid->Columns().Count(); ++k) {
          TColumn& column = *grid->Columns().Items(k);
          if (SameField(column.FieldName(), field)) ApplyToColumn(journal_, column, action);
        }
      } else if (auto* date = dynamic_cast<TZsFecha*>(c)) {
        if (SameField(date->DataField(), field)) {
          Remember(journal_, *date);
          date->SetEnabled(action == "M");
        }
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
      ApplyToBox(journal_, picker, action);
      if (action == "N")
        if (TField* f = dtm_.QryNmIncap->FindField(entry)) {
          Remember(journal_, *f);
          f->SetVisible(false);
        }
    }
  }

  void ApplyToEditsOf(const std::string& field, const std::string& action, bool withLabels) {
    for (int i = 0; i < form_.ComponentCount(); ++i) {
      auto* edit = dynamic_cast<TDBEdit*>(form_.Components(i));
      if (!edit || !SameField(edit->DataField(), field)) continue;
      ApplyToControl(journal_, *edit, action);
      if (!withLabels) continue;
      for (int k = 0; k < form_.ComponentCount(); ++k) {
        auto* label = dynamic_cast<TLabel*>(form_.Components(k));
        if (label && label->FocusControl == edit) ApplyToControl(journal_, *label, action);
      }
    }
  }

  TDtmNmIncap& dtm_;
  TComponent& form_;
  TJournal& journal_;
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
      if (form->DBQbe1 && form->DBQbe1->ExcluirCampos.IndexOf(field) < 0) {
        form->DBQbe1->ExcluirCampos.Add(field);
        protected_undo_.push_back([qbe = form->DBQbe1, field] {
          const int at = qbe->ExcluirCampos.IndexOf(field);
          if (at >= 0) qbe->ExcluirCampos.Delete(at);
        });
      }
      for (TField* f : {list->FindField(field), QryNmIncap->FindField(field)}) {
        if (!f) continue;
        Remember(protected_undo_, *f);
        f->SetVisible(false);
      }
    }
    // The base form has no menu of fields, so there is no item to take out.
    TProtection(*this, *form, protected_undo_).Apply(field, action);
  }
}

void TDtmNmIncap::DeshacerCamposProtegidos() {
  // Latest first, so that each property gets back the value it had before the first protection.
  while (!protected_undo_.empty()) {
    std::function<void()> undo = std::move(protected_undo_.back());
    protected_undo_.pop_back();
    undo();
  }
}

}  // namespace zn
