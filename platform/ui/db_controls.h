// Data-aware controls: an edit, a check box, a radio group and a combo box bound to one field of
// the dataset behind a TDataSource.
//
// A bound control shows its field's value and follows the data source: it reloads when the
// current record changes, when its own field is written, and when the dataset closes (it then
// shows nothing). What the user types or picks first puts the dataset in edit state (through the
// data source, when its AutoEdit allows; a control whose field or dataset cannot be modified
// refuses the input), then marks the control modified. The value reaches the field:
//   - when the control loses the focus (as a desktop edit does: the field's validation error
//     propagates to whoever moved the focus, the control keeps the focus and its text, and stays
//     modified, so the next exit tries again; when the field's rules change the field while
//     refusing the value, the edit shows the field's text instead and holds no input);
//   - before the dataset posts (its data sources ask every control for pending input).
// The write goes through the field's text (TField::SetText), so the whole write sequence of
// field.h runs: OnValidate, store, OnChange, calculated fields, data sources.
//
// ReadOnly() is true when the control's own flag is set, when the field is read-only or when the
// dataset cannot be modified.
#pragma once

#include <functional>
#include <string>

#include "platform/data/data_source.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/ui/std_controls.h"

namespace zn {

// The link of one control to one field, by name (the field is looked up whenever it is needed,
// so a dataset that re-creates its fields on every open is followed).
class TFieldDataLink : public TDataLink {
 public:
  TFieldDataLink() = default;

  const std::string& FieldName() const { return field_name_; }
  void SetFieldName(std::string_view name);
  // The bound field, nullptr without data source, dataset, open dataset or such a field.
  TField* Field() const;

  // The control's own read-only flag.
  bool ReadOnly = false;
  // True when a write to the field could be accepted once the dataset edits.
  bool CanModify() const;
  // True while the dataset is in edit or insert state.
  bool Editing() const;
  // Puts a browsing dataset into edit state (data source AutoEdit); true when the dataset now
  // edits and the field can be written. Errors of the dataset's Edit (its BeforeEdit rules)
  // propagate.
  bool Edit();
  // The control holds input not yet written to the field.
  bool IsModified() const { return modified_; }
  void Modified() { modified_ = true; }
  // Drops pending input and reloads the control from the field.
  void Reset();
  // Writes pending input (OnUpdateData) and clears the modified mark; when the write raises, the
  // mark stays and the error propagates.
  void UpdateRecord();

  // Reload the control from the field.
  std::function<void()> OnDataChange;
  // Write the control's value into the field (called only with a field and pending input).
  std::function<void()> OnUpdateData;
  // The dataset's state changed (editing, open or closed).
  std::function<void()> OnStateChange;

 protected:
  void StateChanged() override;
  void DataChanged(TField* field) override;
  void UpdateData() override;

 private:
  std::string field_name_;
  bool modified_ = false;
};

// Shared plumbing of the bound controls: the data source, the field name and the link.
class TDBControlLink {
 public:
  // Binding; each reloads the control from the field.
  void SetDataSource(TDataSource* ds);
  void SetDataField(std::string_view name);
  TDataSource* DataSource() const { return link_.DataSource(); }
  const std::string& DataField() const { return link_.FieldName(); }
  TField* Field() const { return link_.Field(); }
  TFieldDataLink& DataLink() { return link_; }
  const TFieldDataLink& DataLink() const { return link_; }

 protected:
  // `load` shows the field's value in `control`, `write` stores the control's value in the
  // field. The control reloads on record and field changes and when the dataset closes, and
  // tells its observer "ReadOnly" on every state change.
  void InitLink(TControl* control, std::function<void()> load, std::function<void()> write);

  TFieldDataLink link_;

 private:
  std::function<void()> load_;
};

class TDBEdit : public TCustomEdit, public TDBControlLink {
 public:
  TDBEdit();
  const char* ClassName() const override { return "TDBEdit"; }

  // See the file comment.
  bool ReadOnly() const override;

  // Refused when the field cannot be modified; otherwise puts the dataset in edit state and
  // sets the text (OnChange runs).
  bool UserEdit(std::string_view text) override;
  // The user pressed Escape: the text goes back to the field's.
  void Reset() { link_.Reset(); }
  // Escape as the desktop's edit takes it: the first undoes the text typed and not yet written
  // (Reset); with nothing to undo, it cancels the record being inserted or edited. False when
  // neither applies (the form's Cancel button may take it).
  bool ControlKey(char key) override;

