/*
 * Ties edits, check boxes, radio groups and combo boxes to one field of a dataset. Data comes in
 * when the link reports a change and runs the control's load callback. User input goes the other
 * way: the control asks the link to enter edit state, shows the new value and marks the link
 * modified. The field itself is written later, when the control loses the focus or UpdateData is
 * called, and only if that mark is set. A field that refuses the value raises through DoExit
 * before the base class runs its own exit.
 */
#include "platform/ui/db_controls.h"

#include <algorithm>

#include "rtl/string_list.h"
#include "rtl/sys_utils.h"

namespace zn {

// ---- TFieldDataLink -----------------------------------------------------------------------

void TFieldDataLink::SetFieldName(std::string_view name) {
  field_name_ = std::string(name);
  modified_ = false;
}

// The field is looked up by name on each call, so no field pointer is kept here that could outlive
// a closed dataset.
TField* TFieldDataLink::Field() const {
  if (field_name_.empty() || !Active()) return nullptr;
  return DataSet()->FindField(field_name_);
}

bool TFieldDataLink::CanModify() const {
  TField* f = Field();
  // Calculated and look-up fields are filled by the dataset, never typed into.
  return !ReadOnly && f && f->FieldKind() == fkData && !f->ReadOnly() && DataSet()->CanModify();
}

bool TFieldDataLink::Editing() const {
  if (!DataSource()) return false;
  TDataSetState s = DataSource()->State();
  return s == dsEdit || s == dsInsert;
}

bool TFieldDataLink::Edit() {
  if (!CanModify()) return false;
  // Only a browsing dataset is switched. One already in dsEdit or dsInsert is left as it is, and
  // any other state makes the result false.
  if (DataSource()->State() == dsBrowse) DataSource()->Edit();
  return Editing();
}

void TFieldDataLink::Reset() {
  modified_ = false;
  if (OnDataChange) OnDataChange();
}

void TFieldDataLink::UpdateRecord() {
  if (!modified_) return;
  if (Field() && OnUpdateData) OnUpdateData();  // a refusal raises and leaves the mark set
  modified_ = false;
}

void TFieldDataLink::StateChanged() {
  if (OnStateChange) OnStateChange();
}

void TFieldDataLink::DataChanged(TField* field) {
  // A null field concerns the whole record and passes; a change to some other field must not wipe
  // what the user has typed here.
  if (field && field != Field()) return;
  modified_ = false;
  if (OnDataChange) OnDataChange();
}

void TFieldDataLink::UpdateData() {
  UpdateRecord();
}

namespace {
// "S;Si" matches "s" and "SI"; the first alternative is the one written.
bool ValueMatch(std::string_view list, std::string_view text) {
  size_t start = 0;
  // The `<=` also tests the empty alternative of an empty list or after a trailing ';'. For
  // "S;Si", start takes 0 and 2, comparing "S" and "Si", then becomes 5 and ends the loop.
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string_view::npos) end = list.size();
    if (SameText(list.substr(start, end - start), text)) return true;
    start = end + 1;
  }
  return false;
}

std::string FirstValue(std::string_view list) {
  // Without a ';', find gives npos and substr takes the whole list: "S;Si" gives "S", and "N"
  // gives "N".
  return std::string(list.substr(0, list.find(';')));
}
}  // namespace

// ---- TDBControlLink ----------------------------------------------------------------------

void TDBControlLink::InitLink(TControl* control, std::function<void()> load,
                              std::function<void()> write) {
  // Copied before the move below, because the setters call load_ directly while the link keeps its
  // own callback.
  load_ = load;
  link_.OnDataChange = std::move(load);
  link_.OnUpdateData = std::move(write);
  link_.OnStateChange = [this, control] {
    // An inactive link has no field, so loading here empties the control. ReadOnly is announced on
    // every state change because its result depends on the link.
    if (!link_.Active()) load_();
    control->Changed("ReadOnly");
  };
}

void TDBControlLink::SetDataSource(TDataSource* ds) {
  link_.SetDataSource(ds);
  load_();
}

void TDBControlLink::SetDataField(std::string_view name) {
  link_.SetFieldName(name);
  load_();
}

// ---- TDBEdit ------------------------------------------------------------------------------

TDBEdit::TDBEdit() {
  InitLink(
      this, [this] { LoadFromField(); }, [this] { WriteToField(); });
}

bool TDBEdit::ReadOnly() const {
  return TCustomEdit::ReadOnly() || !link_.CanModify();
}

void TDBEdit::LoadFromField() {
  // During the edit's own write the field still reads the value under validation; the edit
  // shows the field's text again once the write is over.
  if (writing_) reloaded_in_write_ = true;
  TField* f = link_.Field();
  // The editing text while the user is in the edit, the display text otherwise.
  std::string text = !f ? std::string() : focused_ ? f->Text() : f->DisplayText();
  Modified = false;
  SetText(text);
}

