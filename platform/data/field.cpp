/*
 * Implements the value side of a field: turning written values into the field's kind, reading
 * stored ones back in that kind, and producing display and editing text. Typed setters go through
 * SetValue, which converts, validates and hands the result to the dataset, so the field itself
 * holds no value. Typed getters go through Value, which reads from RawValue and normalises with
 * ValueOf. During a write, proposed_ and prior_ briefly point at locals of SetValue, so reads made
 * by handlers see the value under validation and the one before it.
 */
#include "platform/data/field.h"

#include <cmath>
#include <limits>

#include "platform/data/dataset.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/sys_utils.h"

namespace zn {
namespace {

// RawValue returns a reference, so the Null it gives for a field without a dataset needs an object
// that outlives the call.
const Variant& NullValue() {
  static const Variant kNull = Variant::Null();
  return kNull;
}

bool IsIntegerType(TFieldType t) {
  return t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftLargeint;
}

bool IsFloatType(TFieldType t) {
  return t == TFieldType::ftFloat || t == TFieldType::ftCurrency;
}

// The first `chars` UTF-8 characters of s.
std::string CutChars(const std::string& s, int chars) {
  // Walks by lead byte and counts whole characters, so a cut never splits one: "año" with chars 2
  // stops at byte 3 and gives "añ". A byte that is no valid lead counts as one character. If the
  // text ends first, it comes back unchanged.
  size_t i = 0;
  int n = 0;
  while (i < s.size()) {
    if (n == chars) return s.substr(0, i);
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80           ? 1
                 : (c >> 5) == 0x6  ? 2
                 : (c >> 4) == 0xE  ? 3
                 : (c >> 3) == 0x1E ? 4
                                    : 1;
    i += len;
    ++n;
  }
  return s;
}

// Banker's rounding, as the desktop runtime's Round.
int64_t RoundToInt64(double d) {
  // The limits sit just inside the int64 range (about 9.223e18), because casting a double outside
  // that range is undefined. NaN and infinities are refused here too.
  if (!std::isfinite(d) || d > 9.2e18 || d < -9.2e18)
    throw EConvertError("Invalid floating point operation");
  // Under the default rounding mode ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  return static_cast<int64_t>(std::nearbyint(d));
}

void RangeCheck(const TField& f, int64_t v, int64_t lo, int64_t hi) {
  if (v < lo || v > hi)
    throw EDatabaseError(std::to_string(v) + " no es un valor válido para el campo '" +
                         f.DisplayLabel() + "': el rango permitido es de " + std::to_string(lo) +
                         " a " + std::to_string(hi));
}

}  // namespace

TField::TField(std::string fieldName, TFieldType dataType, int size)
    : field_name_(std::move(fieldName)), data_type_(dataType), size_(size) {}

TField::~TField() = default;

void TField::SetFieldKind(TFieldKind kind) {
  // The kind decides whether the value lives in a row column or in a calculated slot, so it must
  // not change while the dataset is open.
  if (dataset_ && dataset_->Active())
    throw EDatabaseError("Cannot perform this operation on an open dataset");
  kind_ = kind;
}

bool TField::IsBlob() const {
  return data_type_ == TFieldType::ftBlob || data_type_ == TFieldType::ftMemo;
}

const std::string& TField::DisplayLabel() const {
  return display_label_.empty() ? field_name_ : display_label_;
}

void TField::SetDisplayLabel(std::string label) {
  display_label_ = std::move(label);
}

void TField::SetVisible(bool v) {
  visible_ = v;
}

int TField::DisplayWidth() const {
  // Zero or a negative width counts as not set and falls through to the width by kind.
  if (display_width_ > 0) return display_width_;
  switch (data_type_) {
    case TFieldType::ftSmallint:
      return 6;
    case TFieldType::ftInteger:
      return 11;
    case TFieldType::ftLargeint:
      return 15;
    case TFieldType::ftBoolean:
      return 5;
    case TFieldType::ftDateTime:
      return 10;  // the short date format
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
      return 10;
    default:
      return size_ > 0 ? size_ : 10;
  }
}

// Converts a value being written to the field's kind.
Variant TField::Convert(const Variant& v) const {
  // The result is either Null or a value of the field's own kind. Errors are thrown before
  // anything is stored, so a failed conversion leaves the field as it was.
  if (v.IsNullOrEmpty()) return Variant::Null();
  const bool text = v.VarType() == TVarType::varString;
  // Caught before the switch, so clearing a number or date editor stores Null instead of failing
  // to parse "".
  if (text && v.AsString().empty()) return Variant::Null();
  switch (data_type_) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: {
      int64_t n;
      if (text)
        n = StrToInt64(v.AsString());
      else if (v.VarType() == TVarType::varDouble || v.VarType() == TVarType::varDate)
        n = RoundToInt64(v.AsFloat());
      else
        n = v.AsInt64();
      // The number is worked out in 64 bits first, so the range is tested before narrowing: 40000
      // written to a small integer raises an error instead of wrapping to a negative value.
      if (data_type_ == TFieldType::ftSmallint) {
        RangeCheck(*this, n, -32768, 32767);
        return Variant(int32_t(n));
      }
      if (data_type_ == TFieldType::ftInteger) {
        RangeCheck(*this, n, std::numeric_limits<int32_t>::min(),
                   std::numeric_limits<int32_t>::max());
        return Variant(int32_t(n));
      }
      return Variant(n);
    }
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
      // A text is read as a person types it: the displayed form (thousands, currency) too.
      return Variant(text ? DisplayTextToFloat(v.AsString()) : v.AsFloat());
    case TFieldType::ftDateTime:
      return Variant::Date(v.AsDateTime());
    case TFieldType::ftBoolean:
      return Variant(v.AsBoolean());
    case TFieldType::ftString:
    case TFieldType::ftFixedChar: {
      // The limit counts characters, not bytes, and a size of 0 means no limit. A cut that comes
      // out shorter in bytes than the text shows that it had too many characters.
      std::string s = v.AsString();
      // A calculated or looked-up text is never stored: a longer one (a 100-character name
      // in a 50-character display field) shows cut, as before.
      if (size_ > 0 && kind_ != fkData) return Variant(CutChars(s, size_));
      // A longer text is refused whole: cutting it would store something nobody wrote.
      if (size_ > 0 && CutChars(s, size_).size() < s.size())
        throw EDatabaseError("The value is too long for field '" + DisplayLabel() +
                             "': at most " + std::to_string(size_) + " characters");
      return Variant(std::move(s));
    }
    case TFieldType::ftMemo:
    case TFieldType::ftBlob:
    case TFieldType::ftUnknown:
      return Variant(v.AsString());
  }
  return v;
}

