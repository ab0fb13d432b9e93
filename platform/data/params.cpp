/*
 * Keeps the named parameters of an SQL statement with their types and values. UpdateFromSQL takes
 * the names that ParseParamNames finds in the text and brings the list into line with them;
 * callers then set values by name, index or position, and ToValues copies the result out. Names
 * are compared without regard to case throughout. Each parameter is a separate heap object, so a
 * reference to one stays valid while the list grows and ends when that parameter is removed.
 */
#include "platform/data/params.h"

#include <cctype>

#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"

namespace zn {
namespace {

// Null falls to the default and gives ftUnknown, so assigning it does not settle a parameter's
// type.
TFieldType TypeOf(const Variant& v) {
  switch (v.VarType()) {
    case TVarType::varBoolean:
      return TFieldType::ftBoolean;
    case TVarType::varInteger:
      return TFieldType::ftInteger;
    case TVarType::varInt64:
      return TFieldType::ftLargeint;
    case TVarType::varDouble:
      return TFieldType::ftFloat;
    case TVarType::varString:
      return TFieldType::ftString;
    case TVarType::varDate:
      return TFieldType::ftDateTime;
    default:
      return TFieldType::ftUnknown;
  }
}

bool IsNameStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#';
}

}  // namespace

void TParam::SetValue(const Variant& v) {
  value_ = v;
  // The type is derived from the value only while it is unknown. Once set, it stays, even if a
  // later value is of another kind; the SetAs methods below replace it each time.
  if (data_type_ == TFieldType::ftUnknown) data_type_ = TypeOf(v);
}

void TParam::SetAsString(const std::string& v) {
  data_type_ = TFieldType::ftString;
  value_ = Variant(v);
}

void TParam::SetAsInteger(int32_t v) {
  data_type_ = TFieldType::ftInteger;
  value_ = Variant(v);
}

void TParam::SetAsSmallInt(int32_t v) {
  // Checked before anything is stored, so a rejected value such as 32768 leaves the old type and
  // value in place.
  if (v < -32768 || v > 32767)
    throw EConvertError(std::to_string(v) + " is not a valid value for parameter '" + name_ +
                        "'. The allowed range is -32768 to 32767");
  data_type_ = TFieldType::ftSmallint;
  value_ = Variant(v);
}

void TParam::SetAsLargeInt(int64_t v) {
  data_type_ = TFieldType::ftLargeint;
  value_ = Variant(v);
}

void TParam::SetAsFloat(double v) {
  data_type_ = TFieldType::ftFloat;
  value_ = Variant(v);
}

void TParam::SetAsCurrency(double v) {
  // Stores the same double as SetAsFloat; only the declared type differs.
  data_type_ = TFieldType::ftCurrency;
  value_ = Variant(v);
}

void TParam::SetAsDateTime(TDateTime v) {
  data_type_ = TFieldType::ftDateTime;
  value_ = Variant::Date(v);
}

void TParam::SetAsBoolean(bool v) {
  data_type_ = TFieldType::ftBoolean;
  value_ = Variant(v);
}

TParam& TParams::Items(int index) {
  if (index < 0 || index >= Count())
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  return *items_[size_t(index)];
}

const TParam& TParams::Items(int index) const {
  // The cast relies on the non-const overload changing nothing. The other const lookups work the
  // same way.
  return const_cast<TParams*>(this)->Items(index);
}

TParam* TParams::FindParam(std::string_view name) {
  for (auto& p : items_)
    if (SameText(p->Name(), name)) return p.get();
  return nullptr;
}

const TParam* TParams::FindParam(std::string_view name) const {
  return const_cast<TParams*>(this)->FindParam(name);
}

TParam& TParams::ParamByName(std::string_view name) {
  TParam* p = FindParam(name);
  if (!p) throw EDatabaseError("Parameter '" + std::string(name) + "' not found");
  return *p;
}

const TParam& TParams::ParamByName(std::string_view name) const {
  return const_cast<TParams*>(this)->ParamByName(name);
}

