/*
 * Holds fetched rows in memory and lets callers move through them, edit, filter, sort and search
 * them. A packet's rows land in rows_, where a row's index is its id; order_ lists the ids in
 * dataset order, view_ keeps the visible ones (sorted when an index is set), and cur_ is a
 * position in view_. Edits go to buffer_ and reach rows_ only in StorePost, which marks the row as
 * changed; deleted rows are only flagged, so ids stay valid until the next load. Any change to
 * rows, filter or index must rebuild view_ and then place cur_ again.
 */
#include "platform/data/dataset.h"

#include <algorithm>
#include <cctype>
#include <numeric>

#include "platform/data/data_source.h"
#include "platform/data/filter_expr.h"
#include "rtl/sys_utils.h"

namespace zn {
namespace {

// Shared static null, so that functions returning a const reference have something to refer to
// when there is no value.
const Variant& NullValue() {
  static const Variant kNull = Variant::Null();
  return kNull;
}

// Makes the keys of field_map_. The cast matters because tolower is undefined for negative char
// values.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Cuts at semicolons, trims, and drops empty pieces: "ID; ;NAME;" gives ID and NAME. An empty text
// gives no names.
std::vector<std::string> SplitNames(std::string_view names) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= names.size()) {
    size_t end = names.find(';', start);
    if (end == std::string_view::npos) end = names.size();
    std::string n = Trim(names.substr(start, end - start));
    if (!n.empty()) out.push_back(std::move(n));
    start = end + 1;
  }
  return out;
}

// Unknown and blob types count as text, so their values are compared without a numeric conversion.
// Booleans and dates belong neither here nor to IsNumberField; callers handle them apart.
bool IsTextField(const TField& f) {
  switch (f.DataType()) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftMemo:
    case TFieldType::ftBlob:
    case TFieldType::ftUnknown:
      return true;
    default:
      return false;
  }
}

bool IsNumberField(const TField& f) {
  switch (f.DataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
      return true;
    default:
      return false;
  }
}

// A search key prepared for one field (Locate, Lookup).
struct TKeyMatcher {
  const TField* field = nullptr;
  int column = -1;
  // A null or empty key looks for rows whose value is null or empty.
  bool null_key = false;
  bool impossible = false;  // the key cannot be read as the field's kind
  // Selects which of the members below holds the key; dates share `number` with the numeric kind.
  enum { kText, kNumber, kDate, kBool } kind = kText;
  std::string text;
  double number = 0;
  bool boolean = false;
  bool case_insensitive = false;
  bool partial = false;

  // Converts the key once per search, so that Matches only has to convert the row's side. A key
  // that cannot be converted does not raise: it sets `impossible` and then matches no row.
  void Prepare(const TField& f, int col, const Variant& key, TLocateOptions options) {
    field = &f;
    column = col;
    if (key.IsNullOrEmpty()) {
      null_key = true;
      return;
    }
    try {
      if (IsTextField(f)) {
        kind = kText;
        text = key.AsString();
        // The locate options are read for text only; numbers, dates and booleans ignore them.
        case_insensitive = options & loCaseInsensitive;
        partial = options & loPartialKey;
        // The key is upper-cased here and the row's value in Matches; both sides need the same
        // treatment.
        if (case_insensitive) text = AnsiUpperCase(text);
      } else if (IsNumberField(f)) {
        kind = kNumber;
        if (key.VarType() == TVarType::varString) {
          // Text is accepted as a number after trimming: " 12 " finds 12, while "abc" finds
          // nothing.
          if (!TryStrToFloat(Trim(key.AsString()), number)) impossible = true;
        } else {
          number = key.AsFloat();
        }
      } else if (f.DataType() == TFieldType::ftDateTime) {
        kind = kDate;
        number = key.AsDateTime();
      } else {
        kind = kBool;
        boolean = key.AsBoolean();
      }
    } catch (const EConvertError&) {
      impossible = true;
    }
  }

  bool Matches(const std::vector<Variant>& row) const {
    // A column beyond the end of the row reads as null.
    const Variant& v = size_t(column) < row.size() ? row[size_t(column)] : NullValue();
    if (null_key) return v.IsNullOrEmpty();
    // A key with a value never matches a null, not even with loPartialKey.
    if (impossible || v.IsNullOrEmpty()) return false;
    try {
      switch (kind) {
        case kText: {
          std::string s = v.AsString();
          if (case_insensitive) s = AnsiUpperCase(s);
          // Compares only the first text.size() characters: key "Mar" accepts "Maria" but not the
          // shorter "Ma".
          if (partial) return s.compare(0, text.size(), text) == 0;
          return s == text;
        }
        case kNumber:
          return field->ValueOf(v).AsFloat() == number;
        case kDate:
          return field->ValueOf(v).AsDateTime() == number;
        case kBool:
          return field->ValueOf(v).AsBoolean() == boolean;
      }
    } catch (const EConvertError&) {
      // A stored value that cannot be converted is simply no match, and the search goes on.
      return false;
    }
    return false;
  }
};

// Orders two stored values of a field: nulls first, then by the field's kind.
int CompareValues(const TField& f, const Variant& a, const Variant& b) {
  const bool an = a.IsNullOrEmpty(), bn = b.IsNullOrEmpty();
  // Two nulls are equal (0); a null against a value gives -1, and a value against a null gives 1.
  if (an || bn) return an == bn ? 0 : an ? -1 : 1;
  try {
    if (IsTextField(f)) return CompareStr(a.AsString(), b.AsString());
    double x, y;
    if (f.DataType() == TFieldType::ftBoolean) {
      // The booleans become 0 and 1, so false sorts before true.
      x = f.ValueOf(a).AsBoolean();
      y = f.ValueOf(b).AsBoolean();
    } else {
      x = f.ValueOf(a).AsFloat();
      y = f.ValueOf(b).AsFloat();
    }
    return x < y ? -1 : x > y ? 1 : 0;
  } catch (const EConvertError&) {
    return CompareStr(VarToStr(a), VarToStr(b));
  }
}

}  // namespace

// ---- TFields ---------------------------------------------------------------------------------

TField& TFields::operator[](int index) const {
  if (index < 0 || index >= Count())
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  return *items_[size_t(index)];
}

// Walks the list ignoring case and returns nullptr when nothing fits; TDataSet::FindField uses its
// map instead.
TField* TFields::FindField(std::string_view name) const {
  for (TField* f : items_)
    if (SameText(f->FieldName(), name)) return f;
  return nullptr;
}

// ---- Construction and fields -----------------------------------------------------------------

TDataSet::TDataSet() = default;

TDataSet::~TDataSet() {
  // Data sources are not owned; each one drops its pointer to this dataset. This destructor does
  // not run Close or its events.
  for (TDataSource* ds : data_sources_) ds->DataSetGone();
}

