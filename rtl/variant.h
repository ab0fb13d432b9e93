// Variant: the desktop runtime's dynamically typed value, as fields, parameters and remote calls
// carry it.
//
// Kinds: unassigned (varEmpty, the default), Null, Boolean, 32-bit integer, 64-bit integer,
// double, text (UTF-8), date-time (a TDateTime) and array (a vector of Variants, zero-based).
//
// Conversion rules (As* functions):
// - Null and unassigned convert to "", 0, 0.0, false and date 0 (the module relies on "a null
//   date reads as 0"). They never raise.
// - Booleans convert to 1/0 (not the desktop's -1), text "True"/"False".
// - Text converts to numbers by StrToInt64 / StrToFloat rules (sys_utils.h); AsInteger/AsInt64
//   also accept an integral float text ("12.0", not "12.5"). A text that is not a number raises
//   EConvertError. AsBoolean of text accepts "True"/"False" (any case) or a number
//   (non-zero = true). AsDateTime of text reads the short date format (StrToDate) or, failing
//   that, an ISO date-time (IsoToDateTime), else EConvertError.
// - Doubles and dates convert to integers only when integral (otherwise EConvertError); AsInteger
//   also raises when the value does not fit 32 bits.
// - AsString: integers in decimal, doubles by FloatToStr, dates by DateToStr (DateTimeToStr when
//   there is a time of day), arrays raise EConvertError.
// - Arrays convert to nothing else (EConvertError).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "rtl/date_time.h"

namespace zn {

enum class TVarType {
  varEmpty,  // unassigned
  varNull,
  varBoolean,
  varInteger,  // int32
  varInt64,
  varDouble,
  varString,
  varDate,
  varArray
};

class Variant {
 public:
  Variant() = default;  // unassigned
  Variant(bool v) : v_(v) {}
  Variant(int v) : v_(int32_t(v)) {}
  Variant(int64_t v) : v_(v) {}
  Variant(long long v) : v_(int64_t(v)) {}
  Variant(unsigned v) : v_(int64_t(v)) {}
  Variant(unsigned long v) : v_(int64_t(v)) {}  // size_t; values above INT64_MAX wrap
  Variant(double v) : v_(v) {}
  Variant(std::string v) : v_(std::move(v)) {}
  Variant(std::string_view v) : v_(std::string(v)) {}
  Variant(const char* v) : v_(std::string(v ? v : "")) {}

  static Variant Null();
  static Variant Empty() { return Variant(); }
  static Variant Date(TDateTime dt);
  static Variant Array(std::vector<Variant> items);

  TVarType VarType() const;
  bool IsEmpty() const { return v_.index() == 0; }
  bool IsNull() const { return v_.index() == 1; }
  bool IsNullOrEmpty() const { return v_.index() <= 1; }
  bool IsArray() const { return v_.index() == 8; }
  // True for integer, int64 and double kinds (not Booleans, texts or dates).
  bool IsNumeric() const;

  // Array access. ArrayLength is 0 for a non-array. operator[] raises EConvertError for a
  // non-array or an index out of range.
  size_t ArrayLength() const;
  const Variant& operator[](size_t i) const;
  Variant& operator[](size_t i);
  // The items; EConvertError for a non-array.
  const std::vector<Variant>& ArrayItems() const;
  std::vector<Variant>& ArrayItems();

  std::string AsString() const;
  int32_t AsInteger() const;
  int64_t AsInt64() const;
  double AsFloat() const;
  bool AsBoolean() const;
  TDateTime AsDateTime() const;

  // Same kind and value; numbers (integer, int64, double) compare by value across kinds; a date
  // equals only a date; Null equals Null and Empty equals Empty (and not each other); arrays
  // compare item by item.
  bool operator==(const Variant& other) const;
  bool operator!=(const Variant& other) const { return !(*this == other); }

 private:
  struct DateBox {
    TDateTime value;
  };
  struct NullBox {};
  using Items = std::shared_ptr<std::vector<Variant>>;  // copy-on-write: copies share until written
  // Index order matches TVarType.
  std::variant<std::monostate, NullBox, bool, int32_t, int64_t, double, std::string, DateBox,
               Items>
      v_;
};

// An array Variant of the given items.
Variant VarArrayOf(std::initializer_list<Variant> items);
// AsString, with Null and unassigned as "" (never raises for them).
std::string VarToStr(const Variant& v);
// True when v is Null or unassigned.
inline bool VarIsNull(const Variant& v) { return v.IsNullOrEmpty(); }
// The desktop runtime's type names: "Empty", "Null", "Boolean", "Integer", "Int64", "Double",
// "String", "Date", "Array".
const char* VarTypeName(TVarType t);

}  // namespace zn