// Works in two passes: a value already in the field's kind is returned as it stands, and only the
// others are converted by the second switch. Text, memo and blob fields finish in the first pass,
// and no length check is made here.
Variant TField::ValueOf(const Variant& stored) const {
  if (stored.IsNullOrEmpty()) return Variant::Null();
  const TVarType k = stored.VarType();
  switch (data_type_) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
      if (k == TVarType::varInteger) return stored;
      break;
    case TFieldType::ftLargeint:
      if (k == TVarType::varInt64) return stored;
      break;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
      if (k == TVarType::varDouble) return stored;
      break;
    case TFieldType::ftDateTime:
      if (k == TVarType::varDate) return stored;
      break;
    case TFieldType::ftBoolean:
      if (k == TVarType::varBoolean) return stored;
      break;
    default:
      if (k == TVarType::varString) return stored;
      return Variant(stored.AsString());
  }
  // Only non-text kinds get this far, so empty text means no value for them, while a text field
  // has already returned its "" above.
  if (k == TVarType::varString && stored.AsString().empty()) return Variant::Null();
  switch (data_type_) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
      return Variant(int32_t(k == TVarType::varString ? StrToInt64(stored.AsString())
                             : k == TVarType::varDouble || k == TVarType::varDate
                                 ? RoundToInt64(stored.AsFloat())
                                 : stored.AsInt64()));
    case TFieldType::ftLargeint:
      return Variant(int64_t(k == TVarType::varString ? StrToInt64(stored.AsString())
                             : k == TVarType::varDouble || k == TVarType::varDate
                                 ? RoundToInt64(stored.AsFloat())
                                 : stored.AsInt64()));
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
      // Stored text is parsed as a plain number, whereas Convert also accepts the displayed form
      // that a person types.
      return Variant(k == TVarType::varString ? StrToFloat(stored.AsString()) : stored.AsFloat());
    case TFieldType::ftDateTime:
      return Variant::Date(stored.AsDateTime());
    case TFieldType::ftBoolean:
      return Variant(stored.AsBoolean());
    default:
      return stored;
  }
}