void TDataSet::CheckActive() const {
  if (!Active()) throw EDatabaseError("No se puede realizar esta operación con los datos cerrados");
}

void TDataSet::CheckInactive() const {
  if (Active()) throw EDatabaseError("No se puede realizar esta operación con los datos abiertos");
}

// Unlike CheckBrowseMode, which ends a pending edit, this one raises when the dataset is not
// browsing.
void TDataSet::CheckBrowse() const {
  CheckActive();
  if (state_ != dsBrowse) throw EDatabaseError("Dataset not in browse mode");
}

TField* TDataSet::AddField(std::unique_ptr<TField> field) {
  CheckInactive();
  if (!field) throw EDatabaseError("No field given");
  // Names are unique without regard to case: "Id" is refused when "ID" exists. The test comes
  // before the field is taken over, so a refusal leaves the dataset as it was.
  std::string key = Lower(field->FieldName());
  if (field_map_.count(key))
    throw EDatabaseError("Duplicate field name '" + field->FieldName() + "'");
  TField* f = field.get();
  f->dataset_ = this;
  f->index_ = fields_.Count();
  persistent_.push_back(std::move(field));
  // fields_ and field_map_ hold plain pointers; the field itself belongs to persistent_.
  fields_.items_.push_back(f);
  field_map_[key] = f;
  return f;
}

TField* TDataSet::AddField(TFieldType type, std::string name, int size, TFieldKind kind) {
  std::unique_ptr<TField> f = CreateField(type, std::move(name), size);
  // The kind must be set before the field is added, since BindFields gives data fields a column
  // and other kinds a calculation slot.
  f->SetFieldKind(kind);
  return AddField(std::move(f));
}

void TDataSet::ClearFields() {
  CheckInactive();
  // The list and the map point into persistent_, so the three are emptied together.
  persistent_.clear();
  fields_.items_.clear();
  field_map_.clear();
}

TField* TDataSet::FindField(std::string_view name) const {
  // The map's keys are lower case, so the name is lowered before the search.
  auto it = field_map_.find(Lower(name));
  return it == field_map_.end() ? nullptr : it->second;
}

TField& TDataSet::FieldByName(std::string_view name) const {
  TField* f = FindField(name);
  if (!f) throw EDatabaseError("Field '" + std::string(name) + "' not found");
  return *f;
}

// Keeps the order of the names and raises on the first unknown one. An empty text gives an empty
// list.
std::vector<TField*> TDataSet::GetFieldList(std::string_view names) const {
  std::vector<TField*> out;
  for (const std::string& n : SplitNames(names)) out.push_back(&FieldByName(n));
  return out;
}

Variant TDataSet::FieldValues(std::string_view names) const {
  std::vector<TField*> list = GetFieldList(names);
  // One name gives the bare value, several give an array in the order of the names.
  // CalculateFields and FindRow rely on this shape for composite keys.
  if (list.size() == 1) return list[0]->Value();
  std::vector<Variant> values;
  for (TField* f : list) values.push_back(f->Value());
  return Variant::Array(std::move(values));
}

void TDataSet::SetFieldValues(std::string_view names, const Variant& value) {
  std::vector<TField*> list = GetFieldList(names);
  if (list.size() == 1) {
    list[0]->SetValue(value);
    return;
  }
  // The number of values is checked before the first write, so a wrong count changes no field.
  if (!value.IsArray() || value.ArrayLength() != list.size())
    throw EDatabaseError("One value per field is needed for '" + std::string(names) + "'");
  for (size_t i = 0; i < list.size(); ++i) list[i]->SetValue(value[i]);
}

// Position of a column in the loaded packet, ignoring case; -1 when the packet does not have it.
int TDataSet::ColumnOf(std::string_view name) const {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (SameText(columns_[i].Name, name)) return int(i);
  return -1;
}

TField* TDataSet::FieldOfColumn(int column) const {
  for (TField* f : fields_.items_)
    if (f->kind_ == fkData && f->column_ == column) return f;
  return nullptr;
}

// Key fields in field order. ReloadPacket uses them to find the current record again; the list is
// empty when no data field carries pfInKey.
std::vector<TField*> TDataSet::KeyFieldsOf() const {
  std::vector<TField*> out;
  for (TField* f : fields_.items_)
    if (f->kind_ == fkData && f->ProviderFlags().Contains(pfInKey)) out.push_back(f);
  return out;
}

// ---- Field access ----------------------------------------------------------------------------

const std::vector<Variant>* TDataSet::CurrentValues() const {
  // The order of these tests matters: a row being filtered or read in place hides the edit buffer,
  // and the buffer hides the stored row. nullptr means there is no record to read.
  if (filter_row_) return filter_row_;
  if (buffer_active_) return &buffer_;
  if (cur_ >= 0 && size_t(cur_) < view_.size()) return &rows_[size_t(view_[size_t(cur_)])].Values;
  return nullptr;
}

const std::vector<Variant>* TDataSet::OriginalValues() const {
  // A record being inserted, or inserted and not yet applied, has no earlier values.
  if (buffer_active_ && state_ == dsInsert) return nullptr;
  if (cur_ < 0 || size_t(cur_) >= view_.size()) return nullptr;
  const TRecordData& r = rows_[size_t(view_[size_t(cur_)])];
  if (r.Status == usInserted) return nullptr;
  // Original is filled only when a row is first changed or deleted, so an empty one means that
  // Values are still the original ones.
  return r.Original.empty() ? &r.Values : &r.Original;
}

const Variant& TDataSet::ReadValue(const TField& f) const {
  if (f.kind_ != fkData) {
    // Calculated and look-up fields read from the slots that CalculateFields fills for the current
    // record.
    if (f.calc_slot_ >= 0 && size_t(f.calc_slot_) < calc_values_.size())
      return calc_values_[size_t(f.calc_slot_)];
    return NullValue();
  }
  const std::vector<Variant>* v = CurrentValues();
  // Without a record, or for a field not bound to a column, the value reads as null instead of
  // raising.
  if (!v || f.column_ < 0 || size_t(f.column_) >= v->size()) return NullValue();
  return (*v)[size_t(f.column_)];
}

