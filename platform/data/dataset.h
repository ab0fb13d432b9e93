// TDataSet: rows held in memory, a cursor over them, an edit buffer, fields, client filters,
// index order, look-ups and the record events.
//
// Rows are stored compactly: one vector of Variants per row, moved in from the data packet
// without copying. The visible rows (the view) are the live rows that pass the filter, in the
// IndexFieldNames order (stable; natural order otherwise). Calculated and look-up fields are
// computed for the current record only: whenever a record becomes current (open, scroll,
// locate, after post, cancel, delete, refresh and apply) and, when AutoCalcFields is on, after
// each write of a data field in edit or insert state (see field.h). OnCalcFields runs in the
// temporary state dsCalcFields (data sources are not told of it); look-up fields are filled
// before it runs.
//
// States: dsInactive (closed), dsBrowse, dsEdit, dsInsert; dsCalcFields while OnCalcFields runs.
//
// Navigation follows the desktop runtime: after Open and First, Bof is true; after Last, Eof is
// true; Next on the last record (Prior on the first) stays there and sets Eof (Bof). On an empty
// dataset Bof and Eof are both true. The loop "First; while (!Eof()) { ...; Next(); }" visits
// every visible record once. BeforeScroll/AfterScroll run around every navigation call,
// also one that cannot move.
//
// Editing. Edit copies the current row into the edit buffer (on an empty dataset it starts an
// insert); Insert starts a new record before the current one, Append after the last; field
// writes go to the buffer. Post: OnUpdateData of the data sources, BeforePost, the required-field
// check (EDatabaseError "Field '<DisplayLabel>' must have a value"), the change is stored in the
// row and logged, the state returns to browse, AfterPost; then AfterPostApply (a client dataset
// that applies by itself does so there). An EDatabaseError of the check or the store goes to
// OnPostError while the record is still in edit or insert: daFail raises it, daAbort raises
// EAbort, daRetry runs the check again. Errors raised by BeforePost go straight to the caller.
// Cancel: BeforeCancel, the buffer is dropped, browse, AfterCancel. Delete: BeforeDelete, the row
// leaves the view and is logged as deleted, AfterDelete, AfterDeleteApply.
// A post in edit state that changed no value stores and logs nothing (the events still run).
//
// The change log: every row knows whether it is unmodified, modified (with the values as read),
// inserted or deleted. TClientDataSet exposes it (ChangeCount, ApplyUpdates, CancelUpdates).
//
// Data sources (data_source.h) are told of state changes, record changes and field writes,
// unless controls are disabled (DisableControls); EnableControls tells them once at the end.
//
// Every event is a std::function member; assigning an empty one detaches the handler, and a
// handler may re-assign any event, its own included, while it runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/data/app_server.h"
#include "platform/data/field.h"
#include "rtl/exceptions.h"
#include "rtl/variant.h"

namespace zn {

class TDataSource;
class TFilterExpression;

enum TDataSetState {
  dsInactive,
  dsBrowse,
  dsEdit,
  dsInsert,
  dsSetKey,
  dsCalcFields,
  dsFilter,
  dsNewValue,
  dsOldValue,
  dsCurValue,
  dsBlockRead,
  dsInternalCalc,
  dsOpening,
};

enum TDataAction { daFail, daAbort, daRetry };

enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };

enum TLocateOption : unsigned {
  loCaseInsensitive = 1,  // texts compared without regard to case (accented letters included)
  loPartialKey = 2,       // a text key matches values that start with it
};
using TLocateOptions = unsigned;

enum TFilterOption : unsigned {
  foCaseInsensitive = 1,   // text comparisons of the filter ignore case
  foNoPartialCompare = 2,  // a '*' at the end of a text literal is literal, not a wildcard
};
using TFilterOptions = unsigned;

// A position in a dataset: valid until the dataset is closed or the row is deleted.
struct TBookmark {
  uint64_t Generation = 0;
  int64_t Row = -1;
  explicit operator bool() const { return Row >= 0; }
  bool operator==(const TBookmark&) const = default;
};

class TDataSet;
using TDataSetNotifyEvent = std::function<void(TDataSet& DataSet)>;
using TDataSetErrorEvent =
    std::function<void(TDataSet& DataSet, EDatabaseError& E, TDataAction& Action)>;
using TFilterRecordEvent = std::function<void(TDataSet& DataSet, bool& Accept)>;

