/*
 * Implements a value that carries its kind at run time: one std::variant holds the payload, and
 * its index is the kind. The conversions switch on that index; empty and null give neutral values,
 * text goes through the runtime's parsers, and a kind with no meaning in the target type raises
 * EConvertError. AsInteger builds on AsInt64, and AsDateTime falls back to AsFloat for numbers.
 * Arrays sit behind a shared pointer, so copies of a variant share one vector until one is opened
 * for writing.
 */
#include "rtl/variant.h"

#include <cmath>
#include <fmt/format.h>
#include <limits>

#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"

namespace zn {
namespace {

[[noreturn]] void CannotConvert(TVarType from, const char* to) {
  throw EConvertError(
      fmt::format("Could not convert variant of type ({}) into type ({})", VarTypeName(from), to));
}

int64_t IntegralOrRaise(double d, TVarType from, const char* to) {
  // 9.2233720368547758e18 is 2^63 as a double. -2^63 fits int64_t, so the lower limit is included,
  // but 2^63 does not, so the upper one is excluded. The cast below is undefined outside this
  // range and for NaN, so the tests must come first.
  if (!std::isfinite(d) || d != std::trunc(d) || d < -9.2233720368547758e18 ||
      d >= 9.2233720368547758e18)
    throw EConvertError(fmt::format("Could not convert variant of type ({}) into type ({}): {}",
                                    VarTypeName(from), to, FloatToStr(d)));
  return int64_t(d);
}

}  // namespace

const char* VarTypeName(TVarType t) {
  switch (t) {
    case TVarType::varEmpty: return "Empty";
    case TVarType::varNull: return "Null";
    case TVarType::varBoolean: return "Boolean";
    case TVarType::varInteger: return "Integer";
    case TVarType::varInt64: return "Int64";
    case TVarType::varDouble: return "Double";
    case TVarType::varString: return "String";
    case TVarType::varDate: return "Date";
    case TVarType::varArray: return "Array";
  }
  return "Unknown";
}

Variant Variant::Null() {
  Variant v;
  v.v_ = NullBox{};
  return v;
}

Variant Variant::Date(TDateTime dt) {
  Variant v;
  v.v_ = DateBox{dt};
  return v;
}

Variant Variant::Array(std::vector<Variant> items) {
  Variant v;
  v.v_ = std::make_shared<std::vector<Variant>>(std::move(items));
  return v;
}

Variant VarArrayOf(std::initializer_list<Variant> items) {
  return Variant::Array(std::vector<Variant>(items));
}

// The cast holds only while TVarType and the alternatives of v_ keep the same order; the header's
// IsEmpty, IsNull and IsArray also use fixed indexes, so a new kind must be fitted into all of
// them.
TVarType Variant::VarType() const { return TVarType(v_.index()); }

bool Variant::IsNumeric() const {
  const auto t = VarType();
  return t == TVarType::varInteger || t == TVarType::varInt64 || t == TVarType::varDouble;
}

size_t Variant::ArrayLength() const {
  return IsArray() ? std::get<Items>(v_)->size() : 0;
}

const std::vector<Variant>& Variant::ArrayItems() const {
  if (!IsArray()) CannotConvert(VarType(), "Array");
  return *std::get<Items>(v_);
}

std::vector<Variant>& Variant::ArrayItems() {
  if (!IsArray()) CannotConvert(VarType(), "Array");
  Items& items = std::get<Items>(v_);
  // Another variant still shares the vector, so this one takes its own copy before a write. Inner
  // arrays stay shared until they are opened in turn. The const overload returns the shared vector
  // without copying.
  if (items.use_count() > 1) items = std::make_shared<std::vector<Variant>>(*items);
  return *items;
}

const Variant& Variant::operator[](size_t i) const {
  const auto& items = ArrayItems();
  if (i >= items.size()) throw EConvertError(fmt::format("Variant array index out of bounds ({})", i));
  return items[i];
}

Variant& Variant::operator[](size_t i) {
  // Checked before ArrayItems, so a bad index does not cause a copy. On a non-const variant even a
  // read picks this overload and separates a shared array.
  if (!IsArray() || i >= std::get<Items>(v_)->size())
    throw EConvertError(fmt::format("Variant array index out of bounds ({})", i));
  return ArrayItems()[i];
}

std::string Variant::AsString() const {
  switch (VarType()) {
    case TVarType::varEmpty:
    case TVarType::varNull: return "";
    case TVarType::varBoolean: return std::get<bool>(v_) ? "True" : "False";
    case TVarType::varInteger: return std::to_string(std::get<int32_t>(v_));
    case TVarType::varInt64: return std::to_string(std::get<int64_t>(v_));
    case TVarType::varDouble: return FloatToStr(std::get<double>(v_));
    case TVarType::varString: return std::get<std::string>(v_);
    case TVarType::varDate: return DateTimeToStr(std::get<DateBox>(v_).value);
    case TVarType::varArray: break;
  }
  CannotConvert(VarType(), "String");
}

int64_t Variant::AsInt64() const {
  switch (VarType()) {
    case TVarType::varEmpty:
    case TVarType::varNull: return 0;
    case TVarType::varBoolean: return std::get<bool>(v_) ? 1 : 0;
    case TVarType::varInteger: return std::get<int32_t>(v_);
    case TVarType::varInt64: return std::get<int64_t>(v_);
    case TVarType::varDouble: return IntegralOrRaise(std::get<double>(v_), VarType(), "Int64");
    case TVarType::varDate:
      return IntegralOrRaise(std::get<DateBox>(v_).value, VarType(), "Int64");
    case TVarType::varString: {
      const std::string& s = std::get<std::string>(v_);
      int64_t v;
      // Integer reading goes first because a double cannot hold every 64-bit value:
      // 9007199254740993 would come back as 9007199254740992.
      if (TryStrToInt64(s, v)) return v;
      double d;
      // "12.0" is an integral number written as a float: accepted, "12.5" is not.
      if (TryStrToFloat(s, d)) return IntegralOrRaise(d, VarType(), "Int64");
      throw EConvertError(fmt::format("'{}' no es un número entero válido", s));
    }
    case TVarType::varArray: break;
  }
  CannotConvert(VarType(), "Int64");
}

int32_t Variant::AsInteger() const {
  // The range is tested after the 64-bit conversion, so the text 3000000000 is read first and then
  // raises here.
  const int64_t v = AsInt64();
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    throw EConvertError(fmt::format("Could not convert variant of type ({}) into type (Integer): "
                                    "{} is out of range",
                                    VarTypeName(VarType()), v));
  return int32_t(v);
}

double Variant::AsFloat() const {
  switch (VarType()) {
    case TVarType::varEmpty:
    case TVarType::varNull: return 0.0;
    case TVarType::varBoolean: return std::get<bool>(v_) ? 1.0 : 0.0;
    case TVarType::varInteger: return std::get<int32_t>(v_);
    case TVarType::varInt64: return double(std::get<int64_t>(v_));
    case TVarType::varDouble: return std::get<double>(v_);
    case TVarType::varDate: return std::get<DateBox>(v_).value;
    case TVarType::varString: return StrToFloat(std::get<std::string>(v_));
    case TVarType::varArray: break;
  }
  CannotConvert(VarType(), "Double");
}

bool Variant::AsBoolean() const {
  switch (VarType()) {
    case TVarType::varEmpty:
    case TVarType::varNull: return false;
    case TVarType::varBoolean: return std::get<bool>(v_);
    case TVarType::varInteger: return std::get<int32_t>(v_) != 0;
    case TVarType::varInt64: return std::get<int64_t>(v_) != 0;
    case TVarType::varDouble: return std::get<double>(v_) != 0;
    case TVarType::varDate: return std::get<DateBox>(v_).value != 0;
    case TVarType::varString: {
      const std::string& s = std::get<std::string>(v_);
      // Words are tried before numbers. Empty text is neither and raises, unlike Null, which gives
      // false.
      if (SameText(s, "True")) return true;
      if (SameText(s, "False")) return false;
      double d;
      if (TryStrToFloat(s, d)) return d != 0;
      throw EConvertError(fmt::format("'{}' no es un valor lógico válido", s));
    }
    case TVarType::varArray: break;
  }
  CannotConvert(VarType(), "Boolean");
}

TDateTime Variant::AsDateTime() const {
  switch (VarType()) {
    case TVarType::varEmpty:
    case TVarType::varNull: return 0.0;
    case TVarType::varDate: return std::get<DateBox>(v_).value;
    case TVarType::varString: {
      const std::string& s = std::get<std::string>(v_);
      TDateTime dt;
      // The short date format has priority, so a text that both readers would accept is taken in
      // that form.
      if (TryStrToDate(s, dt) || TryIsoToDateTime(s, dt)) return dt;
      throw EConvertError(fmt::format("'{}' no es una fecha válida", s));
    }
    case TVarType::varArray: CannotConvert(VarType(), "Date");
    // Booleans and numbers are taken as the date value itself, so 1.5 is returned as 1.5.
    default: return AsFloat();
  }
}

bool Variant::operator==(const Variant& other) const {
  if (IsNumeric() && other.IsNumeric()) {
    const auto a = VarType(), b = other.VarType();
    // Two integers are compared as int64_t, which is exact; once a double is involved both sides
    // become doubles, so 1 equals 1.0.
    if (a != TVarType::varDouble && b != TVarType::varDouble) return AsInt64() == other.AsInt64();
    return AsFloat() == other.AsFloat();
  }
  // Past this point both sides hold the same alternative, so std::get on other cannot throw. A
  // Boolean never equals a number: true and 1 stop here.
  if (v_.index() != other.v_.index()) return false;
  switch (VarType()) {
    case TVarType::varEmpty:
    case TVarType::varNull: return true;
    case TVarType::varBoolean: return std::get<bool>(v_) == std::get<bool>(other.v_);
    case TVarType::varString:
      return std::get<std::string>(v_) == std::get<std::string>(other.v_);
    case TVarType::varDate:
      return std::get<DateBox>(v_).value == std::get<DateBox>(other.v_).value;
    case TVarType::varArray: {
      const auto& x = *std::get<Items>(v_);
      const auto& y = *std::get<Items>(other.v_);
      // Items are compared by this same operator, so an array of 1 equals an array of 1.0. Sizes
      // are tested first because std::equal reads as many items of y as x has.
      return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin());
    }
    default: return false;
  }
}

std::string VarToStr(const Variant& v) { return v.IsNullOrEmpty() ? std::string() : v.AsString(); }

}  // namespace zn
