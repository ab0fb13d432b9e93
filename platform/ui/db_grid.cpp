/*
 * Keeps a grid's columns, current column and one pending cell text in step with a dataset reached
 * through a data link. User actions check that the grid is showing and enabled. Typed text is held
 * in the editor and goes to the selected column's field through CommitEdit, which runs before the
 * column or row changes, on focus loss and when the link asks for pending data. Column setters
 * report through the grid to its observer. Since the pending text belongs to whichever column is
 * selected, it must be written or dropped before the selection moves.
 */
#include "platform/ui/db_grid.h"

#include <algorithm>

namespace zn {

// ---- TColumnTitle, TColumn ----------------------------------------------------------------

std::string TColumnTitle::Caption() const {
  // The assigned flag decides, not the text, so a caption set to "" stays blank instead of falling
  // back to the field's label.
  if (assigned_) return caption_;
  if (TField* f = column_->Field()) return f->DisplayLabel();
  return column_->FieldName();
}

void TColumnTitle::SetCaption(std::string_view caption) {
  if (assigned_ && caption_ == caption) return;
  caption_ = std::string(caption);
  assigned_ = true;
  column_->Changed("Title");
}

// The pick list's handler captures this column's address, which holds because columns cannot be
// copied and the grid keeps each one behind its own pointer.
TColumn::TColumn(TDBGrid* grid) : grid_(grid) {
  pick_list_.OnChange = [this] { Changed("PickList"); };
}

int TColumn::Index() const {
  const auto& items = grid_->Columns();
  for (int i = 0; i < items.Count(); ++i)
    if (items.Items(i) == this) return i;
  return -1;
}

void TColumn::SetFieldName(std::string_view name) {
  if (field_name_ == name) return;
  field_name_ = std::string(name);
  Changed("FieldName");
}

// Looked up on every call and never cached, so callers get nullptr while the dataset is closed and
// the current field object after it opens again.
TField* TColumn::Field() const {
  TDataSet* ds = grid_->DataSet();
  if (!ds || !ds->Active() || field_name_.empty()) return nullptr;
  return ds->FindField(field_name_);
}

TColor TColumn::Color() const {
  return color_assigned_ ? color_ : grid_->Color();
}

void TColumn::SetColor(TColor color) {
  // The first assignment goes through even when it equals the colour now shown, because it
  // detaches the column from later changes of the grid's colour.
  if (color == clLeaveAsIs || (color_assigned_ && color == color_)) return;
  color_ = color;
  color_assigned_ = true;
  Changed("Color");
}

void TColumn::SetReadOnly(bool value) {
  if (read_only_ == value) return;
  read_only_ = value;
  Changed("ReadOnly");
}

void TColumn::SetVisible(bool value) {
  if (visible_ == value) return;
  visible_ = value;
  Changed("Visible");
}

void TColumn::SetButtonStyle(TColumnButtonStyle style) {
  if (button_style_ == style) return;
  button_style_ = style;
  Changed("ButtonStyle");
}

int TColumn::Width() const {
  return width_assigned_ ? width_ : DefaultWidth();
}

int TColumn::DefaultWidth() const {
  TField* f = Field();
  if (!f) return width_;
  // Characters, not bytes: accented titles count once per letter.
  size_t chars = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped. With a display width of 4,
  // the title "Preço" (6 bytes, 5 letters) gives 5 * 7 + 14 = 49 pixels.
  for (unsigned char ch : title_.Caption()) chars += (ch & 0xC0) != 0x80;
  const int text = std::max(f->DisplayWidth(), int(chars));
  return text * kCharWidth + kCellPadding;
}

void TColumn::SetWidth(int width) {
  if (width_assigned_ && width_ == width) return;
  width_ = width;
  width_assigned_ = true;
  Changed("Width");
}

bool TColumn::CanEdit() const {
  // Options is a bit set, so clearing dgEditing blocks every column whatever its own flags say.
  if (!(grid_->Options & dgEditing) || grid_->ReadOnly() || read_only_ || !visible_) return false;
  TField* f = Field();
  return f && f->FieldKind() == fkData && !f->ReadOnly() && f->DataSet()->CanModify();
}

void TColumn::Changed(const char* property) {
  grid_->ColumnChanged(this, property);
}

// ---- TDBGridColumns -----------------------------------------------------------------------

TColumn* TDBGridColumns::Items(int index) const {
  if (index < 0 || index >= Count())
    throw EComponentError("List index out of bounds (" + std::to_string(index) + ")");
  return items_[size_t(index)].get();
}

TColumn* TDBGridColumns::Add() {
  items_.push_back(std::make_unique<TColumn>(grid_));
  grid_->ColumnsChanged();
  return items_.back().get();
}

void TDBGridColumns::Delete(int index) {
  Items(index);  // range check
  items_.erase(items_.begin() + index);
  grid_->ColumnsChanged();
}

void TDBGridColumns::Clear() {
  items_.clear();
  grid_->ColumnsChanged();
}

// ---- TDBGrid ------------------------------------------------------------------------------

TDBGrid::TDBGrid() {
  InitColor(clWindow);
}

TDBGrid::~TDBGrid() {
  link_.SetDataSource(nullptr);
}

void TDBGrid::SetDataSource(TDataSource* ds) {
  CancelEdit();
  link_.SetDataSource(ds);
  Changed("Data");
}

void TDBGrid::SetReadOnly(bool value) {
  if (read_only_ == value) return;
  read_only_ = value;
  Changed("ReadOnly");
}

// Brings the selection back into range after columns are added or removed: the first column added
// moves it from -1 to 0, and deleting the last of three while index 2 is selected gives 1. When
// the index moves, pending text is dropped, not written, since its column may be gone. The
// observer gets a null column, meaning the whole list.
void TDBGrid::ColumnsChanged() {
  int count = columns_.Count();
  int index = selected_index_;
  if (count == 0)
    index = -1;
  else if (index < 0)
    index = 0;
  else if (index >= count)
    index = count - 1;
  if (index != selected_index_) {
    editor_modified_ = false;
    editor_text_.clear();
    selected_index_ = index;
    Changed("SelectedIndex");
  }
  if (IControlObserver* o = Observer()) o->ColumnChanged(this, nullptr, "Columns");
}

void TDBGrid::ColumnChanged(TColumn* column, const char* property) {
  if (IControlObserver* o = Observer()) o->ColumnChanged(this, column, property);
}

void TDBGrid::SetSelectedIndex(int index) {
  if (index < 0 || index >= columns_.Count() || index == selected_index_) return;
  // Must precede the index change, because CommitEdit finds its target through the selected index.
  // If the field refuses the text, the exception leaves the selection where it was.
  CommitEdit();
  selected_index_ = index;
  Changed("SelectedIndex");
}

TField* TDBGrid::SelectedField() const {
  // The upper bound matters too: Clear empties the list before ColumnsChanged corrects the index.
  if (selected_index_ < 0 || selected_index_ >= columns_.Count()) return nullptr;
  return columns_.Items(selected_index_)->Field();
}

void TDBGrid::SetSelectedField(TField* field) {
  // Without this test a null argument would match the first column that has no field.
  if (!field) return;
  for (int i = 0; i < columns_.Count(); ++i)
    if (columns_.Items(i)->Field() == field) {
      SetSelectedIndex(i);
      return;
    }
}

std::string TDBGrid::CellText(int column) const {
  TField* f = columns_.Items(column)->Field();
  if (!f || f->DataSet()->IsEmpty()) return std::string();
  return f->DisplayText();
}

void TDBGrid::CommitEdit() {
  if (!editor_modified_) return;
  TField* f = SelectedField();
  if (f) f->SetText(editor_text_);  // a refusal raises: the text stays pending
  editor_modified_ = false;
  editor_text_.clear();
}

void TDBGrid::CancelEdit() {
  editor_modified_ = false;
  editor_text_.clear();
}

bool TDBGrid::ControlKey(char key) {
  TDataSet* ds = DataSet();
  if (key != 27 || !ds || !ds->Active() || (ds->State() != dsInsert && ds->State() != dsEdit))
    return false;
  CancelEdit();
  ds->Cancel();
  return true;
}

bool TDBGrid::UserSelectColumn(int index) {
  if (!Showing() || !EnabledInChain() || index < 0 || index >= columns_.Count() ||
      !columns_.Items(index)->Visible())
    return false;
  if (index == selected_index_) return true;
  CommitEdit();
  // By now the text has been written to the field, so a handler that raises keeps the column but
  // does not bring the pending text back.
  if (OnColExit) OnColExit(this);  // may raise to stay in the column
  selected_index_ = index;
  Changed("SelectedIndex");
  if (OnColEnter) OnColEnter(this);
  return true;
}

bool TDBGrid::UserSelectRecord(int recNo) {
  TDataSet* ds = DataSet();
  if (!Showing() || !EnabledInChain() || !ds || !ds->Active() || recNo < 1 ||
      recNo > ds->RecordCount())
    return false;
  CommitEdit();
  ds->SetRecNo(recNo);  // posts or cancels pending edits as the dataset does
  return true;
}

bool TDBGrid::UserEditCell(std::string_view text) {
  if (!Showing() || !EnabledInChain() || selected_index_ < 0) return false;
  TColumn* col = columns_.Items(selected_index_);
  if (!col->CanEdit()) return false;
  TDataSource* src = DataSource();
  if (src->State() == dsBrowse) src->Edit();
  // The state is read again because Edit may return without the dataset editing. The text is
  // stored only after this, so a record-level notification during Edit cannot wipe it through
  // CancelEdit.
  if (src->State() != dsEdit && src->State() != dsInsert) return false;  // AutoEdit off
  editor_text_ = std::string(text);
  editor_modified_ = true;
  Changed("EditorText");
  return true;
}

bool TDBGrid::UserPickItem(int index) {
  if (selected_index_ < 0) return false;
  const TStringList& items = columns_.Items(selected_index_)->PickList();
  if (index < 0 || index >= items.Count()) return false;
  // UserEditCell makes the remaining checks, so a picked item stays pending just like typed text.
  return UserEditCell(items[index]);
}

bool TDBGrid::UserEditButtonClick() {
  if (!Showing() || !EnabledInChain() || selected_index_ < 0) return false;
  if (!columns_.Items(selected_index_)->ShowsEllipsis()) return false;
  if (OnEditButtonClick) OnEditButtonClick(this);
  return true;
}

void TDBGrid::DoExit() {
  // A refused value raises here, before the base class handles the exit.
  CommitEdit();
  TWinControl::DoExit();
}

void TDBGrid::TGridDataLink::StateChanged() {
  if (!Active()) grid_->CancelEdit();
  grid_->Changed("State");
}

void TDBGrid::TGridDataLink::DataChanged(TField* field) {
  // A null field means the change concerns the whole record, so text typed for the old one is
  // dropped. A single field's change leaves the editor alone, so writing one field does not
  // discard pending input.
  if (!field) grid_->CancelEdit();  // another record, or the record reloaded
  grid_->Changed("Data");
}

void TDBGrid::TGridDataLink::UpdateData() {
  grid_->CommitEdit();
}

}  // namespace zn