// Returns true for a write made inside OnCalcFields, false for an ordinary write during an edit or
// insert, and raises in any other case.
bool TDataSet::AcceptsFieldWrite(const TField& f) const {
  if (state_ == dsCalcFields) {
    // While fields are being calculated the record itself must not change, so only fields with a
    // calculation slot can be written.
    if (f.kind_ == fkData) throw EDatabaseError("Los datos no están en edición ni en inserción");
    if (f.calc_slot_ < 0) throw EDatabaseError("Field '" + f.FieldName() + "' is not bound");
    return true;
  }
  if (state_ != dsEdit && state_ != dsInsert)
    throw EDatabaseError("Los datos no están en edición ni en inserción");
  // The read-only mark does not stop a write to a look-up field.
  if (f.read_only_ && f.kind_ != fkLookup)
    throw EDatabaseError("El campo '" + f.DisplayLabel() + "' no se puede modificar");
  if (f.kind_ == fkData ? f.column_ < 0 : f.calc_slot_ < 0)
    throw EDatabaseError("Field '" + f.FieldName() + "' is not bound");
  return false;
}

// Stores an already converted value, then runs OnChange, then recalculates, and tells the controls
// last so that they read the new calculated values too.
void TDataSet::WriteValue(TField& f, const Variant& converted) {
  // OnValidate may have changed the state (a handler that cancels, say).
  if (state_ != dsEdit && state_ != dsInsert)
    throw EDatabaseError("Los datos no están en edición ni en inserción");
  if (f.kind_ == fkData) {
    buffer_[size_t(f.column_)] = converted;
    // Only data fields count as a modification. CheckBrowseMode reads this flag to choose between
    // posting and cancelling.
    modified_ = true;
  } else {
    calc_values_[size_t(f.calc_slot_)] = converted;
  }
  if (f.OnChange) {
    // The handler is copied first, so it can replace or clear OnChange while it is running.
    TFieldNotifyEvent handler = f.OnChange;
    try {
      handler(f);
    } catch (...) {
      // The value is already in the buffer when the handler raises, so the controls must show it
      // before the error goes on.
      NotifyDataChange(&f);
      throw;
    }
  }
  // The state is tested again because OnChange may have posted or cancelled the record.
  if (f.kind_ == fkData && auto_calc_fields_ && (state_ == dsEdit || state_ == dsInsert))
    CalculateFields();
  NotifyDataChange(&f);
}

void TDataSet::CalculateFields() {
  // Fills the slots for whatever record CurrentValues gives at this moment: look-up fields first,
  // then OnCalcFields, whose handler can therefore read the look-up results.
  if (calc_fields_.empty() && !OnCalcFields) return;
  // A handler can cause another calculation, for example by moving the cursor; the nested call
  // returns at once.
  if (calculating_) return;
  // Cleared before anything else, so no value of the previous record remains, even when there is
  // no record now.
  for (Variant& v : calc_values_) v = Variant::Null();
  if (!CurrentValues()) return;
  calculating_ = true;
  const TDataSetState saved = state_;
  try {
    for (TField* f : calc_fields_) {
      if (f->kind_ != fkLookup) continue;
      TDataSet* ds = f->lookup_dataset_;
      if (!ds || !ds->Active()) continue;
      Variant key = FieldValues(f->key_fields_);
      // In a composite key one null part is enough to skip the look-up.
      bool nullKey = key.IsNullOrEmpty();
      if (key.IsArray())
        for (const Variant& k : key.ArrayItems()) nullKey = nullKey || k.IsNullOrEmpty();
      if (nullKey) continue;  // no key, no look-up: the field stays null
      calc_values_[size_t(f->calc_slot_)] =
          ds->Lookup(f->lookup_key_fields_, key, f->lookup_result_field_);
    }
    if (OnCalcFields) {
      TDataSetNotifyEvent handler = OnCalcFields;
      // calc_saved_state_ lets CalcRecord report the real state while state_ is dsCalcFields.
      calc_saved_state_ = saved;
      state_ = dsCalcFields;
      handler(*this);
      state_ = saved;
    }
  } catch (...) {
    // Both the state and the guard must be restored when a handler raises; with the guard left
    // set, no field would be calculated again.
    state_ = saved;
    calculating_ = false;
    throw;
  }
  calculating_ = false;
}

// ---- Open and close --------------------------------------------------------------------------

void TDataSet::Open() {
  if (Active()) return;
  Fire(BeforeOpen);
  // Fetched outside the try block: if the fetch fails nothing has been loaded, and the dataset is
  // still closed.
  TDataPacket packet = FetchPacket();
  try {
    LoadPacket(std::move(packet));
    if (filtered_ && !Trim(filter_text_).empty()) filter_ = CompileFilter(filter_text_);
  } catch (...) {
    // Loading can fail halfway, on a missing column or a bad filter text. This puts back the shape
    // of a closed dataset: no rows, no dynamic fields, and the persistent fields listed but not
    // bound.
    rows_.clear();
    columns_.clear();
    order_.clear();
    dynamic_.clear();
    fields_.items_.clear();
    field_map_.clear();
    for (auto& f : persistent_) {
      f->column_ = -1;
      fields_.items_.push_back(f.get());
      field_map_[Lower(f->FieldName())] = f.get();
    }
    throw;
  }
  // Bookmarks carry this number, so those taken from an earlier load are no longer valid.
  ++generation_;
  // Set before RebuildView, because RowVisible puts back the state it finds after each call of the
  // filter handler.
  state_ = dsBrowse;
  RebuildView();
  cur_ = view_.empty() ? -1 : 0;
  bof_ = true;
  // An empty dataset opens with both ends reached, so a loop that runs until the end does not
  // start.
  eof_ = view_.empty();
  NotifyStateChange();
  // Done before the data change is announced, so that controls find the calculated values ready.
  CalculateFields();
  NotifyDataChange(nullptr);
  Fire(AfterOpen);
  Fire(AfterScroll);
}

void TDataSet::LoadPacket(TDataPacket packet) {
  columns_ = std::move(packet.Fields);
  rows_.clear();
  rows_.reserve(packet.Rows.size());
  for (auto& r : packet.Rows) {
    TRecordData d;
    d.Values = std::move(r);
    // Short rows are filled with nulls, so a bound column index is valid in every row.
    if (d.Values.size() < columns_.size()) d.Values.resize(columns_.size(), Variant::Null());
    // Marks values that are still as they came; StorePost clears the mark when the row changes.
    d.Fetched = true;
    rows_.push_back(std::move(d));
  }
  order_.resize(rows_.size());
  // Ids are positions in rows_: three rows give the order 0, 1, 2.
  std::iota(order_.begin(), order_.end(), int64_t(0));
  BindFields();
}