// The fields of a dataset, in declaration (or packet) order.
class TFields {
 public:
  int Count() const { return int(items_.size()); }
  // Exception "List index out of bounds (<i>)" outside 0 .. Count()-1.
  TField& operator[](int index) const;
  TField* FindField(std::string_view name) const;  // case-insensitive; nullptr when absent
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  friend class TDataSet;
  std::vector<TField*> items_;
};

class TDataSet {
 public:
  TDataSet();
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;
  virtual ~TDataSet();

  // Component name (for messages and the host's look-ups).
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // ---- Fields ----------------------------------------------------------------------------
  // Adds a persistent field (the dataset takes ownership). Only while closed; a name already
  // used raises EDatabaseError "Duplicate field name '<name>'".
  TField* AddField(std::unique_ptr<TField> field);
  template <class T, class... A>
  T* AddField(A&&... args) {
    return static_cast<T*>(AddField(std::make_unique<T>(std::forward<A>(args)...)));
  }
  TField* AddField(TFieldType type, std::string name, int size = 0, TFieldKind kind = fkData);
  // Removes every persistent field (only while closed).
  void ClearFields();

  const TFields& Fields() const { return fields_; }
  int FieldCount() const { return fields_.Count(); }
  // Case-insensitive. FieldByName raises EDatabaseError "Field '<name>' not found".
  TField* FindField(std::string_view name) const;
  TField& FieldByName(std::string_view name) const;
  // "a;b;c" -> the fields in that order (FieldByName for each).
  std::vector<TField*> GetFieldList(std::string_view names) const;
  // Value of one field, or an array of values for a ";"-separated list.
  Variant FieldValues(std::string_view names) const;
  // Writes one field, or several from an array.
  void SetFieldValues(std::string_view names, const Variant& value);

  // ---- Open and close --------------------------------------------------------------------
  // Open: BeforeOpen, fetch, fields bound to the packet's columns (a persistent data field
  // without a column raises EDatabaseError "Field '<name>' not found" and the dataset stays
  // closed), browse on the first record, AfterOpen, AfterScroll. Opening an open dataset does
  // nothing. Close: BeforeClose, rows and dynamic fields dropped, AfterClose.
  void Open();
  void Close();
  bool Active() const { return state_ != dsInactive; }
  void SetActive(bool active) { active ? Open() : Close(); }
  TDataSetState State() const { return state_; }

  // ---- Navigation ------------------------------------------------------------------------
  void First();
  void Last();
  void Next();
  void Prior();
  // Moves by `distance` visible records (stops at the ends); returns the distance moved.
  int MoveBy(int distance);
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  // Visible records; 0 when closed.
  int RecordCount() const;
  bool IsEmpty() const { return RecordCount() == 0; }
  // 1-based position of the current record in the view; 0 when there is none, -1 in insert.
  int RecNo() const;
  void SetRecNo(int recNo);

  // Reads a visible record without making it current, as a grid drawing its rows does: while
  // `reader` runs, every field reads record `recNo` (1-based) and its calculated fields, which
  // are computed for it first (OnCalcFields runs). No scroll events, no data-source
  // notifications, and the current record (with any pending edit) is as it was afterwards.
  // EDatabaseError when recNo is outside 1 .. RecordCount().
  void ReadRecord(int recNo, const std::function<void()>& reader);

  // What OnCalcFields is computing. A handler may need to tell the record at the cursor from a
  // row read in place (ReadRecord: a grid drawing its visible page), the record being keyed from
  // a stored row, and a row still as the provider sent it from one changed since. Outside
  // OnCalcFields it describes the current record; without one it is all defaults.
  struct TCalcRecordInfo {
    bool Current = false;              // the record at the cursor, not a row read in place
    TDataSetState State = dsInactive;  // dsEdit / dsInsert: the edit buffer; dsBrowse: a stored row
    bool Fetched = false;  // a stored row whose values are those the provider sent (Open,
                           // Refresh): not inserted since, not changed by a post
  };
  TCalcRecordInfo CalcRecord() const;
  // The value of the packet column `column` (case-insensitive) of the record CalcRecord
  // describes: for columns the provider sends beside the persistent fields, such as the display
  // columns a list query selects under the calculated fields' names. True only for a Fetched
  // record whose packet has that column; otherwise false and `value` is left as it was, so a
  // calculated value is never taken from a row whose data changed after it was read.
  bool FetchedValue(std::string_view column, Variant& value) const;

  TBookmark GetBookmark() const;
  // EDatabaseError "Record not found" for a bookmark that is no longer valid.
  void GotoBookmark(const TBookmark& bookmark);
  bool BookmarkValid(const TBookmark& bookmark) const;
  void FreeBookmark(TBookmark&) {}
  TBookmark Bookmark() const { return GetBookmark(); }
  void SetBookmark(const TBookmark& b) { GotoBookmark(b); }

