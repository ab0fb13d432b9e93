// The standard control kinds: labels, edits, check boxes, combo boxes, radio groups, group boxes,
// panels, scroll boxes, buttons and images.
//
// Programmatic changes behave as on the desktop, because the module's handlers rely on it:
// - an edit runs OnChange whenever its text changes, by code or by the user;
// - a check box runs OnClick whenever Checked/State changes, by code or by the user;
// - a radio group runs OnClick whenever ItemIndex changes, by code or by the user;
// - a combo box runs nothing when code sets ItemIndex or Text; a user's choice runs OnClick and
//   then OnSelect (OnChange when OnSelect is empty); a user's typing runs OnChange.
// Methods named User* are the renderer's input: they do nothing and return false when the
// control is not showing, not enabled or read-only.
#pragma once

#include <string>

#include "platform/ui/control.h"
#include "platform/ui/form.h"
#include "rtl/string_list.h"

namespace zn {

class TLabel : public TGraphicControl {
 public:
  TLabel() { InitColor(clBtnFace); }
  const char* ClassName() const override { return "TLabel"; }
  TAlignment Alignment = TAlignment::taLeftJustify;
  bool AutoSize = true;
  bool WordWrap = false;
  bool Transparent = false;
  // The control a click on the label's accelerator focuses.
  TWinControl* FocusControl = nullptr;
};

enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

class TCustomEdit : public TWinControl {
 public:
  TCustomEdit() { InitColor(clWindow); }
  const char* ClassName() const override { return "TCustomEdit"; }

  // Runs OnChange after a change (see the file comment).
  void SetText(std::string_view value) override;
  const char* TextPropertyName() const override { return "Text"; }

  virtual bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool value);
  // 0: no limit. Applied to the user's typing (in bytes of UTF-8, never splitting a character).
  int MaxLength = 0;
  TEditCharCase CharCase = TEditCharCase::ecNormal;
  char PasswordChar = 0;
  // Set by the user's typing, cleared by whoever consumes it.
  bool Modified = false;

  // The user typed: `text` is the whole new content. Applies CharCase and MaxLength, sets
  // Modified and the text (OnChange runs).
  virtual bool UserEdit(std::string_view text);
  virtual void Change();
  TNotifyEvent OnChange;

  bool FocusOnClick() const override { return true; }
  bool HasProperty(std::string_view name) const override;
  Variant GetProperty(std::string_view name) const override;
  bool SetProperty(std::string_view name, const Variant& value) override;

 protected:
  // The text after CharCase and MaxLength.
  std::string Normalized(std::string_view text) const;
  // Whether the user may type here now (showing, enabled, not read-only).
  bool UserMayEdit() const;

 private:
  bool read_only_ = false;
};

class TEdit : public TCustomEdit {
 public:
  const char* ClassName() const override { return "TEdit"; }
};

enum class TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCheckBox : public TWinControl {
 public:
  TCheckBox() { InitColor(clBtnFace); }
  const char* ClassName() const override { return "TCheckBox"; }

  bool Checked() const { return state_ == TCheckBoxState::cbChecked; }
  void SetChecked(bool value) {
    SetState(value ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked);
  }
  TCheckBoxState State() const { return state_; }
  // Runs OnClick when the state changes.
  void SetState(TCheckBoxState value);
  bool AllowGrayed = false;
  TAlignment Alignment = TAlignment::taRightJustify;

  // Unchecked -> checked (grayed first when AllowGrayed), checked -> unchecked, grayed ->
  // checked: what a click of the user does.
  virtual void Toggle();
  void HandleUserClick() override { Toggle(); }

  bool FocusOnClick() const override { return true; }
  bool HasProperty(std::string_view name) const override;
  Variant GetProperty(std::string_view name) const override;
  bool SetProperty(std::string_view name, const Variant& value) override;

 protected:
  // Changes the state without OnClick.
  void SetStateNoClick(TCheckBoxState value);

 private:
  TCheckBoxState state_ = TCheckBoxState::cbUnchecked;
  int clicks_disabled_ = 0;
};

enum class TComboBoxStyle { csDropDown, csSimple, csDropDownList };

class TComboBox : public TWinControl {
 public:
  TComboBox();
  const char* ClassName() const override { return "TComboBox"; }

  // The item texts. Changing them keeps ItemIndex when it is still in range, else clears it.
  TStringList& Items() { return items_; }
  const TStringList& Items() const { return items_; }