// Ties each field to its column by name. With persistent fields, only those are used; otherwise
// one dynamic field per column is created at the first load and kept for later ones.
void TDataSet::BindFields() {
  calc_fields_.clear();
  if (persistent_.empty()) {
    if (dynamic_.empty()) {
      for (size_t i = 0; i < columns_.size(); ++i) {
        const TFieldDescriptor& d = columns_[i];
        std::unique_ptr<TField> f = CreateField(d.DataType, d.Name, d.Size);
        f->SetRequired(d.Required);
        f->dataset_ = this;
        f->index_ = int(fields_.items_.size());
        f->column_ = int(i);
        std::string key = Lower(d.Name);
        // When two columns share a name, both get a field but the name finds the first.
        if (!field_map_.count(key)) field_map_[key] = f.get();
        fields_.items_.push_back(f.get());
        dynamic_.push_back(std::move(f));
      }
    } else {
      // On a reload the same field objects are bound to the new columns, so pointers that callers
      // hold stay good; a column may change place but not disappear.
      for (auto& f : dynamic_) {
        f->column_ = ColumnOf(f->FieldName());
        if (f->column_ < 0) throw EDatabaseError("Field '" + f->FieldName() + "' not found");
      }
    }
  } else {
    for (auto& f : persistent_) {
      f->column_ = -1;
      f->calc_slot_ = -1;
      if (f->kind_ == fkData) {
        f->column_ = ColumnOf(f->FieldName());
        if (f->column_ < 0) throw EDatabaseError("Field '" + f->FieldName() + "' not found");
      } else {
        // Slots are numbered in the order the fields are met, and calc_values_ below has one entry
        // for each.
        f->calc_slot_ = int(calc_fields_.size());
        calc_fields_.push_back(f.get());
      }
    }
  }
  calc_values_.assign(calc_fields_.size(), Variant::Null());
  index_fields_.clear();
  if (!Trim(index_field_names_).empty()) {
    // The names are resolved again at every load, since closing destroys dynamic fields and the
    // old pointers with them.
    index_fields_ = GetFieldList(index_field_names_);
    for (TField* f : index_fields_)
      if (f->kind_ != fkData)
        throw EDatabaseError("Field '" + f->FieldName() + "' cannot be used in an index");
  }
}

// Drops the rows together with a pending edit and any logged changes; nothing is posted here and
// the cancel events do not run.
void TDataSet::Close() {
  if (!Active()) return;
  Fire(BeforeClose);
  buffer_active_ = false;
  buffer_.clear();
  modified_ = false;
  rows_.clear();
  rows_.shrink_to_fit();
  columns_.clear();
  order_.clear();
  view_.clear();
  cur_ = -1;
  eof_ = bof_ = true;
  calc_values_.clear();
  filter_.reset();
  // Dynamic fields live only while the dataset is open, so pointers to them must not be kept past
  // this point.
  if (!dynamic_.empty()) {
    fields_.items_.clear();
    field_map_.clear();
    dynamic_.clear();
  }
  // Persistent fields survive; without a column they read as null.
  for (auto& f : persistent_) f->column_ = -1;
  state_ = dsInactive;
  NotifyStateChange();
  Fire(AfterClose);
}

void TDataSet::ReloadPacket(TDataPacket packet) {
  // The key values must be read before the rows are replaced, as they come from the current
  // record.
  std::vector<TField*> keys = KeyFieldsOf();
  std::vector<Variant> keyValues;
  for (TField* f : keys) keyValues.push_back(f->Value());
  const int oldPos = cur_;
  columns_ = std::move(packet.Fields);
  rows_.clear();
  rows_.reserve(packet.Rows.size());
  for (auto& r : packet.Rows) {
    TRecordData d;
    d.Values = std::move(r);
    if (d.Values.size() < columns_.size()) d.Values.resize(columns_.size(), Variant::Null());
    d.Fetched = true;
    rows_.push_back(std::move(d));
  }
  order_.resize(rows_.size());
  std::iota(order_.begin(), order_.end(), int64_t(0));
  // Row ids now mean other rows, so bookmarks taken before the reload are refused.
  ++generation_;
  BindFields();
  RebuildView();
  int pos = -1;
  if (!keys.empty() && oldPos >= 0)
    pos = FindRow(keys, keys.size() == 1 ? keyValues[0] : Variant::Array(keyValues), 0);
  // Without a key match the old position is kept within bounds: position 7 with 5 rows left
  // becomes min(7, 4) = 4, and no position (-1) becomes 0.
  if (pos < 0) pos = std::min<int>(oldPos < 0 ? 0 : oldPos, int(view_.size()) - 1);
  cur_ = view_.empty() ? -1 : std::max(pos, 0);
  bof_ = eof_ = view_.empty();
  CalculateFields();
  NotifyDataChange(nullptr);
}

// The columns, the fields and their binding stay, so the dataset remains open and new rows can be
// added. No change is logged.
void TDataSet::ClearRows() {
  rows_.clear();
  order_.clear();
  view_.clear();
  cur_ = -1;
  bof_ = eof_ = true;
  CalculateFields();
  NotifyDataChange(nullptr);
}

// ---- View ------------------------------------------------------------------------------------

bool TDataSet::RowVisible(const TRecordData& r) const {
  if (!filtered_) return true;
  // The text filter goes first; the handler is asked only about rows that pass it, so a row must
  // satisfy both.
  if (filter_ && !filter_->Accepts(r.Values)) return false;
  if (OnFilterRecord) {
    TDataSet* self = const_cast<TDataSet*>(this);
    TFilterRecordEvent handler = OnFilterRecord;
    bool accept = true;
    const TDataSetState saved = state_;
    // Makes every field read in the handler come from the row under test. In the dsFilter state
    // AcceptsFieldWrite refuses writes.
    self->filter_row_ = &r.Values;
    self->state_ = dsFilter;
    try {
      handler(*self, accept);
    } catch (...) {
      // Left in place, this pointer would make all later field reads come from the tested row.
      self->filter_row_ = nullptr;
      self->state_ = saved;
      throw;
    }
    self->filter_row_ = nullptr;
    self->state_ = saved;
    return accept;
  }
  return true;
}

// Leaves cur_ as it was, so each caller has to place the cursor afterwards.
void TDataSet::RebuildView() {
  view_.clear();
  view_.reserve(order_.size());
  for (int64_t id : order_) {
    const TRecordData& r = rows_[size_t(id)];
    // Removed rows keep their slot in rows_ and are skipped here, which is why ids do not shift.
    if (r.Dead || r.Status == usDeleted) continue;
    if (filtered_ && !RowVisible(r)) continue;
    view_.push_back(id);
  }
  if (!index_fields_.empty()) {
    // The sort is stable, so rows with equal keys stay in dataset order.
    std::stable_sort(view_.begin(), view_.end(), [this](int64_t a, int64_t b) {
      const auto& ra = rows_[size_t(a)].Values;
      const auto& rb = rows_[size_t(b)].Values;
      for (TField* f : index_fields_) {
        int c = CompareValues(*f, ra[size_t(f->column_)], rb[size_t(f->column_)]);
        if (c != 0) return c < 0;
      }
      return false;
    });
  }
}