void TDBEdit::WriteToField() {
  writing_ = true;
  // Cleared for each write, so that the catch block reacts only to a reload caused by this one.
  reloaded_in_write_ = false;
  try {
    // Field() is not null here, since UpdateRecord checks it before running this callback.
    link_.Field()->SetText(Text());
  } catch (...) {
    writing_ = false;
    // The field's rules changed the field while refusing the value: the edit follows the field
    // and holds no input (its data link already dropped the modified mark).
    if (reloaded_in_write_) LoadFromField();
    throw;
  }
  writing_ = false;
}

bool TDBEdit::UserEdit(std::string_view text) {
  if (!Showing() || !EnabledInChain() || TCustomEdit::ReadOnly()) return false;
  // Must come before the mark and the new text: a data change raised while entering edit state
  // would clear the one and overwrite the other.
  if (!link_.Edit()) return false;
  std::string value = Normalized(text);
  link_.Modified();
  Modified = true;
  SetText(value);
  return true;
}

// Escape works in two steps: the first drops the typed text and its mark, the next cancels the
// dataset's edit. With neither pending the key is left to the form.
bool TDBEdit::ControlKey(char key) {
  if (key != 27) return false;
  if (link_.IsModified()) {
    Reset();
    return true;
  }
  if (!link_.Editing() || !link_.DataSource()->DataSet()) return false;
  link_.DataSource()->DataSet()->Cancel();
  return true;
}

void TDBEdit::DoEnter() {
  // Set before loading so that the field's editing text is chosen, not its display text. Input
  // still pending is kept.
  focused_ = true;
  if (!link_.IsModified()) LoadFromField();
  TCustomEdit::DoEnter();
}

void TDBEdit::DoExit() {
  link_.UpdateRecord();  // a refused value raises here: the focus stays, the text too
  focused_ = false;
  LoadFromField();
  TCustomEdit::DoExit();
}

// ---- TDBCheckBox --------------------------------------------------------------------------

TDBCheckBox::TDBCheckBox() {
  InitLink(
      this, [this] { LoadFromField(); }, [this] { WriteToField(); });
}

bool TDBCheckBox::ReadOnly() const {
  return !link_.CanModify();
}

// A null field, or text found in neither list, shows as grayed. ValueChecked is tried first, so it
// wins when both lists hold the text.
TCheckBoxState TDBCheckBox::FieldState() const {
  TField* f = link_.Field();
  if (!f) return TCheckBoxState::cbUnchecked;
  if (f->IsNull()) return TCheckBoxState::cbGrayed;
  if (f->DataType() == TFieldType::ftBoolean)
    return f->AsBoolean() ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked;
  std::string text = f->Text();
  if (ValueMatch(ValueChecked, text)) return TCheckBoxState::cbChecked;
  if (ValueMatch(ValueUnchecked, text)) return TCheckBoxState::cbUnchecked;
  return TCheckBoxState::cbGrayed;
}

void TDBCheckBox::LoadFromField() {
  // Runs OnClick when the state changes, as the desktop box does on every record move.
  SetState(FieldState());
}

// The reverse of FieldState, except that only the first alternative is stored: with ValueChecked
// "S;Si", a checked box writes "S" even if the field held "Si".
void TDBCheckBox::WriteToField() {
  TField* f = link_.Field();
  if (!f) return;
  if (State() == TCheckBoxState::cbGrayed)
    f->Clear();
  else if (f->DataType() == TFieldType::ftBoolean)
    f->SetAsBoolean(Checked());
  else
    f->SetAsString(FirstValue(Checked() ? ValueChecked : ValueUnchecked));
}

void TDBCheckBox::Toggle() {
  if (!link_.Edit()) return;
  TCheckBox::Toggle();
  link_.Modified();
}

void TDBCheckBox::DoExit() {
  link_.UpdateRecord();
  TCheckBox::DoExit();
}

// ---- TDBRadioGroup ------------------------------------------------------------------------

TDBRadioGroup::TDBRadioGroup() {
  InitLink(
      this, [this] { LoadFromField(); }, [this] { link_.Field()->SetText(value_); });
}

bool TDBRadioGroup::ReadOnly() const {
  return !link_.CanModify();
}

// Values override captions one by one. With values "A", "" and items "Alpha", "Beta", "Gamma", the
// results are "A", "Beta", "Gamma". The index must not be negative.
std::string TDBRadioGroup::ButtonValue(int index) const {
  if (index < values_.Count() && !values_[index].empty()) return values_[index];
  if (index < Items().Count()) return Items()[index];
  return std::string();
}