const Variant& TField::RawValue() const {
  // Tested first so that, while OnValidate runs, every read through this field sees the proposed
  // value instead of the dataset's.
  if (proposed_) return *proposed_;
  if (!dataset_) return NullValue();
  return dataset_->ReadValue(*this);
}

Variant TField::Value() const {
  return ValueOf(RawValue());
}

bool TField::IsNull() const {
  // Looks at the raw value without converting it, so stored text that cannot be read in the
  // field's kind raises no error here.
  return RawValue().IsNullOrEmpty();
}

void TField::SetValue(const Variant& v) {
  if (!dataset_) throw EDatabaseError("Field '" + field_name_ + "' has no dataset");
  // Asked before Convert, so a write the dataset refuses by raising fails before the value is
  // looked at. True selects the calculated path, which stores into the slot and returns without
  // running OnValidate or reaching WriteValue.
  const bool calcWrite = dataset_->AcceptsFieldWrite(*this);
  Variant converted = Convert(v);
  if (calcWrite) {
    dataset_->calc_values_[calc_slot_] = std::move(converted);
    return;
  }
  // The value before this write, for the handlers' PriorValue (nested writes keep their own).
  Variant before;
  // Read before proposed_ is set, otherwise it would return the new value. With 10 stored and 12
  // written, OnValidate sees Value() as 12 and PriorValue() as 10.
  if (OnValidate || OnChange) before = Value();
  // Puts the outer pointer back on every exit, exceptions included. Without it prior_ would be
  // left pointing at a dead local, and a handler writing its own field again would lose the outer
  // write's prior value.
  struct TPriorGuard {
    const Variant*& slot;
    const Variant* outer;
    ~TPriorGuard() { slot = outer; }
  } priorGuard{prior_, prior_};
  prior_ = &before;
  if (OnValidate) {
    TFieldNotifyEvent handler = OnValidate;
    // A handler may write this same field again. Saving the pointer lets the nested write show its
    // own proposed value and then give back the outer one.
    const Variant* outer = proposed_;
    proposed_ = &converted;
    try {
      handler(*this);
    } catch (...) {
      // converted dies as the exception unwinds, so proposed_ must be restored before rethrowing.
      proposed_ = outer;
      throw;
    }
    proposed_ = outer;
  }
  // prior_ is still set during this call, so PriorValue works for an OnChange handler run from it.
  // proposed_ has already been restored, so reads come from the dataset again.
  dataset_->WriteValue(*this, converted);
}

Variant TField::PriorValue() const {
  return prior_ ? *prior_ : Value();
}

std::string TField::AsString() const {
  return Value().AsString();
}
void TField::SetAsString(const std::string& s) {
  // Empty text ends up as Null, because Convert turns it into one for every kind of field.
  SetValue(Variant(s));
}

