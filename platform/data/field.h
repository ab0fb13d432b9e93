// Fields: one column of a dataset's current record, with its display settings, provider flags
// and rule events.
//
// A dataset owns its fields (TDataSet::AddField). Persistent fields are created by code before
// the dataset is opened and live as long as the dataset; a dataset without persistent fields
// creates dynamic fields from the data packet on Open and frees them on Close (pointers to them
// are valid only while it is open).
//
// Reading. A field reads the current record of its dataset: the edit buffer in edit and insert
// state, the current row in browse state. Without a current record (closed or empty dataset)
// every field is null. Null reads as "" (AsString), 0 (AsInteger, AsFloat), false (AsBoolean)
// and date 0 (AsDateTime). Value() gives the stored value in the field's own kind: int32 for
// small and 32-bit integers, int64, double for float and currency, text, a date for date-time,
// a Boolean; or Null.
//
// Writing (SetValue and every SetAs*), in this order, all synchronously:
//   1. The dataset must be in edit or insert state (calculated and look-up fields may also be
//      written in calc-fields state); otherwise EDatabaseError "Dataset not in edit or insert
//      mode". A ReadOnly field raises EDatabaseError "Field '<name>' cannot be modified".
//   2. The value is converted to the field's kind: empty text and unassigned become Null, text
//      is read as a number or a date (EConvertError when it is not one), doubles written to
//      integer fields are rounded. A text longer than Size characters, or an integer outside the
//      field's range, raises EDatabaseError (the text is never cut). Empty text written to a text field stores Null.
//   3. OnValidate runs. While it runs, every read of this field (through this object or by name)
//      returns the proposed value. If it raises, the field keeps its old value and the error
//      reaches the writer.
//   4. The value is stored and the record is marked modified (data fields only).
//   5. OnChange runs, on every write, also of a value equal to the stored one.
//   6. Calculated fields are recomputed when the dataset's AutoCalcFields is on (after writes of
//      data fields in edit or insert state).
//   7. The dataset's data sources are told (OnDataChange with this field).
// Handlers may write other fields (nested writes run at once, fully, before the outer write
// goes on) and may detach and re-attach handlers, their own included: a handler runs from a
// copy of the std::function, so assigning an event while it runs is safe. When OnChange raises,
// the value stays stored, the data sources are still told, and the error reaches the writer.
// Writes made by OnCalcFields (calc-fields state) only store the value.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "platform/data/app_server.h"
#include "rtl/date_time.h"
#include "rtl/variant.h"

namespace zn {

class TDataSet;

// Where a field's value comes from.
enum TFieldKind {
  fkData,        // a column of the data packet, stored with the row
  fkCalculated,  // filled by the dataset's OnCalcFields for the current record, never stored
  fkLookup,      // LookupResultField of the row of LookupDataSet whose LookupKeyFields equal
                 // this dataset's KeyFields; computed with the calculated fields
};

// How the server may use a field when it applies changes.
enum TProviderFlag {
  pfInUpdate,  // written by inserts and updates
  pfInWhere,   // compared with its old value to find the row again
  pfInKey,     // part of the row's key
  pfHidden,    // travels with the delta but is not shown
};

class TProviderFlags {
 public:
  constexpr TProviderFlags() = default;
  constexpr TProviderFlags(std::initializer_list<TProviderFlag> flags) {
    for (TProviderFlag f : flags) bits_ |= 1u << f;
  }
  constexpr bool Contains(TProviderFlag f) const { return (bits_ >> f) & 1u; }
  void Include(TProviderFlag f) { bits_ |= 1u << f; }
  void Exclude(TProviderFlag f) { bits_ &= ~(1u << f); }
  constexpr bool operator==(const TProviderFlags& o) const { return bits_ == o.bits_; }

 private:
  unsigned bits_ = 0;
};

class TField;
using TFieldNotifyEvent = std::function<void(TField& Sender)>;
// DisplayText is true for display (grids, reports), false for the text an editor shows.
using TFieldGetTextEvent = std::function<void(TField& Sender, std::string& Text, bool DisplayText)>;
using TFieldSetTextEvent = std::function<void(TField& Sender, const std::string& Text)>;

class TField {
 public:
  TField(std::string fieldName, TFieldType dataType, int size = 0);
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;
  virtual ~TField();