void TDBRadioGroup::SetValue(std::string_view value) {
  if (value == value_) return;
  int index = -1;
  for (int i = 0; i < Items().Count(); ++i)
    if (ButtonValue(i) == value) {
      index = i;
      break;
    }
  // While this is set Click returns at once, so showing a record's value is not taken for a user's
  // choice and does not mark the link modified.
  in_set_value_ = true;
  try {
    SetItemIndex(index);
  } catch (...) {
    in_set_value_ = false;
    throw;
  }
  in_set_value_ = false;
  // Kept even when no button matches: the group then shows no selection but still holds the
  // field's text.
  value_ = std::string(value);
  if (OnChange) OnChange(this);
}

void TDBRadioGroup::Click() {
  if (in_set_value_) return;
  TRadioGroup::Click();
  if (ItemIndex() >= 0) SetValue(ButtonValue(ItemIndex()));
  if (link_.Editing()) link_.Modified();
}

bool TDBRadioGroup::UserSelect(int index) {
  if (!Showing() || !EnabledInChain() || index < 0 || index >= Items().Count()) return false;
  // Click marks the link only while it is editing, so edit state has to be reached before the
  // index changes.
  if (!link_.Edit()) return false;
  SetItemIndex(index);
  return true;
}

void TDBRadioGroup::LoadFromField() {
  TField* f = link_.Field();
  SetValue(f ? f->Text() : std::string());
}

void TDBRadioGroup::DoExit() {
  link_.UpdateRecord();
  TRadioGroup::DoExit();
}

// ---- TDBComboBox --------------------------------------------------------------------------

TDBComboBox::TDBComboBox() {
  InitLink(
      this, [this] { LoadFromField(); }, [this] { link_.Field()->SetText(ValueToStore()); });
}

bool TDBComboBox::ReadOnly() const {
  return TComboBox::ReadOnly() || !link_.CanModify();
}

void TDBComboBox::LoadFromField() {
  TField* f = link_.Field();
  ShowValue(f ? f->Text() : std::string());
}

bool TDBComboBox::UserSelect(int index) {
  if (!UserMayChoose() || index < 0 || index >= Items().Count()) return false;
  if (!link_.Edit()) return false;
  SetItemIndex(index);
  Click();
  // Marked before the handlers run, so they already see the choice as pending input.
  link_.Modified();
  if (OnSelect)
    OnSelect(this);
  else
    Change();
  return true;
}

void TDBComboBox::DoExit() {
  link_.UpdateRecord();
  TComboBox::DoExit();
}

// ---- TDBLookupComboBox --------------------------------------------------------------------

TDBLookupComboBox::TDBLookupComboBox() {
  Style = TComboBoxStyle::csDropDownList;
}

// Fills Items and keys_ in step, so that one index serves both: item i is the text shown for
// keys_[i]. The order of Items must therefore not change on its own.
void TDBLookupComboBox::RefreshList() {
  Items().BeginUpdate();
  Items().Clear();
  keys_.clear();
  TDataSet* ds = ListSource ? ListSource->DataSet() : nullptr;
  if (ds && ds->Active()) {
    TField& key = ds->FieldByName(KeyField);
    TField& list = ds->FieldByName(ListField);
    TBookmark here = ds->GetBookmark();
    // Keeps controls bound to the list dataset from following the scan; the bookmark then returns
    // it to the row it was on.
    ds->DisableControls();
    try {
      for (ds->First(); !ds->Eof(); ds->Next()) {
        Items().Add(list.DisplayText());
        keys_.push_back(key.Text());
      }
      if (here && ds->BookmarkValid(here)) ds->GotoBookmark(here);
    } catch (...) {
      ds->EnableControls();
      Items().EndUpdate();
      throw;
    }
    ds->EnableControls();
  }
  loaded_ = true;
  Items().EndUpdate();
}

std::string TDBLookupComboBox::KeyValue() const {
  int i = ItemIndex();
  return i >= 0 && size_t(i) < keys_.size() ? keys_[size_t(i)] : std::string();
}

void TDBLookupComboBox::ShowValue(const std::string& fieldText) {
  // The list is filled on first need and reused while loaded_ is set, so rows that change later
  // appear only after another RefreshList.
  if (!loaded_ && ListSource) RefreshList();
  auto it = std::find(keys_.begin(), keys_.end(), fieldText);
  // With keys "10" and "20", field text "20" selects item 1 and "30" selects none. Empty text
  // selects none even if a row has an empty key.
  SetItemIndex(it == keys_.end() || fieldText.empty() ? -1 : int(it - keys_.begin()));
}

}  // namespace zn