// The id of the stored row under the cursor, or -1 when there is none. During an insert it still
// names the row the cursor was on.
int64_t TDataSet::CurrentRowId() const {
  if (cur_ < 0 || size_t(cur_) >= view_.size()) return -1;
  return view_[size_t(cur_)];
}

// Rebuilds the view and puts the cursor on the given row wherever it is now.
void TDataSet::Resync(int64_t rowId) {
  const int oldPos = cur_;
  RebuildView();
  int pos = -1;
  if (rowId >= 0) {
    auto it = std::find(view_.begin(), view_.end(), rowId);
    if (it != view_.end()) pos = int(it - view_.begin());
  }
  // The row is no longer visible, or none was asked for, so the old position is used: position 4
  // with 4 rows left becomes min(4, 3) = 3.
  if (pos < 0) pos = std::min<int>(std::max(oldPos, 0), int(view_.size()) - 1);
  cur_ = view_.empty() ? -1 : pos;
  if (view_.empty()) {
    bof_ = eof_ = true;
  } else {
    bof_ = eof_ = false;
  }
  CalculateFields();
  NotifyDataChange(nullptr);
}

// Moves without scroll events and without ending an edit: outside browse state, or when the row is
// not visible, it returns false and does nothing.
bool TDataSet::MoveCursorTo(int64_t rowId) {
  if (state_ != dsBrowse) return false;
  auto it = std::find(view_.begin(), view_.end(), rowId);
  if (it == view_.end()) return false;
  const int pos = int(it - view_.begin());
  if (pos != cur_) {
    cur_ = pos;
    bof_ = eof_ = false;
    CalculateFields();
    NotifyDataChange(nullptr);
  }
  return true;
}

// ---- Navigation ------------------------------------------------------------------------------

void TDataSet::SetCurrent(int viewIndex) {
  // Recalculates and tells the controls only when the position really changes.
  const bool changed = viewIndex != cur_;
  cur_ = viewIndex;
  if (changed) {
    CalculateFields();
    NotifyDataChange(nullptr);
  }
}

void TDataSet::DoScroll(int viewIndex, bool eof, bool bof) {
  SetCurrent(viewIndex);
  eof_ = eof;
  bof_ = bof;
}

void TDataSet::First() {
  CheckActive();
  // Ends a pending edit by posting or cancelling it. If that raises, the cursor has not moved and
  // no scroll event has run.
  CheckBrowseMode();
  Fire(BeforeScroll);
  DoScroll(view_.empty() ? -1 : 0, view_.empty(), true);
  Fire(AfterScroll);
}

void TDataSet::Last() {
  CheckActive();
  CheckBrowseMode();
  Fire(BeforeScroll);
  // On an empty view size() - 1 is -1, the value that stands for no record.
  DoScroll(int(view_.size()) - 1, true, view_.empty());
  Fire(AfterScroll);
}

void TDataSet::Next() {
  MoveBy(1);
}
void TDataSet::Prior() {
  MoveBy(-1);
}

// Returns how many records the cursor really moved, negative when going back.
int TDataSet::MoveBy(int distance) {
  CheckActive();
  CheckBrowseMode();
  Fire(BeforeScroll);
  int moved = 0;
  if (view_.empty()) {
    DoScroll(-1, true, true);
  } else {
    const int last = int(view_.size()) - 1;
    const int from = std::max(cur_, 0);
    int to = std::clamp(from + distance, 0, last);
    moved = to - from;
    bool eof = false, bof = false;
    // The end is reached only by trying to pass it. With 5 rows and cur_ at 3, moving by 1 lands
    // on 4 and leaves eof false; moving by 3 is cut to 4, moved is 1, and eof becomes true. A loop
    // that calls Next until Eof therefore still handles the last record.
    if (distance > 0 && moved < distance) eof = true;
    if (distance < 0 && moved > distance) bof = true;
    DoScroll(to, eof, bof);
  }
  Fire(AfterScroll);
  return moved;
}

// Counts the visible rows; deleted and filtered-out ones are not included.
int TDataSet::RecordCount() const {
  return Active() ? int(view_.size()) : 0;
}

// Counts from 1; 0 means no record and -1 a record being inserted.
int TDataSet::RecNo() const {
  if (!Active()) return 0;
  if (state_ == dsInsert) return -1;
  return cur_ < 0 ? 0 : cur_ + 1;
}

void TDataSet::SetRecNo(int recNo) {
  CheckActive();
  CheckBrowseMode();
  if (view_.empty()) return;
  Fire(BeforeScroll);
  // Out-of-range numbers go to the nearest record: 99 among 5 records gives the fifth, 0 the
  // first.
  const int to = std::clamp(recNo - 1, 0, int(view_.size()) - 1);
  DoScroll(to, false, false);
  Fire(AfterScroll);
}

// Runs `reader` with field reads redirected to record recNo. The cursor does not move, no scroll
// event runs and a pending edit stays pending.
void TDataSet::ReadRecord(int recNo, const std::function<void()>& reader) {
  CheckActive();
  if (recNo < 1 || recNo > int(view_.size()))
    throw EDatabaseError("El registro " + std::to_string(recNo) + " no existe");
  // There is one redirection at a time, so calls cannot be nested, nor made from a filter handler.
  if (filter_row_) throw EDatabaseError("A record is already being read");
  const std::vector<Variant>* row = &rows_[size_t(view_[size_t(recNo - 1)])].Values;
  read_row_ = view_[size_t(recNo - 1)];
  // The edited record reads its buffer, as it does when current.
  if (buffer_active_ && state_ == dsEdit && recNo - 1 == cur_) {
    row = &buffer_;
    // With filter_row_ set, -1 tells CalcRecord that the edit buffer is being read and not a
    // stored row.
    read_row_ = -1;
  }
  std::vector<Variant> savedCalc = std::move(calc_values_);
  calc_values_.assign(calc_fields_.size(), Variant::Null());
  const TDataSetState savedState = state_;
  // Restored by a destructor, so it also happens when `reader` or a calculation raises.
  struct Restore {
    TDataSet& ds;
    std::vector<Variant>& calc;
    TDataSetState state;
    ~Restore() {
      ds.filter_row_ = nullptr;
      ds.read_row_ = -1;
      ds.calc_values_ = std::move(calc);
      ds.state_ = state;
    }
  } restore{*this, savedCalc, savedState};
  // Points into rows_ or buffer_, which must stay in place until `reader` returns.
  filter_row_ = row;
  state_ = dsBrowse;  // the handler sees a browsing dataset, not the pending edit
  CalculateFields();
  reader();
}