int32_t TField::AsInteger() const {
  Variant v = Value();
  // Doubles and dates are rounded to even, as on writing, so 2.5 reads as 2. RoundToInt64 accepts
  // values far beyond 32 bits, hence the separate range test before narrowing.
  if (v.VarType() == TVarType::varDouble || v.VarType() == TVarType::varDate) {
    int64_t n = RoundToInt64(v.AsFloat());
    if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
      throw EConvertError("Integer overflow reading field '" + field_name_ + "'");
    return int32_t(n);
  }
  return v.AsInteger();
}
void TField::SetAsInteger(int32_t v) {
  SetValue(Variant(v));
}

int64_t TField::AsLargeInt() const {
  Variant v = Value();
  if (v.VarType() == TVarType::varDouble || v.VarType() == TVarType::varDate)
    return RoundToInt64(v.AsFloat());
  return v.AsInt64();
}
void TField::SetAsLargeInt(int64_t v) {
  SetValue(Variant(v));
}

double TField::AsFloat() const {
  return Value().AsFloat();
}
void TField::SetAsFloat(double v) {
  SetValue(Variant(v));
}

TDateTime TField::AsDateTime() const {
  return Value().AsDateTime();
}
void TField::SetAsDateTime(TDateTime v) {
  // Variant::Date marks the value as a date, which is the kind ValueOf looks for in a date field.
  SetValue(Variant::Date(v));
}

bool TField::AsBoolean() const {
  return Value().AsBoolean();
}
void TField::SetAsBoolean(bool v) {
  SetValue(Variant(v));
}

Variant TField::OldValue() const {
  // Calculated and look-up fields have no column in the row, so they have no old value.
  if (!dataset_ || kind_ != fkData) return Variant::Null();
  const std::vector<Variant>* old = dataset_->OriginalValues();
  // No original values means nothing to compare with, and a negative column_ means that no column
  // is assigned. Both give Null.
  if (!old || column_ < 0 || size_t(column_) >= old->size()) return Variant::Null();
  return ValueOf((*old)[column_]);
}

Variant TField::NewValue() const {
  // RawValue puts the proposed value first, so this already returns it during OnValidate.
  return Value();
}

std::string TField::GetText(bool displayText) const {
  // Tested before any formatting, since a null number would otherwise read as 0 and show as "0".
  if (IsNull()) return std::string();
  if (data_type_ == TFieldType::ftDateTime) {
    if (displayText && !display_format_.empty())
      return FormatDateTime(display_format_, AsDateTime());
    return DateTimeToStr(AsDateTime());
  }
  if (IsIntegerType(data_type_)) {
    // The format applies to display only. Editing text stays in the plain form, so that it can be
    // read back on writing.
    if (displayText && !display_format_.empty()) return FormatFloat(display_format_, AsFloat());
    return IntToStr(AsLargeInt());
  }
  if (IsFloatType(data_type_)) {
    if (displayText && !display_format_.empty()) return FormatFloat(display_format_, AsFloat());
    return FloatToStr(AsFloat());
  }
  if (data_type_ == TFieldType::ftBoolean) return AsBoolean() ? "True" : "False";
  return AsString();
}

std::string TField::DisplayText() const {
  if (OnGetText) {
    std::string text;
    TFieldGetTextEvent handler = OnGetText;
    // The handler replaces the default text entirely and is called for null fields too. If it
    // leaves text untouched, the result is "".
    handler(const_cast<TField&>(*this), text, true);
    return text;
  }
  return GetText(true);
}

std::string TField::Text() const {
  if (OnGetText) {
    std::string text;
    TFieldGetTextEvent handler = OnGetText;
    handler(const_cast<TField&>(*this), text, false);
    return text;
  }
  return GetText(false);
}

void TField::SetText(const std::string& s) {
  if (OnSetText) {
    TFieldSetTextEvent handler = OnSetText;
    // The handler takes over the whole write: unless it sets the field itself, nothing is stored.
    handler(*this, s);
    return;
  }
  SetAsString(s);
}

