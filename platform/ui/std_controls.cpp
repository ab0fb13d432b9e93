/*
 * Implements how the standard controls react to code and to the user. Setters do the state change
 * and its notification; the User* methods first check that the control can be reached, then apply
 * the input. Edits, check boxes and radio groups raise their events from the setters, so both
 * routes raise them, while a combo box raises them from its User* methods alone. Item lists report
 * back through the OnChange set in the constructors, which drops a selected index that has fallen
 * off the end. Access by property name ends in the same setters, with the same events.
 */
#include "platform/ui/std_controls.h"

#include "rtl/sys_utils.h"

namespace zn {

// ---- TCustomEdit --------------------------------------------------------------------------

void TCustomEdit::SetText(std::string_view value) {
  if (value == text_) return;
  TWinControl::SetText(value);
  Change();
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

void TCustomEdit::SetReadOnly(bool value) {
  if (read_only_ == value) return;
  read_only_ = value;
  Changed("ReadOnly");
}

std::string TCustomEdit::Normalized(std::string_view text) const {
  std::string s(text);
  if (CharCase == TEditCharCase::ecUpperCase)
    s = AnsiUpperCase(s);
  else if (CharCase == TEditCharCase::ecLowerCase)
    s = AnsiLowerCase(s);
  // Limits the text after the case conversion, so the limit holds for the final bytes. With
  // MaxLength 4, "abcé" has 5 bytes; byte 4 is the second half of "é", so n steps back to 3 and
  // "abc" remains.
  if (MaxLength > 0 && s.size() > size_t(MaxLength)) {
    size_t n = size_t(MaxLength);
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;  // whole characters
    s.resize(n);
  }
  return s;
}

bool TCustomEdit::UserMayEdit() const {
  return Showing() && EnabledInChain() && !ReadOnly();
}

bool TCustomEdit::UserEdit(std::string_view text) {
  if (!UserMayEdit()) return false;
  // Set before SetText so that an OnChange handler already sees it. It is set even when the
  // normalized text equals the current one and no event follows.
  Modified = true;
  SetText(Normalized(text));
  return true;
}

bool TCustomEdit::HasProperty(std::string_view name) const {
  return SameText(name, "ReadOnly") || TWinControl::HasProperty(name);
}

Variant TCustomEdit::GetProperty(std::string_view name) const {
  if (SameText(name, "ReadOnly")) return ReadOnly();
  return TWinControl::GetProperty(name);
}

bool TCustomEdit::SetProperty(std::string_view name, const Variant& value) {
  if (SameText(name, "ReadOnly")) {
    SetReadOnly(value.AsBoolean());
    return true;
  }
  return TWinControl::SetProperty(name, value);
}

// ---- TCheckBox ----------------------------------------------------------------------------

void TCheckBox::SetState(TCheckBoxState value) {
  if (value == state_) return;
  state_ = value;
  Changed("Checked");
  if (clicks_disabled_ == 0) Click();
}

void TCheckBox::SetStateNoClick(TCheckBoxState value) {
  // A counter rather than a flag, so nested calls keep clicks off until the outermost one ends.
  // The catch restores it when a notification raises; otherwise OnClick would stay silent from
  // then on.
  ++clicks_disabled_;
  try {
    SetState(value);
  } catch (...) {
    --clicks_disabled_;
    throw;
  }
  --clicks_disabled_;
}

void TCheckBox::Toggle() {
  switch (state_) {
    case TCheckBoxState::cbUnchecked:
      // With AllowGrayed the cycle is unchecked, grayed, checked, unchecked.
      SetState(AllowGrayed ? TCheckBoxState::cbGrayed : TCheckBoxState::cbChecked);
      break;
    case TCheckBoxState::cbChecked:
      SetState(TCheckBoxState::cbUnchecked);
      break;
    case TCheckBoxState::cbGrayed:
      SetState(TCheckBoxState::cbChecked);
      break;
  }
}

bool TCheckBox::HasProperty(std::string_view name) const {
  return SameText(name, "Checked") || SameText(name, "State") || TWinControl::HasProperty(name);
}

Variant TCheckBox::GetProperty(std::string_view name) const {
  if (SameText(name, "Checked")) return Checked();
  // State is passed as the enum's number: 0 unchecked, 1 checked, 2 grayed.
  if (SameText(name, "State")) return int(state_);
  return TWinControl::GetProperty(name);
}

bool TCheckBox::SetProperty(std::string_view name, const Variant& value) {
  if (SameText(name, "Checked"))
    SetChecked(value.AsBoolean());
  else if (SameText(name, "State"))
    SetState(TCheckBoxState(value.AsInteger()));
  else
    return TWinControl::SetProperty(name, value);
  return true;
}

// ---- TComboBox ----------------------------------------------------------------------------

TComboBox::TComboBox() {
  InitColor(clWindow);
  items_.OnChange = [this] { ItemsChanged(); };
}

void TComboBox::ItemsChanged() {
  // Only the range is checked, and the text stays as it was. With 3 items and index 2, deleting
  // the first clears the choice; with index 1 the index stays and now means the former third item.
  if (item_index_ >= items_.Count()) {
    item_index_ = -1;
    Changed("ItemIndex");
  }
  Changed("Items");
}

void TComboBox::SetItemIndex(int index) {
  if (index < -1 || index >= items_.Count()) index = -1;
  bool changed = index != item_index_;
  item_index_ = index;
  // Uses the base SetText, because this class's own would look the text up and call back here. It
  // runs even when the index is unchanged, so typed text is replaced by the item's.
  TWinControl::SetText(index >= 0 ? items_[index] : std::string());
  if (changed) Changed("ItemIndex");
}

void TComboBox::SetText(std::string_view value) {
  // Empty text is not looked up: it clears the choice even if the list holds an empty item.
  int index = value.empty() ? -1 : items_.IndexOf(value);
  if (index >= 0) {
    SetItemIndex(index);
    return;
  }
  if (item_index_ != -1) {
    item_index_ = -1;
    Changed("ItemIndex");
  }
  // A csDropDownList combo cannot show text that is not among its items.
  TWinControl::SetText(Style == TComboBoxStyle::csDropDownList ? std::string_view() : value);
}

void TComboBox::Change() {
  if (OnChange) OnChange(this);
}

bool TComboBox::UserMayChoose() const {
  return Showing() && EnabledInChain() && !ReadOnly();
}

bool TComboBox::UserSelect(int index) {
  if (!UserMayChoose() || index < 0 || index >= items_.Count()) return false;
  // Picking the item that is already selected still runs the events below.
  SetItemIndex(index);
  Click();
  if (OnSelect)
    OnSelect(this);
  else
    Change();
  return true;
}

bool TComboBox::UserEdit(std::string_view text) {
  if (!UserMayChoose() || Style == TComboBoxStyle::csDropDownList) return false;
  int index = items_.IndexOf(text);
  if (index != item_index_) {
    item_index_ = index;
    Changed("ItemIndex");
  }
  // Keeps the text as typed, where SetText would take the item's spelling: typing "norte" selects
  // an item "Norte" but leaves "norte" in the box.
  TWinControl::SetText(text);
  Change();
  return true;
}

bool TComboBox::HasProperty(std::string_view name) const {
  return SameText(name, "ItemIndex") || SameText(name, "Items") || TWinControl::HasProperty(name);
}

Variant TComboBox::GetProperty(std::string_view name) const {
  if (SameText(name, "ItemIndex")) return item_index_;
  if (SameText(name, "Items")) return items_.Text();
  return TWinControl::GetProperty(name);
}

bool TComboBox::SetProperty(std::string_view name, const Variant& value) {
  if (SameText(name, "ItemIndex"))
    SetItemIndex(value.AsInteger());
  else if (SameText(name, "Items"))
    items_.SetText(value.AsString());
  else
    return TWinControl::SetProperty(name, value);
  return true;
}

// ---- TRadioGroup --------------------------------------------------------------------------

TRadioGroup::TRadioGroup() {
  SetTabStop(true);
  items_.OnChange = [this] {
    // Passes -1 rather than letting the index be clamped to the last item, and runs no OnClick,
    // since nobody chose anything.
    if (item_index_ >= items_.Count()) SetItemIndexNoClick(-1);
    Changed("Items");
  };
}

void TRadioGroup::SetItemIndexNoClick(int index) {
  if (index < -1) index = -1;
  // With 3 items, 7 becomes 2; with an empty list the result is -1. A combo box clears the choice
  // instead of clamping.
  if (index >= items_.Count()) index = items_.Count() - 1;
  if (index == item_index_) return;
  item_index_ = index;
  Changed("ItemIndex");
}

void TRadioGroup::SetItemIndex(int index) {
  int before = item_index_;
  SetItemIndexNoClick(index);
  // Compares the index after clamping: with the last of 3 items selected, asking for 9 changes
  // nothing and runs no click. Clearing the choice to -1 runs none either.
  if (item_index_ != before && item_index_ >= 0) Click();
}

void TRadioGroup::SetColumns(int value) {
  if (value < 1) value = 1;
  if (value == columns_) return;
  columns_ = value;
  Changed("Columns");
}

bool TRadioGroup::UserSelect(int index) {
  if (!Showing() || !EnabledInChain() || index < 0 || index >= items_.Count()) return false;
  // Clicking the selected item returns true but runs no OnClick.
  SetItemIndex(index);
  return true;
}

bool TRadioGroup::HasProperty(std::string_view name) const {
  return SameText(name, "ItemIndex") || SameText(name, "Items") || SameText(name, "Columns") ||
         TGroupBox::HasProperty(name);
}

Variant TRadioGroup::GetProperty(std::string_view name) const {
  if (SameText(name, "ItemIndex")) return item_index_;
  if (SameText(name, "Items")) return items_.Text();
  if (SameText(name, "Columns")) return columns_;
  return TGroupBox::GetProperty(name);
}

bool TRadioGroup::SetProperty(std::string_view name, const Variant& value) {
  if (SameText(name, "ItemIndex"))
    SetItemIndex(value.AsInteger());
  else if (SameText(name, "Items"))
    items_.SetText(value.AsString());
  else if (SameText(name, "Columns"))
    SetColumns(value.AsInteger());
  else
    return TGroupBox::SetProperty(name, value);
  return true;
}

// ---- Buttons ------------------------------------------------------------------------------

void TButton::Click() {
  // Set before OnClick runs, so a handler can still replace the result, for example with mrNone to
  // keep a dialog open. A button whose own ModalResult is mrNone writes that too, over any earlier
  // result.
  if (TForm* form = ParentForm()) form->SetModalResult(ModalResult);
  TWinControl::Click();
}

void TBitBtn::SetKind(TBitBtnKind kind) {
  kind_ = kind;
  switch (kind) {
    case TBitBtnKind::bkOK:
      ModalResult = mrOk;
      break;
    case TBitBtnKind::bkCancel:
      ModalResult = mrCancel;
      break;
    case TBitBtnKind::bkYes:
      ModalResult = mrYes;
      break;
    case TBitBtnKind::bkNo:
      ModalResult = mrNo;
      break;
    case TBitBtnKind::bkAbort:
      ModalResult = mrAbort;
      break;
    case TBitBtnKind::bkRetry:
      ModalResult = mrRetry;
      break;
    case TBitBtnKind::bkIgnore:
      ModalResult = mrIgnore;
      break;
    case TBitBtnKind::bkAll:
      ModalResult = mrAll;
      break;
    case TBitBtnKind::bkCustom:
    case TBitBtnKind::bkHelp:
    // These kinds keep the ModalResult already there: going from bkOK to bkClose leaves mrOk.
    case TBitBtnKind::bkClose:
      break;
  }
}

}  // namespace zn