  void DoEnter() override;
  // Writes pending text first; a refused value raises and keeps the focus.
  void DoExit() override;

 private:
  void LoadFromField();
  void WriteToField();
  bool focused_ = false;
  bool writing_ = false;            // the edit's own write to the field is running
  bool reloaded_in_write_ = false;  // the field changed during that write
};

class TDBCheckBox : public TCheckBox, public TDBControlLink {
 public:
  TDBCheckBox();
  const char* ClassName() const override { return "TDBCheckBox"; }

  bool ReadOnly() const;
  void SetReadOnly(bool value) { link_.ReadOnly = value; }

  // The field texts for checked and unchecked (";" separates alternatives: the first is written,
  // any matches, ignoring case). A field holding neither, or null, shows grayed.
  std::string ValueChecked = "S";
  std::string ValueUnchecked = "N";

  // The user's click: puts the dataset in edit state, then toggles (OnClick runs) and marks the
  // box modified. Refused (nothing happens) when the field cannot be modified.
  void Toggle() override;
  void DoExit() override;

  // The state the field's value gives.
  TCheckBoxState FieldState() const;

 private:
  void LoadFromField();
  void WriteToField();
};

class TDBRadioGroup : public TRadioGroup, public TDBControlLink {
 public:
  TDBRadioGroup();
  const char* ClassName() const override { return "TDBRadioGroup"; }

  bool ReadOnly() const;
  void SetReadOnly(bool value) { link_.ReadOnly = value; }

  // The field text of each item, parallel to Items; an item without a value stands for its own
  // text. Comparison is exact.
  TStringList& Values() { return values_; }
  const TStringList& Values() const { return values_; }
  // The value of the chosen item ("" when none).
  const std::string& Value() const { return value_; }
  // Chooses the item whose value is `value` (none when no item has it) and runs OnChange when
  // the value changed; OnClick does not run.
  void SetValue(std::string_view value);
  TNotifyEvent OnChange;

  // The user's choice: edit state first, then the item (OnClick, OnChange), marked modified.
  bool UserSelect(int index) override;
  void Click() override;
  void DoExit() override;

 private:
  std::string ButtonValue(int index) const;
  void LoadFromField();
  TStringList values_;
  std::string value_;
  bool in_set_value_ = false;
};

// A combo box whose text is the field's text. Kinds that store a code in place of the text
// (code combos) override ValueToStore and ShowValue.
class TDBComboBox : public TComboBox, public TDBControlLink {
 public:
  TDBComboBox();
  const char* ClassName() const override { return "TDBComboBox"; }

  bool ReadOnly() const override;

  // Edit state first, then as TComboBox::UserSelect, marked modified.
  bool UserSelect(int index) override;
  void DoExit() override;

 protected:
  // The text written to the field: the combo's text.
  virtual std::string ValueToStore() const { return Text(); }
  // Shows the field's text (selecting the item that carries it).
  virtual void ShowValue(const std::string& fieldText) { SetText(fieldText); }

 private:
  void LoadFromField();
};

// A combo box whose items come from another dataset: it shows the ListField of the ListSource
// row whose KeyField equals the bound field's text, and a choice writes that row's KeyField.
// The items are read from the list dataset by RefreshList (and on first need); a field value
// that no row carries shows no item.
class TDBLookupComboBox : public TDBComboBox {
 public:
  TDBLookupComboBox();
  const char* ClassName() const override { return "TDBLookupComboBox"; }

  TDataSource* ListSource = nullptr;
  std::string KeyField;
  std::string ListField;
  // Re-reads the items: the ListField text of every visible row of the list dataset, in order;
  // the list dataset's position is kept.
  void RefreshList();
  // The key of the chosen item ("" when none).
  std::string KeyValue() const;

 protected:
  std::string ValueToStore() const override { return KeyValue(); }
  void ShowValue(const std::string& fieldText) override;

 private:
  std::vector<std::string> keys_;
  bool loaded_ = false;
};

}  // namespace zn