  // First visible record (in view order) whose fields equal the values, then the cursor moves
  // there (after scroll runs) and the result is true; otherwise false and the cursor stays.
  // `keyFields` is "a" or "a;b"; `keyValues` one value, or an array of one value per field.
  // Values are compared as the field's kind (a text key against a number field is read as a
  // number; a key that cannot be converted matches nothing); a Null key matches null values.
  // Pending edits are posted first (CheckBrowseMode).
  bool Locate(std::string_view keyFields, const Variant& keyValues, TLocateOptions options = 0);
  // The same search without moving: the value of `resultFields` ("x", or "x;y" for an array)
  // of the row found, Null when none.
  Variant Lookup(std::string_view keyFields, const Variant& keyValues,
                 std::string_view resultFields);

  // ---- Editing ---------------------------------------------------------------------------
  void Edit();
  void Insert();
  void Append();
  void Post();
  void Cancel();
  void Delete();
  // Posts pending edits that changed something, cancels the others.
  void CheckBrowseMode();
  // Re-reads the rows (TClientDataSet: from the provider): BeforeRefresh, AfterRefresh.
  virtual void Refresh();
  // Appends a record with the values in field order and posts it.
  void AppendRecord(const std::vector<Variant>& values);
  // True once a field of the edit buffer was written.
  bool Modified() const { return modified_; }
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool r) { read_only_ = r; }
  bool CanModify() const { return Active() && !read_only_; }
  TUpdateStatus UpdateStatus() const;

  // ---- Filters and order -----------------------------------------------------------------
  // Filter expressions: field names (bare, [bracketed] or "quoted"), numbers, 'texts' ('' for a
  // quote), NULL, TRUE, FALSE; = <> != < > <= >=, LIKE ('%' any text, '_' one character),
  // IN (v, ...), IS [NOT] NULL, + - * /, AND, OR, NOT, parentheses; UPPER(), LOWER(), TRIM().
  // A text compared with a date field is read as a date (dd/MM/yyyy or yyyy-mm-dd); with a
  // number field, as a number. A comparison with a null value is unknown and unknown rows are
  // left out. "x = NULL" means "x IS NULL". A bad expression raises EDatabaseError when the
  // filter is applied (Filtered true, or a new text while filtered) and leaves the old one.
  const std::string& Filter() const { return filter_text_; }
  void SetFilter(std::string filter);
  bool Filtered() const { return filtered_; }
  void SetFiltered(bool filtered);
  TFilterOptions FilterOptions() const { return filter_options_; }
  void SetFilterOptions(TFilterOptions o);
  // Also consulted while Filtered is true.
  TFilterRecordEvent OnFilterRecord;
  // "a;b": the view is ordered by these fields ascending (nulls first, texts by byte order),
  // stable on ties; empty: natural order. The current record stays current.
  const std::string& IndexFieldNames() const { return index_field_names_; }
  void SetIndexFieldNames(std::string names);

  // ---- Controls --------------------------------------------------------------------------
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disable_count_ > 0; }
  // Default true.
  bool AutoCalcFields() const { return auto_calc_fields_; }
  void SetAutoCalcFields(bool on) { auto_calc_fields_ = on; }

  // ---- Events ----------------------------------------------------------------------------
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, OnNewRecord;
  TDataSetNotifyEvent BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost;
  TDataSetNotifyEvent BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete;
  TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
  TDataSetNotifyEvent BeforeScroll, AfterScroll;
  TDataSetNotifyEvent OnCalcFields;
  TDataSetErrorEvent OnPostError;

 protected:
  // One stored row.
  struct TRecordData {
    std::vector<Variant> Values;    // in column order
    std::vector<Variant> Original;  // the values as read, once modified or deleted
    TUpdateStatus Status = usUnmodified;
    bool Dead = false;  // gone from the dataset and from the log
    // The values are those the provider sent (Open, Refresh); cleared when a post or the server
    // changes them (see CalcRecord).
    bool Fetched = false;
  };

  // Supplies the rows on Open. The packet's rows are moved into the dataset.
  virtual TDataPacket FetchPacket() = 0;
  // Runs after AfterPost / AfterDelete (a client dataset that applies by itself does it here).
  virtual void AfterPostApply() {}
  virtual void AfterDeleteApply() {}
  // Runs in Cancel once the edit buffer is dropped, before the view is updated and AfterCancel.
  virtual void EditCancelled() {}

  void CheckActive() const;
  void CheckInactive() const;
  void CheckBrowse() const;

  // The row store and the log, for TClientDataSet.
  const std::vector<TFieldDescriptor>& Columns() const { return columns_; }
  std::vector<TRecordData>& Rows() { return rows_; }
  int ColumnOf(std::string_view name) const;  // -1 when absent
  // Row id of the current record, -1 when none.
  int64_t CurrentRowId() const;
  // Rebuilds the view after the store changed; keeps `rowId` current when still visible (else
  // the record at the same position), recomputes calculated fields and tells the data sources.
  void Resync(int64_t rowId);
  // Replaces the rows with a new packet keeping the fields (Refresh).
  void ReloadPacket(TDataPacket packet);
  bool EditBufferActive() const { return buffer_active_; }
  void NotifyDataSetChanged();
  void CalculateFields();
  // Drops every row (not logged).
  void ClearRows();
  // Puts the cursor on the row without scroll events (browse state only); false when the row
  // is not visible.
  bool MoveCursorTo(int64_t rowId);
  // The data field bound to a column, nullptr when none.
  TField* FieldOfColumn(int column) const;
  // The key (pfInKey) data fields; empty when none is marked.
  std::vector<TField*> KeyFieldsOf() const;
  // Runs an event from a copy of it, so that the handler may replace it.
  void Fire(const TDataSetNotifyEvent& e) {
    if (e) {
      TDataSetNotifyEvent copy = e;
      copy(*this);
    }
  }

 private:
  friend class TField;
  friend class TDataSource;
  friend class TFilterExpression;

  // Field access.
  const Variant& ReadValue(const TField& f) const;
  void WriteValue(TField& f, const Variant& converted);  // steps 4..7 of field.h
  void FieldWritten(TField& f);
  const std::vector<Variant>* CurrentValues() const;
  const std::vector<Variant>* OriginalValues() const;
  bool AcceptsFieldWrite(const TField& f) const;

  void LoadPacket(TDataPacket packet);
  void BindFields();
  void RebuildView();
  bool RowVisible(const TRecordData& r) const;
  void SetCurrent(int viewIndex);
  void DoScroll(int viewIndex, bool eof, bool bof);
  void SetState(TDataSetState s);
  void StartInsert(bool append);
  void CheckRequiredFields();
  int64_t StorePost();  // returns the row id
  int FindRow(const std::vector<TField*>& fields, const Variant& keyValues,
              TLocateOptions options) const;
  std::unique_ptr<TFilterExpression> CompileFilter(const std::string& text) const;

  // Data sources.
  void AddDataSource(TDataSource* ds);
  void RemoveDataSource(TDataSource* ds);
  void NotifyStateChange();
  void NotifyDataChange(TField* field);
  void NotifyUpdateData();

  std::string name_;
  TDataSetState state_ = dsInactive;
  std::vector<std::unique_ptr<TField>> persistent_;
  std::vector<std::unique_ptr<TField>> dynamic_;
  TFields fields_;
  std::unordered_map<std::string, TField*> field_map_;  // lower-case name -> field
  std::vector<TField*> calc_fields_;                    // calculated and look-up, by slot

  std::vector<TFieldDescriptor> columns_;
  std::vector<TRecordData> rows_;
  std::vector<int64_t> order_;  // live rows in natural order
  std::vector<int64_t> view_;   // visible rows
  int cur_ = -1;                // index into view_
  bool eof_ = true;
  bool bof_ = true;
  uint64_t generation_ = 0;

  std::vector<Variant> buffer_;  // edit buffer
  bool buffer_active_ = false;
  int64_t insert_before_ = -1;  // row id the insert goes before; -1 at the end
  int insert_return_ = -1;      // view index to return to on cancel
  bool modified_ = false;
  std::vector<Variant> calc_values_;
  bool calculating_ = false;
  const std::vector<Variant>* filter_row_ = nullptr;  // the row OnFilterRecord or ReadRecord reads
  int64_t read_row_ = -1;  // the row id ReadRecord reads; -1 when it reads the edit buffer
  TDataSetState calc_saved_state_ = dsInactive;  // the state OnCalcFields interrupted

  std::string filter_text_;
  bool filtered_ = false;
  TFilterOptions filter_options_ = 0;
  std::unique_ptr<TFilterExpression> filter_;
  std::string index_field_names_;
  std::vector<TField*> index_fields_;

  bool read_only_ = false;
  bool auto_calc_fields_ = true;
  int disable_count_ = 0;
  TDataSetState disable_state_ = dsInactive;
  std::vector<TDataSource*> data_sources_;
};

}  // namespace zn
