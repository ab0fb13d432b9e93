// TDBGrid: the rows of a dataset in columns, without drawing.
//
// The grid shows the dataset behind its DataSource; each TColumn names a field and carries its
// title, colour, read-only and visible flags, pick list, button style and width. The current row
// is the dataset's current record; SelectedIndex is the current column.
//
// Editing a cell works as the desktop's in-place editor: the user's text puts the dataset in edit
// state and stays pending in the editor; it is written to the column's field (TField::SetText)
// when the user leaves the cell (another column, another row, the grid loses the focus) and
// before the dataset posts. A refused value raises to whoever moved, and the editor keeps the
// text and the cell. Leaving a column then runs OnColExit (which may raise to stay), the column
// changes, and OnColEnter runs. Code that sets SelectedIndex writes pending text but runs no
// column events.
//
// The renderer reads the rows from the dataset (CellText gives the current record's text of a
// column) and hears "Data" whenever the data source reports a change, "State" on state changes,
// "SelectedIndex" and, through ColumnChanged, every column property.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/data_source.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/ui/control.h"
#include "rtl/string_list.h"

namespace zn {

class TDBGrid;
class TColumn;

enum class TColumnButtonStyle { cbsAuto, cbsEllipsis, cbsNone };

class TColumnTitle {
 public:
  // The title set, or the field's display label (the field name without a field) until one is.
  std::string Caption() const;
  void SetCaption(std::string_view caption);
  TAlignment Alignment = TAlignment::taLeftJustify;

 private:
  friend class TColumn;
  explicit TColumnTitle(TColumn* column) : column_(column) {}
  TColumn* column_;
  std::string caption_;
  bool assigned_ = false;
};

class TColumn {
 public:
  explicit TColumn(TDBGrid* grid);
  TColumn(const TColumn&) = delete;
  TColumn& operator=(const TColumn&) = delete;

  TDBGrid* Grid() const { return grid_; }
  int Index() const;

  const std::string& FieldName() const { return field_name_; }
  void SetFieldName(std::string_view name);
  // The field of that name in the grid's open dataset, nullptr when none.
  TField* Field() const;

  TColumnTitle& Title() { return title_; }
  const TColumnTitle& Title() const { return title_; }

  // The grid's colour until the column gets its own.
  TColor Color() const;
  void SetColor(TColor color);  // clLeaveAsIs is ignored
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool value);
  bool Visible() const { return visible_; }
  void SetVisible(bool value);
  TColumnButtonStyle ButtonStyle() const { return button_style_; }
  void SetButtonStyle(TColumnButtonStyle style);
  // The width set, or until one is the default width: the field's DisplayWidth in characters of
  // the grid's font (kCharWidth pixels), widened to the title's text, plus the cell's padding;
  // 64 without a field.
  int Width() const;
  void SetWidth(int width);
  int DefaultWidth() const;
  static constexpr int kCharWidth = 7;
  static constexpr int kCellPadding = 14;
  TAlignment Alignment = TAlignment::taLeftJustify;
  // The texts offered in the cell's drop-down list.
  TStringList& PickList() { return pick_list_; }
  const TStringList& PickList() const { return pick_list_; }

  // The cell shows an ellipsis button (cbsEllipsis).
  bool ShowsEllipsis() const { return button_style_ == TColumnButtonStyle::cbsEllipsis; }
  // The cell can be edited now: grid editing on and not read-only, column visible and not
  // read-only, field modifiable.
  bool CanEdit() const;

 private:
  friend class TColumnTitle;
  void Changed(const char* property);

  TDBGrid* grid_;
  std::string field_name_;
  TColumnTitle title_{this};
  TColor color_ = clDefault;
  bool color_assigned_ = false;
  bool read_only_ = false;
  bool visible_ = true;
  TColumnButtonStyle button_style_ = TColumnButtonStyle::cbsAuto;
  int width_ = 64;
  bool width_assigned_ = false;
  TStringList pick_list_;
};