// Tells a calculation which record it is working on: one read in place, the one being edited, or
// the one under the cursor.
TDataSet::TCalcRecordInfo TDataSet::CalcRecord() const {
  TCalcRecordInfo info;
  if (filter_row_) {
    // A row read in place: the edited record's buffer, or a stored row.
    if (read_row_ < 0) {
      info.State = dsEdit;
    } else {
      info.State = dsBrowse;
      info.Fetched = rows_[size_t(read_row_)].Fetched;
    }
    return info;
  }
  // Inside OnCalcFields state_ only says dsCalcFields, so the state saved before it is used.
  const TDataSetState s = state_ == dsCalcFields ? calc_saved_state_ : state_;
  if (buffer_active_) {
    info.Current = true;
    info.State = s == dsInsert ? dsInsert : dsEdit;
  } else if (cur_ >= 0 && size_t(cur_) < view_.size()) {
    info.Current = true;
    info.State = dsBrowse;
    info.Fetched = rows_[size_t(view_[size_t(cur_)])].Fetched;
  }
  return info;
}

// Gives a column's value only while the record is still as it was fetched. Otherwise it returns
// false and leaves `value` alone. It looks up the column itself, so no field is needed for it.
bool TDataSet::FetchedValue(std::string_view column, Variant& value) const {
  if (!CalcRecord().Fetched) return false;
  const int col = ColumnOf(column);
  const std::vector<Variant>* row = CurrentValues();
  if (col < 0 || !row || size_t(col) >= row->size()) return false;
  value = (*row)[size_t(col)];
  return true;
}

TBookmark TDataSet::GetBookmark() const {
  int64_t id = CurrentRowId();
  if (id < 0) return TBookmark{};
  // The row id survives sorting and filtering, which a position would not.
  return TBookmark{generation_, id};
}

bool TDataSet::BookmarkValid(const TBookmark& b) const {
  // The generation must match before the id means anything; after a reload the same number may
  // belong to another row.
  if (!Active() || b.Row < 0 || b.Generation != generation_ || size_t(b.Row) >= rows_.size())
    return false;
  // A deleted or filtered-out row makes the bookmark invalid for as long as it is not visible.
  return std::find(view_.begin(), view_.end(), b.Row) != view_.end();
}

void TDataSet::GotoBookmark(const TBookmark& b) {
  CheckActive();
  CheckBrowseMode();
  if (!BookmarkValid(b)) throw EDatabaseError("Registro no encontrado");
  auto it = std::find(view_.begin(), view_.end(), b.Row);
  Fire(BeforeScroll);
  DoScroll(int(it - view_.begin()), false, false);
  Fire(AfterScroll);
}

// Returns the position in view_ of the first row that matches every key, or -1. It moves nothing;
// Locate, Lookup and ReloadPacket build on it.
int TDataSet::FindRow(const std::vector<TField*>& fields, const Variant& keyValues,
                      TLocateOptions options) const {
  if (fields.empty()) throw EDatabaseError("No key fields given");
  std::vector<TKeyMatcher> keys(fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    const TField& f = *fields[i];
    if (f.kind_ != fkData)
      throw EDatabaseError("Field '" + f.FieldName() + "' cannot be used as a search key");
    Variant key;
    if (fields.size() == 1) {
      // For a single field, an array of one value is accepted as well as the bare value.
      key = keyValues.IsArray() && keyValues.ArrayLength() == 1 ? keyValues[0] : keyValues;
    } else {
      if (!keyValues.IsArray() || keyValues.ArrayLength() != fields.size())
        throw EDatabaseError("One key value per key field is needed");
      key = keyValues[i];
    }
    keys[i].Prepare(f, f.column_, key, options);
  }
  // Searches the view, so rows hidden by a filter are not found and the current sort decides which
  // match is first.
  for (size_t i = 0; i < view_.size(); ++i) {
    const auto& row = rows_[size_t(view_[i])].Values;
    bool all = true;
    for (const TKeyMatcher& k : keys)
      if (!k.Matches(row)) {
        all = false;
        break;
      }
    if (all) return int(i);
  }
  return -1;
}

bool TDataSet::Locate(std::string_view keyFields, const Variant& keyValues,
                      TLocateOptions options) {
  CheckActive();
  // A pending edit ends before the search, so its posted values can be found.
  CheckBrowseMode();
  int idx = FindRow(GetFieldList(keyFields), keyValues, options);
  // When nothing is found the cursor stays and no scroll event runs.
  if (idx < 0) return false;
  Fire(BeforeScroll);
  DoScroll(idx, false, false);
  Fire(AfterScroll);
  return true;
}

// Reads another record without moving the cursor, firing events or ending an edit. It compares
// stored rows, so values still in the edit buffer are not seen.
Variant TDataSet::Lookup(std::string_view keyFields, const Variant& keyValues,
                         std::string_view resultFields) {
  CheckActive();
  std::vector<TField*> results = GetFieldList(resultFields);
  // Options 0 ask for an exact, case-sensitive match.
  int idx = FindRow(GetFieldList(keyFields), keyValues, 0);
  if (idx < 0) return Variant::Null();
  const auto& row = rows_[size_t(view_[size_t(idx)])].Values;
  auto valueOf = [&](TField* f) {
    // Calculated values exist only for the current record, so only data fields can be results.
    if (f->kind_ != fkData)
      throw EDatabaseError("Field '" + f->FieldName() + "' cannot be a look-up result");
    return f->ValueOf(row[size_t(f->column_)]);
  };
  if (results.size() == 1) return valueOf(results[0]);
  std::vector<Variant> values;
  for (TField* f : results) values.push_back(valueOf(f));
  return Variant::Array(std::move(values));
}

// ---- Editing ---------------------------------------------------------------------------------

void TDataSet::SetState(TDataSetState s) {
  // Listeners hear real changes only.
  if (s == state_) return;
  state_ = s;
  NotifyStateChange();
}

void TDataSet::Edit() {
  CheckActive();
  if (state_ == dsEdit || state_ == dsInsert) return;
  // With no record to edit, a new one is started instead.
  if (view_.empty()) {
    Insert();
    return;
  }
  if (read_only_) throw EDatabaseError("No se pueden modificar datos de solo lectura");
  Fire(BeforeEdit);
  if (state_ != dsBrowse || cur_ < 0) return;  // the handler moved us on
  // The edit works on a copy; the stored row is untouched until StorePost, so Cancel only has to
  // drop the buffer.
  buffer_ = rows_[size_t(view_[size_t(cur_)])].Values;
  buffer_active_ = true;
  modified_ = false;
  SetState(dsEdit);
  NotifyDataChange(nullptr);
  Fire(AfterEdit);
}

void TDataSet::Insert() {
  StartInsert(false);
}
void TDataSet::Append() {
  StartInsert(true);
}