bool TField::CanModify() const {
  if (!dataset_ || !dataset_->CanModify()) return false;
  TDataSetState s = dataset_->State();
  // In this state only calculated and look-up fields may be written, and read_only_ is not
  // consulted for them.
  if (s == dsCalcFields) return kind_ != fkData;
  if (s != dsEdit && s != dsInsert) return false;
  return !read_only_;
}

std::string TFloatField::GetText(bool displayText) const {
  if (IsNull()) return std::string();
  const double v = AsFloat();
  if (displayText && !DisplayFormat().empty()) return FormatFloat(DisplayFormat(), v);
  // Follows the flag and not the data type, so SetCurrency can make an ftFloat field show as
  // money. A DisplayFormat still wins for display.
  if (currency_) {
    if (displayText) return FormatCurr(v);
    const int decimals = FormatSettings().CurrencyDecimals;
    // Builds the pattern from the number of decimals: 2 gives "0.00", so 1234.5 is edited as
    // "1234.50". With 0 decimals the pattern is "0", without a trailing point.
    return FormatFloat(decimals > 0 ? "0." + std::string(size_t(decimals), '0') : "0", v);
  }
  return FloatToStr(v);
}

std::string TBlobField::GetText(bool displayText) const {
  // Editing gets the real content, while display gets only a marker, so a grid never shows the
  // bytes.
  if (!displayText) return AsString();
  if (IsNull()) return std::string();
  return DataType() == TFieldType::ftMemo ? "(MEMO)" : "(BLOB)";
}

// Only the text classes take size; for the other types it is ignored and the field's Size() stays
// 0.
std::unique_ptr<TField> CreateField(TFieldType type, std::string fieldName, int size) {
  switch (type) {
    case TFieldType::ftSmallint:
      return std::make_unique<TSmallintField>(std::move(fieldName));
    case TFieldType::ftInteger:
      return std::make_unique<TIntegerField>(std::move(fieldName));
    case TFieldType::ftLargeint:
      return std::make_unique<TLargeintField>(std::move(fieldName));
    case TFieldType::ftFloat:
      return std::make_unique<TFloatField>(std::move(fieldName));
    case TFieldType::ftCurrency:
      return std::make_unique<TFloatField>(std::move(fieldName), true);
    case TFieldType::ftString:
    case TFieldType::ftUnknown:
      return std::make_unique<TStringField>(std::move(fieldName), size);
    case TFieldType::ftFixedChar:
      return std::make_unique<TStringField>(std::move(fieldName), size, true);
    case TFieldType::ftMemo:
      return std::make_unique<TBlobField>(std::move(fieldName), true);
    case TFieldType::ftBlob:
      return std::make_unique<TBlobField>(std::move(fieldName));
    case TFieldType::ftDateTime:
      return std::make_unique<TDateTimeField>(std::move(fieldName));
    case TFieldType::ftBoolean:
      return std::make_unique<TBooleanField>(std::move(fieldName));
  }
  // Reached only by a value outside the listed enumerators, which gets a text field, so the caller
  // never receives a null pointer.
  return std::make_unique<TStringField>(std::move(fieldName), size);
}

// Returns string literals, so the pointer stays valid for the whole run and must not be freed.
const char* FieldTypeName(TFieldType type) {
  switch (type) {
    case TFieldType::ftUnknown:
      return "Unknown";
    case TFieldType::ftSmallint:
      return "Smallint";
    case TFieldType::ftInteger:
      return "Integer";
    case TFieldType::ftLargeint:
      return "Largeint";
    case TFieldType::ftFloat:
      return "Float";
    case TFieldType::ftCurrency:
      return "Currency";
    case TFieldType::ftString:
      return "String";
    case TFieldType::ftFixedChar:
      return "FixedChar";
    case TFieldType::ftMemo:
      return "Memo";
    case TFieldType::ftBlob:
      return "Blob";
    case TFieldType::ftDateTime:
      return "DateTime";
    case TFieldType::ftBoolean:
      return "Boolean";
  }
  return "Unknown";
}

}  // namespace zn