TParam& TParams::CreateParam(TFieldType dataType, std::string_view name) {
  // An existing name is reused, not duplicated, and keeps its value. Its type changes only if the
  // caller gives a known one.
  if (TParam* p = FindParam(name)) {
    if (dataType != TFieldType::ftUnknown) p->SetDataType(dataType);
    return *p;
  }
  items_.push_back(std::make_unique<TParam>(std::string(name), dataType));
  return *items_.back();
}

void TParams::Remove(std::string_view name) {
  for (auto it = items_.begin(); it != items_.end(); ++it)
    if (SameText((*it)->Name(), name)) {
      items_.erase(it);
      return;
    }
}

void TParams::AssignValues(const std::vector<Variant>& values) {
  // Values go by list position. Too many are refused before any is stored; with too few, the
  // remaining parameters keep what they had.
  if (values.size() > items_.size())
    throw EDatabaseError("The statement has " + std::to_string(items_.size()) + " parameters; " +
                         std::to_string(values.size()) + " values were given");
  for (size_t i = 0; i < values.size(); ++i) items_[i]->SetValue(values[i]);
}

void TParams::UpdateFromSQL(std::string_view sql) {
  // Blank text leaves the list as it is, while a statement without parameters empties it.
  if (Trim(sql).empty()) return;
  std::vector<std::string> names = ParseParamNames(sql);
  auto used = [&](const std::string& n) {
    for (const auto& m : names)
      if (SameText(m, n)) return true;
    return false;
  };
  // Parameters still in use are moved over with their values and types, in their old order, and
  // new names follow. A list holding b becomes b, a for a text with :a and :b.
  std::vector<std::unique_ptr<TParam>> next;
  for (auto& p : items_)
    if (used(p->Name())) next.push_back(std::move(p));
  items_ = std::move(next);
  for (const auto& n : names)
    if (!FindParam(n)) items_.push_back(std::make_unique<TParam>(n));
}

std::vector<TParamValue> TParams::ToValues() const {
  std::vector<TParamValue> out;
  out.reserve(items_.size());
  for (const auto& p : items_) out.push_back(TParamValue{p->Name(), p->DataType(), p->Value()});
  return out;
}

// Returns each name once, in order of first appearance and in its first spelling. "select :id,
// ':x', a::int where b = :ID" gives just id.
std::vector<std::string> ParseParamNames(std::string_view sql) {
  std::vector<std::string> names;
  const size_t n = sql.size();
  size_t i = 0;
  while (i < n) {
    const char c = sql[i];
    if (c == '\'' || c == '"') {
      size_t j = i + 1;
      while (j < n) {
        if (sql[j] == c) {
          // A doubled quote belongs to the quoted text, so the scan goes on; otherwise a colon
          // after it could be taken for a parameter.
          if (j + 1 < n && sql[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      // Without a closing quote j equals n, so i passes the end and the outer loop stops.
      i = j + 1;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      size_t j = sql.find('\n', i);
      i = j == std::string_view::npos ? n : j + 1;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      size_t j = sql.find("*/", i + 2);
      i = j == std::string_view::npos ? n : j + 2;
    } else if (c == ':') {
      if (i + 1 < n && sql[i + 1] == ':') {
        // Both colons must be skipped together, or the second one in a::int would start a
        // parameter called int.
        i += 2;
        while (i < n && IsNameChar(sql[i])) ++i;  // the type of a cast
      } else if (i + 1 < n && IsNameStart(sql[i + 1])) {
        size_t j = i + 1;
        while (j < n && IsNameChar(sql[j])) ++j;
        std::string name(sql.substr(i + 1, j - i - 1));
        bool seen = false;
        for (const auto& m : names)
          if (SameText(m, name)) seen = true;
        if (!seen) names.push_back(std::move(name));
        i = j;
      } else {
        ++i;
      }
    } else {
      ++i;
    }
  }
  return names;
}

}  // namespace zn