// Starts a new record in the buffer only; it gets a row and an id when it is posted.
void TDataSet::StartInsert(bool append) {
  CheckActive();
  if (read_only_) throw EDatabaseError("No se pueden modificar datos de solo lectura");
  CheckBrowseMode();
  Fire(BeforeInsert);
  Fire(BeforeScroll);
  // Where the cursor goes back to if the insert is cancelled.
  insert_return_ = cur_;
  // Kept as a row id because a position in view_ is not a position in order_ when sorted or
  // filtered. -1 puts the row at the end.
  insert_before_ = append || cur_ < 0 ? -1 : view_[size_t(cur_)];
  buffer_.assign(columns_.size(), Variant::Null());
  buffer_active_ = true;
  modified_ = false;
  for (Variant& v : calc_values_) v = Variant::Null();
  eof_ = bof_ = false;
  SetState(dsInsert);
  try {
    Fire(OnNewRecord);
  } catch (...) {
    // A failing OnNewRecord undoes the insert completely, so the caller gets the error with the
    // dataset browsing again.
    buffer_active_ = false;
    buffer_.clear();
    SetState(dsBrowse);
    cur_ = std::min(insert_return_, int(view_.size()) - 1);
    bof_ = eof_ = view_.empty();
    CalculateFields();
    NotifyDataChange(nullptr);
    throw;
  }
  // Defaults set by OnNewRecord do not count as changes: leaving an untouched new record cancels
  // it instead of posting it.
  modified_ = false;
  NotifyDataChange(nullptr);
  Fire(AfterInsert);
  Fire(AfterScroll);
}

// Stops at the first required data field that is null, in field order.
void TDataSet::CheckRequiredFields() {
  for (TField* f : fields_.items_) {
    if (f->kind_ != fkData || !f->Required()) continue;
    if (f->IsNull())
      throw EDatabaseError("El campo '" + f->DisplayLabel() + "' debe tener un valor");
  }
}

int64_t TDataSet::StorePost() {
  if (state_ == dsInsert) {
    TRecordData r;
    r.Values = std::move(buffer_);
    r.Status = usInserted;
    // The new row takes the next free id and only order_ says where it stands: inserting before
    // row 1 in 0, 1, 2 gives 0, 3, 1, 2.
    const int64_t id = int64_t(rows_.size());
    rows_.push_back(std::move(r));
    auto at =
        insert_before_ < 0 ? order_.end() : std::find(order_.begin(), order_.end(), insert_before_);
    order_.insert(at, id);
    buffer_ = std::vector<Variant>();
    return id;
  }
  const int64_t id = view_[size_t(cur_)];
  TRecordData& row = rows_[size_t(id)];
  bool changed = false;
  // An edit that ends with the same values changes nothing, and the row does not enter the change
  // log.
  for (size_t i = 0; i < buffer_.size() && !changed; ++i)
    if (buffer_[i] != row.Values[i]) changed = true;
  if (changed) {
    // Original is taken at the first change only, so after several edits it still holds the values
    // read from the server. An inserted row stays inserted, without an Original.
    if (row.Status == usUnmodified) {
      row.Original = row.Values;
      row.Status = usModified;
    }
    row.Values = std::move(buffer_);
    row.Fetched = false;
  }
  buffer_ = std::vector<Variant>();
  return id;
}

void TDataSet::Post() {
  CheckActive();
  if (state_ != dsEdit && state_ != dsInsert) return;
  // Controls write what was typed before BeforePost, so the handler sees the final values.
  NotifyUpdateData();
  Fire(BeforePost);
  // BeforePost may have posted or cancelled the record itself.
  if (state_ != dsEdit && state_ != dsInsert) return;
  int64_t rowId = -1;
  // Repeats while OnPostError asks for a retry. The required fields are checked again each time,
  // so the handler must have filled in what was missing.
  for (;;) {
    try {
      CheckRequiredFields();
      rowId = StorePost();
      break;
    } catch (EDatabaseError& e) {
      TDataAction action = daFail;
      if (OnPostError) {
        TDataSetErrorEvent handler = OnPostError;
        handler(*this, e, action);
      }
      if (action == daFail) throw;
      if (action == daAbort) Abort();
    }
  }
  // From here on reads come from the stored row.
  buffer_active_ = false;
  modified_ = false;
  SetState(dsBrowse);
  // The posted values may change the row's place in the sort or hide it through the filter, so the
  // view is rebuilt around its id.
  Resync(rowId);
  Fire(AfterPost);
  // Runs last, when the dataset is browsing and AfterPost is done; a derived class can send the
  // change to the server here.
  AfterPostApply();
}

void TDataSet::Cancel() {
  CheckActive();
  if (state_ != dsEdit && state_ != dsInsert) return;
  Fire(BeforeCancel);
  // Remembered now, because the state is already dsBrowse when the cursor is placed.
  const bool inserting = state_ == dsInsert;
  buffer_active_ = false;
  buffer_.clear();
  modified_ = false;
  SetState(dsBrowse);
  // Lets a derived class undo what it kept for this edit. view_ is examined only after this call,
  // since the override may change it.
  EditCancelled();
  if (inserting) cur_ = std::min(insert_return_, int(view_.size()) - 1);
  if (view_.empty()) {
    cur_ = -1;
    bof_ = eof_ = true;
  } else {
    if (cur_ < 0) cur_ = 0;
    bof_ = eof_ = false;
  }
  CalculateFields();
  NotifyDataChange(nullptr);
  Fire(AfterCancel);
}

void TDataSet::Delete() {
  CheckActive();
  if (state_ == dsInsert) {
    // A record that was never posted has no row to delete, so the insert is just cancelled.
    Cancel();
    return;
  }
  if (view_.empty()) throw EDatabaseError("No se puede realizar esta operación sin registros");
  if (read_only_) throw EDatabaseError("No se pueden modificar datos de solo lectura");
  Fire(BeforeDelete);
  Fire(BeforeScroll);
  // The two handlers may have changed the view, so the current record is checked again.
  if (cur_ < 0 || view_.empty()) return;
  TRecordData& row = rows_[size_t(view_[size_t(cur_)])];
  if (row.Status == usInserted) {
    // The server never saw this row, so there is nothing to send; it just disappears.
    row.Dead = true;
  } else {
    // A row already modified keeps its older Original, the values the server knows it by.
    if (row.Status == usUnmodified) row.Original = row.Values;
    row.Status = usDeleted;
  }
  buffer_active_ = false;
  buffer_.clear();
  modified_ = false;
  SetState(dsBrowse);
  const int pos = cur_;
  RebuildView();
  // The next record takes the deleted one's position. Deleting the last of 5 gives min(4, 3) = 3,
  // the new last one.
  cur_ = view_.empty() ? -1 : std::min(pos, int(view_.size()) - 1);
  bof_ = eof_ = view_.empty();
  CalculateFields();
  NotifyDataChange(nullptr);
  Fire(AfterDelete);
  Fire(AfterScroll);
  AfterDeleteApply();
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  if (state_ != dsEdit && state_ != dsInsert) return;
  // Comes before the test of modified_, because a control may only now write its text and so
  // modify the record.
  NotifyUpdateData();
  if (modified_)
    Post();
  else
    Cancel();
}