  // Identity.
  const std::string& FieldName() const { return field_name_; }
  TFieldType DataType() const { return data_type_; }
  // Characters for text fields, 0 otherwise.
  int Size() const { return size_; }
  TDataSet* DataSet() const { return dataset_; }
  // Position in the dataset's Fields(), -1 before the field is added to a dataset.
  int Index() const { return index_; }
  TFieldKind FieldKind() const { return kind_; }
  // Settable only while the dataset is closed (EDatabaseError otherwise).
  void SetFieldKind(TFieldKind kind);
  bool Calculated() const { return kind_ == fkCalculated; }
  bool Lookup() const { return kind_ == fkLookup; }
  bool IsBlob() const;

  // Display settings. DisplayLabel falls back to FieldName when none is set; DisplayName is the
  // same text.
  const std::string& DisplayLabel() const;
  void SetDisplayLabel(std::string label);
  const std::string& DisplayName() const { return DisplayLabel(); }
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  // Characters the field's text takes: the width set, else by kind (small integer 6, integer 11,
  // large integer 15, float 10, date 10, Boolean 5, text its size).
  int DisplayWidth() const;
  void SetDisplayWidth(int w) { display_width_ = w; }
  // Format pattern for display: FormatFloat patterns for numbers, FormatDateTime patterns for
  // dates. Empty: the kind's default (see DisplayText).
  const std::string& DisplayFormat() const { return display_format_; }
  void SetDisplayFormat(std::string f) { display_format_ = std::move(f); }
  const std::string& EditMask() const { return edit_mask_; }
  void SetEditMask(std::string m) { edit_mask_ = std::move(m); }

  // Post refuses a record whose Required data field is null.
  bool Required() const { return required_; }
  void SetRequired(bool r) { required_ = r; }
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool r) { read_only_ = r; }
  int Tag() const { return tag_; }
  void SetTag(int t) { tag_ = t; }
  // Default {pfInUpdate, pfInWhere}.
  TProviderFlags ProviderFlags() const { return provider_flags_; }
  void SetProviderFlags(TProviderFlags f) { provider_flags_ = f; }

  // Look-up settings (fkLookup). KeyFields and LookupKeyFields are ";"-separated lists of the
  // same length. The look-up dataset is not owned and must outlive this field (or be cleared);
  // while it is closed the field reads null.
  TDataSet* LookupDataSet() const { return lookup_dataset_; }
  void SetLookupDataSet(TDataSet* ds) { lookup_dataset_ = ds; }
  const std::string& LookupKeyFields() const { return lookup_key_fields_; }
  void SetLookupKeyFields(std::string f) { lookup_key_fields_ = std::move(f); }
  const std::string& LookupResultField() const { return lookup_result_field_; }
  void SetLookupResultField(std::string f) { lookup_result_field_ = std::move(f); }
  const std::string& KeyFields() const { return key_fields_; }
  void SetKeyFields(std::string f) { key_fields_ = std::move(f); }

  // Values (see the file comment).
  Variant Value() const;
  void SetValue(const Variant& v);
  Variant AsVariant() const { return Value(); }
  void SetAsVariant(const Variant& v) { SetValue(v); }
  bool IsNull() const;
  // Writes Null (the full write sequence runs).
  void Clear() { SetValue(Variant::Null()); }

  std::string AsString() const;
  void SetAsString(const std::string& s);
  int32_t AsInteger() const;
  void SetAsInteger(int32_t v);
  int64_t AsLargeInt() const;
  void SetAsLargeInt(int64_t v);
  double AsFloat() const;
  void SetAsFloat(double v);
  double AsCurrency() const { return AsFloat(); }
  void SetAsCurrency(double v) { SetAsFloat(v); }
  TDateTime AsDateTime() const;
  void SetAsDateTime(TDateTime v);
  bool AsBoolean() const;
  void SetAsBoolean(bool v);

  // The value of the current record as it was read from the server (or as last applied);
  // Null for a record inserted since. NewValue: the current value (the proposed one during
  // OnValidate).
  Variant OldValue() const;
  Variant NewValue() const;
  // While this field's OnValidate or OnChange runs: the value it held before the write that
  // runs them (the edit buffer's value, not OldValue's stored one), so that a handler can tell a
  // change from a write of an equal value and act on the difference. At any other time: Value().
  Variant PriorValue() const;

  // Texts. DisplayText: DisplayFormat when set; currency floats as money (FormatCurr); dates by
  // DateTimeToStr; Booleans "True"/"False"; "" for null. Text: the editing text (currency with
  // CurrencyDecimals and no symbol). OnGetText replaces both. SetText goes through OnSetText
  // when assigned, else SetAsString.
  std::string DisplayText() const;
  std::string Text() const;
  void SetText(const std::string& s);