  int ItemIndex() const { return item_index_; }
  // -1 clears the choice; an index out of range also gives -1. Text follows the item.
  virtual void SetItemIndex(int index);
  // Selects the item with that text (case-insensitive) or, when none has it, clears the choice
  // and keeps the text (csDropDown) or empties it (csDropDownList).
  void SetText(std::string_view value) override;
  const char* TextPropertyName() const override { return "Text"; }

  TComboBoxStyle Style = TComboBoxStyle::csDropDown;
  int DropDownCount = 8;
  virtual bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool value) { read_only_ = value; }

  // The user picked an item (OnClick, then OnSelect or OnChange).
  virtual bool UserSelect(int index);
  // The user typed into a csDropDown combo (OnChange).
  bool UserEdit(std::string_view text);
  virtual void Change();
  TNotifyEvent OnChange;
  TNotifyEvent OnSelect;
  TNotifyEvent OnDropDown;

  bool FocusOnClick() const override { return true; }
  bool HasProperty(std::string_view name) const override;
  Variant GetProperty(std::string_view name) const override;
  bool SetProperty(std::string_view name, const Variant& value) override;

 protected:
  bool UserMayChoose() const;
  void ItemsChanged();

 private:
  TStringList items_;
  int item_index_ = -1;
  bool read_only_ = false;
};

class TGroupBox : public TWinControl {
 public:
  TGroupBox() {
    InitColor(clBtnFace);
    SetTabStop(false);
  }
  const char* ClassName() const override { return "TGroupBox"; }
};

class TRadioGroup : public TGroupBox {
 public:
  TRadioGroup();
  const char* ClassName() const override { return "TRadioGroup"; }

  TStringList& Items() { return items_; }
  const TStringList& Items() const { return items_; }
  int ItemIndex() const { return item_index_; }
  // Clamps to -1 .. Count-1; runs OnClick when the index changes.
  virtual void SetItemIndex(int index);
  int Columns() const { return columns_; }
  void SetColumns(int value);

  // The user clicked item `index`.
  virtual bool UserSelect(int index);

  bool FocusOnClick() const override { return true; }
  bool HasProperty(std::string_view name) const override;
  Variant GetProperty(std::string_view name) const override;
  bool SetProperty(std::string_view name, const Variant& value) override;

 protected:
  // Changes the index without OnClick.
  void SetItemIndexNoClick(int index);

 private:
  TStringList items_;
  int item_index_ = -1;
  int columns_ = 1;
};

enum class TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

class TPanel : public TWinControl {
 public:
  TPanel() {
    InitColor(clBtnFace);
    SetTabStop(false);
  }
  const char* ClassName() const override { return "TPanel"; }
  TBevelCut BevelOuter = TBevelCut::bvRaised;
  TBevelCut BevelInner = TBevelCut::bvNone;
  TAlignment Alignment = TAlignment::taCenter;
};

class TScrollBox : public TWinControl {
 public:
  TScrollBox() {
    InitColor(clBtnFace);
    SetTabStop(false);
  }
  const char* ClassName() const override { return "TScrollBox"; }
};

class TButton : public TWinControl {
 public:
  const char* ClassName() const override { return "TButton"; }
  bool HasColor() const override { return false; }
  // Sets the parent form's ModalResult to ModalResult, then runs OnClick.
  void Click() override;
  TModalResult ModalResult = mrNone;
  bool Default = false;  // Enter presses it
  bool Cancel = false;   // Escape presses it
  bool FocusOnClick() const override { return true; }
};

enum class TBitBtnKind {
  bkCustom,
  bkOK,
  bkCancel,
  bkHelp,
  bkYes,
  bkNo,
  bkClose,
  bkAbort,
  bkRetry,
  bkIgnore,
  bkAll
};

class TBitBtn : public TButton {
 public:
  const char* ClassName() const override { return "TBitBtn"; }
  TBitBtnKind Kind() const { return kind_; }
  // Also sets the ModalResult of the kind (bkOK: mrOk, bkCancel: mrCancel ...).
  void SetKind(TBitBtnKind kind);

 private:
  TBitBtnKind kind_ = TBitBtnKind::bkCustom;
};

class TSpeedButton : public TGraphicControl {
 public:
  const char* ClassName() const override { return "TSpeedButton"; }
  bool HasColor() const override { return false; }
  bool Flat = false;
  int GroupIndex = 0;
  bool Down = false;
  bool AllowAllUp = false;
};

class TImage : public TGraphicControl {
 public:
  const char* ClassName() const override { return "TImage"; }
  bool HasColor() const override { return false; }
  std::string PictureFile;  // path of the picture shown, if any
  bool Stretch = false;
  bool Center = false;
};

}  // namespace zn