void TDataSet::Refresh() {
  CheckActive();
  CheckBrowseMode();
  Fire(BeforeRefresh);
  // The fetch finishes before any row is replaced, so a failed one keeps the rows loaded before.
  ReloadPacket(FetchPacket());
  Fire(AfterRefresh);
}

void TDataSet::AppendRecord(const std::vector<Variant>& values) {
  Append();
  try {
    // Values go to the fields by position; surplus values are ignored and fields without one keep
    // what OnNewRecord gave them.
    for (size_t i = 0; i < values.size() && i < size_t(fields_.Count()); ++i)
      fields_.items_[i]->SetValue(values[i]);
    Post();
  } catch (...) {
    // Drops the half-filled record. If the error came after the row was stored, the state is no
    // longer dsInsert and the row stays.
    if (state_ == dsInsert) Cancel();
    throw;
  }
}

TUpdateStatus TDataSet::UpdateStatus() const {
  if (state_ == dsInsert) return usInserted;
  int64_t id = CurrentRowId();
  // Describes the stored row, so changes still in the edit buffer do not show.
  return id < 0 ? usUnmodified : rows_[size_t(id)].Status;
}

// ---- Filters and order -----------------------------------------------------------------------

std::unique_ptr<TFilterExpression> TDataSet::CompileFilter(const std::string& text) const {
  return std::make_unique<TFilterExpression>(*this, text, filter_options_ & foCaseInsensitive,
                                             !(filter_options_ & foNoPartialCompare));
}

void TDataSet::SetFilter(std::string filter) {
  if (Active() && filtered_) {
    std::unique_ptr<TFilterExpression> compiled;
    // Compiled first: a faulty text raises while the old filter and a pending edit are still
    // intact.
    if (!Trim(filter).empty()) compiled = CompileFilter(filter);
    CheckBrowseMode();
    filter_ = std::move(compiled);
    filter_text_ = std::move(filter);
    RebuildView();
    First();
    return;
  }
  // Nothing is compiled while closed or unfiltered; Open or SetFiltered does it when the filter
  // comes into use.
  filter_text_ = std::move(filter);
}

void TDataSet::SetFiltered(bool filtered) {
  if (filtered == filtered_) return;
  if (!Active()) {
    filtered_ = filtered;
    return;
  }
  std::unique_ptr<TFilterExpression> compiled;
  // Switching off leaves `compiled` empty, which clears filter_ below.
  if (filtered && !Trim(filter_text_).empty()) compiled = CompileFilter(filter_text_);
  CheckBrowseMode();
  filtered_ = filtered;
  filter_ = std::move(compiled);
  RebuildView();
  First();
}

void TDataSet::SetFilterOptions(TFilterOptions o) {
  if (Active() && filtered_ && !Trim(filter_text_).empty()) {
    TFilterOptions saved = filter_options_;
    // CompileFilter reads the options from the member, so they are set before compiling and put
    // back if it fails.
    filter_options_ = o;
    try {
      filter_ = CompileFilter(filter_text_);
    } catch (...) {
      filter_options_ = saved;
      throw;
    }
    CheckBrowseMode();
    RebuildView();
    First();
    return;
  }
  filter_options_ = o;
}

void TDataSet::SetIndexFieldNames(std::string names) {
  if (!Active()) {
    index_field_names_ = std::move(names);
    return;
  }
  std::vector<TField*> list;
  if (!Trim(names).empty()) list = GetFieldList(names);
  // The whole list is checked before the edit ends and the old order is given up.
  for (TField* f : list)
    if (f->kind_ != fkData)
      throw EDatabaseError("Field '" + f->FieldName() + "' cannot be used in an index");
  CheckBrowseMode();
  index_field_names_ = std::move(names);
  index_fields_ = std::move(list);
  // The same record stays current at its new position.
  Resync(CurrentRowId());
}

// ---- Controls --------------------------------------------------------------------------------

void TDataSet::DisableControls() {
  // Calls nest; the state is remembered at the outermost one only.
  if (disable_count_++ == 0) disable_state_ = state_;
}

void TDataSet::EnableControls() {
  // A surplus call is ignored, so the count cannot go below zero.
  if (disable_count_ == 0) return;
  if (--disable_count_ > 0) return;
  // Only the net result is told: an edit begun and posted in between causes no state notice.
  if (disable_state_ != state_) NotifyStateChange();
  // Data changes made meanwhile were not recorded, so the controls are always told to read
  // everything again.
  if (state_ != dsInactive) NotifyDataChange(nullptr);
}

void TDataSet::AddDataSource(TDataSource* ds) {
  // A source registered twice would be notified twice.
  if (std::find(data_sources_.begin(), data_sources_.end(), ds) == data_sources_.end())
    data_sources_.push_back(ds);
}

void TDataSet::RemoveDataSource(TDataSource* ds) {
  data_sources_.erase(std::remove(data_sources_.begin(), data_sources_.end(), ds),
                      data_sources_.end());
}

void TDataSet::NotifyStateChange() {
  if (disable_count_ > 0) return;
  // A listener may attach or detach sources while it is being told, so a copy is walked, and each
  // source is called only if it is still registered. The two methods below do the same.
  std::vector<TDataSource*> sources = data_sources_;
  for (TDataSource* ds : sources)
    if (std::find(data_sources_.begin(), data_sources_.end(), ds) != data_sources_.end())
      ds->StateChanged();
}

void TDataSet::NotifyDataChange(TField* field) {
  if (disable_count_ > 0) return;
  std::vector<TDataSource*> sources = data_sources_;
  for (TDataSource* ds : sources)
    if (std::find(data_sources_.begin(), data_sources_.end(), ds) != data_sources_.end())
      ds->DataChanged(field);
}

void TDataSet::NotifyDataSetChanged() {
  NotifyDataChange(nullptr);
}

void TDataSet::NotifyUpdateData() {
  if (disable_count_ > 0) return;
  std::vector<TDataSource*> sources = data_sources_;
  for (TDataSource* ds : sources)
    if (std::find(data_sources_.begin(), data_sources_.end(), ds) != data_sources_.end())
      ds->UpdateData();
}

}  // namespace zn