  // True when a write would be accepted now (state, ReadOnly, dataset read-only).
  bool CanModify() const;

  // A stored value (of any kind) read as this field's kind, as Value() would give it: Null
  // stays Null, text is not cut. EConvertError when it cannot be read so.
  Variant ValueOf(const Variant& stored) const;

  // Events (see the file comment for OnValidate and OnChange).
  TFieldNotifyEvent OnValidate;
  TFieldNotifyEvent OnChange;
  TFieldGetTextEvent OnGetText;
  TFieldSetTextEvent OnSetText;

 protected:
  virtual std::string GetText(bool displayText) const;

 private:
  friend class TDataSet;
  friend class TFilterExpression;
  friend class TClientDataSet;
  Variant Convert(const Variant& v) const;
  const Variant& RawValue() const;

  std::string field_name_;
  TFieldType data_type_;
  int size_;
  TFieldKind kind_ = fkData;
  TDataSet* dataset_ = nullptr;
  int index_ = -1;
  int column_ = -1;     // column of the row (data fields) while open
  int calc_slot_ = -1;  // slot in the calculated values (calculated and look-up fields)

  std::string display_label_;
  bool visible_ = true;
  int display_width_ = 0;
  std::string display_format_;
  std::string edit_mask_;
  bool required_ = false;
  bool read_only_ = false;
  int tag_ = 0;
  TProviderFlags provider_flags_{pfInUpdate, pfInWhere};

  TDataSet* lookup_dataset_ = nullptr;
  std::string lookup_key_fields_;
  std::string lookup_result_field_;
  std::string key_fields_;

  const Variant* proposed_ = nullptr;  // the value under validation, while OnValidate runs
  const Variant* prior_ = nullptr;     // the value before the write, while its handlers run
};

// 16-bit integer (-32768 .. 32767).
class TSmallintField : public TField {
 public:
  explicit TSmallintField(std::string fieldName)
      : TField(std::move(fieldName), TFieldType::ftSmallint) {}
};

// 32-bit integer.
class TIntegerField : public TField {
 public:
  explicit TIntegerField(std::string fieldName)
      : TField(std::move(fieldName), TFieldType::ftInteger) {}
};

// 64-bit integer.
class TLargeintField : public TField {
 public:
  explicit TLargeintField(std::string fieldName)
      : TField(std::move(fieldName), TFieldType::ftLargeint) {}
};

// Double; with Currency set it is shown as money.
class TFloatField : public TField {
 public:
  explicit TFloatField(std::string fieldName, bool currency = false)
      : TField(std::move(fieldName), currency ? TFieldType::ftCurrency : TFieldType::ftFloat),
        currency_(currency) {}
  bool Currency() const { return currency_; }
  void SetCurrency(bool c) { currency_ = c; }

 protected:
  std::string GetText(bool displayText) const override;

 private:
  bool currency_;
};

// Text of at most Size characters. FixedChar records that the database pads the column to Size;
// the field stores and returns values as written (a value read back from such a column may
// carry the padding).
class TStringField : public TField {
 public:
  TStringField(std::string fieldName, int size, bool fixedChar = false)
      : TField(std::move(fieldName), fixedChar ? TFieldType::ftFixedChar : TFieldType::ftString,
               size),
        fixed_char_(fixedChar) {}
  bool FixedChar() const { return fixed_char_; }
  void SetFixedChar(bool f) { fixed_char_ = f; }

 private:
  bool fixed_char_;
};

// Date and time (TDateTime).
class TDateTimeField : public TField {
 public:
  explicit TDateTimeField(std::string fieldName)
      : TField(std::move(fieldName), TFieldType::ftDateTime) {}
};

class TBooleanField : public TField {
 public:
  explicit TBooleanField(std::string fieldName)
      : TField(std::move(fieldName), TFieldType::ftBoolean) {}
};

// Bytes or long text carried in a text Variant (no size limit). Displayed as "(BLOB)" or
// "(MEMO)"; AsString gives the content.
class TBlobField : public TField {
 public:
  explicit TBlobField(std::string fieldName, bool memo = false)
      : TField(std::move(fieldName), memo ? TFieldType::ftMemo : TFieldType::ftBlob) {}

 protected:
  std::string GetText(bool displayText) const override;
};

using TMemoField = TBlobField;

// A field of the class that matches the type (ftUnknown gives a text field).
std::unique_ptr<TField> CreateField(TFieldType type, std::string fieldName, int size = 0);

// The type's name ("Integer", "String" ...), for messages.
const char* FieldTypeName(TFieldType type);

}  // namespace zn