class TDBGridColumns {
 public:
  int Count() const { return int(items_.size()); }
  // Raises EComponentError "List index out of bounds (<index>)".
  TColumn* Items(int index) const;
  TColumn* operator[](int index) const { return Items(index); }
  TColumn* Add();
  void Delete(int index);
  void Clear();
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  friend class TDBGrid;
  explicit TDBGridColumns(TDBGrid* grid) : grid_(grid) {}
  TDBGrid* grid_;
  std::vector<std::unique_ptr<TColumn>> items_;
};

enum TDBGridOption : unsigned {
  dgEditing = 1u << 0,
  dgAlwaysShowEditor = 1u << 1,
  dgTitles = 1u << 2,
  dgIndicator = 1u << 3,
  dgColumnResize = 1u << 4,
  dgColLines = 1u << 5,
  dgRowLines = 1u << 6,
  dgTabs = 1u << 7,
  dgRowSelect = 1u << 8,
  dgAlwaysShowSelection = 1u << 9,
  dgConfirmDelete = 1u << 10,
  dgCancelOnExit = 1u << 11,
  dgMultiSelect = 1u << 12,
};
using TDBGridOptions = unsigned;

using TDBGridColumnEvent = std::function<void(TColumn& Column)>;

class TDBGrid : public TWinControl {
 public:
  TDBGrid();
  ~TDBGrid() override;
  const char* ClassName() const override { return "TDBGrid"; }

  TDataSource* DataSource() const { return link_.DataSource(); }
  void SetDataSource(TDataSource* ds);
  TDataSet* DataSet() const { return link_.DataSet(); }

  TDBGridColumns& Columns() { return columns_; }
  const TDBGridColumns& Columns() const { return columns_; }

  TDBGridOptions Options = dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines |
                           dgRowLines | dgTabs | dgConfirmDelete | dgCancelOnExit;
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool value);

  // -1 when the grid has no columns.
  int SelectedIndex() const { return selected_index_; }
  void SetSelectedIndex(int index);
  // The field of the selected column, nullptr when none.
  TField* SelectedField() const;
  // Selects the first column bound to `field`.
  void SetSelectedField(TField* field);

  // The current record's display text for a column ("" without a field or record).
  std::string CellText(int column) const;

  // The in-place editor: pending text of the selected cell, if any.
  bool EditorModified() const { return editor_modified_; }
  const std::string& EditorText() const { return editor_text_; }
  // Writes pending text into the selected field; a refusal raises and keeps the text pending.
  void CommitEdit();
  // Drops pending text (the Escape key).
  void CancelEdit();

  // User input; false (nothing done) when the grid is not showing or enabled, or the target is
  // not there. Errors of the field and of the handlers propagate.
  bool UserSelectColumn(int index);
  // Moves to the record at 1-based position `recNo` (pending text is written first).
  bool UserSelectRecord(int recNo);
  // Typing into the selected cell; refused when the cell cannot be edited.
  bool UserEditCell(std::string_view text);
  // Choosing item `index` of the selected column's pick list.
  bool UserPickItem(int index);
  // The ellipsis button of the selected cell (only a column that shows one).
  bool UserEditButtonClick();
  // Escape as the desktop grid takes it: drops the editor's pending text and cancels the record
  // being inserted or edited. False when the dataset is browsing.
  bool ControlKey(char key) override;

  TNotifyEvent OnColEnter;
  TNotifyEvent OnColExit;
  TNotifyEvent OnEditButtonClick;
  TDBGridColumnEvent OnCellClick;
  TDBGridColumnEvent OnTitleClick;

  void DoExit() override;
  bool FocusOnClick() const override { return true; }

  // A column property changed (the column tells the grid, the grid tells the observer).
  void ColumnChanged(TColumn* column, const char* property);

 private:
  class TGridDataLink : public TDataLink {
   public:
    explicit TGridDataLink(TDBGrid* grid) : grid_(grid) {}

   protected:
    void StateChanged() override;
    void DataChanged(TField* field) override;
    void UpdateData() override;

   private:
    TDBGrid* grid_;
  };
  friend class TDBGridColumns;
  void ColumnsChanged();

  TGridDataLink link_{this};
  TDBGridColumns columns_{this};
  bool read_only_ = false;
  int selected_index_ = -1;
  std::string editor_text_;
  bool editor_modified_ = false;
};

}  // namespace zn
