// Parameters of a dataset's statement: named values sent with every fetch.
//
// Names are case-insensitive. A statement that uses a name twice has one parameter for it, so
// both places take the same value. Parameters keep their declaration order; that is the order of
// Items(i) and of values given by position (the host's "re-run with these values").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/app_server.h"
#include "rtl/date_time.h"
#include "rtl/variant.h"

namespace zn {

class TParam {
 public:
  TParam(std::string name, TFieldType dataType = TFieldType::ftUnknown)
      : name_(std::move(name)), data_type_(dataType) {}

  const std::string& Name() const { return name_; }
  TFieldType DataType() const { return data_type_; }
  void SetDataType(TFieldType t) { data_type_ = t; }

  // The value as set; unassigned until set. Setting a value of a parameter whose type is still
  // ftUnknown takes the type from the value; the typed setters (SetAsInteger ...) always set
  // their type.
  const Variant& Value() const { return value_; }
  void SetValue(const Variant& v);
  bool IsNull() const { return value_.IsNullOrEmpty(); }
  void Clear() { value_ = Variant::Null(); }

  // Readers convert as Variant does (null reads as "", 0, 0.0, false, date 0).
  std::string AsString() const { return value_.AsString(); }
  int32_t AsInteger() const { return value_.AsInteger(); }
  int32_t AsSmallInt() const { return value_.AsInteger(); }
  double AsFloat() const { return value_.AsFloat(); }
  double AsCurrency() const { return value_.AsFloat(); }
  TDateTime AsDateTime() const { return value_.AsDateTime(); }
  bool AsBoolean() const { return value_.AsBoolean(); }

  void SetAsString(const std::string& v);
  void SetAsInteger(int32_t v);
  // Raises EConvertError when v is outside -32768 .. 32767.
  void SetAsSmallInt(int32_t v);
  void SetAsLargeInt(int64_t v);
  void SetAsFloat(double v);
  void SetAsCurrency(double v);
  void SetAsDateTime(TDateTime v);
  void SetAsDate(TDateTime v) { SetAsDateTime(v); }
  void SetAsBoolean(bool v);

 private:
  std::string name_;
  TFieldType data_type_;
  Variant value_;
};

class TParams {
 public:
  TParams() = default;
  TParams(const TParams&) = delete;
  TParams& operator=(const TParams&) = delete;

  int Count() const { return int(items_.size()); }
  // By position, in declaration order; Exception "List index out of bounds (<i>)" outside.
  TParam& Items(int index);
  const TParam& Items(int index) const;
  TParam& operator[](int index) { return Items(index); }
  const TParam& operator[](int index) const { return Items(index); }

  // Case-insensitive. FindParam returns nullptr when absent; ParamByName raises EDatabaseError
  // "Parameter '<name>' not found".
  TParam* FindParam(std::string_view name);
  const TParam* FindParam(std::string_view name) const;
  TParam& ParamByName(std::string_view name);
  const TParam& ParamByName(std::string_view name) const;

  // Declares a parameter at the end; an existing one of that name is returned instead (its type
  // becomes dataType when dataType is not ftUnknown).
  TParam& CreateParam(TFieldType dataType, std::string_view name);
  void Clear() { items_.clear(); }
  void Remove(std::string_view name);

  // Values by position: the i-th value goes to the i-th parameter. More values than parameters
  // raises EDatabaseError; fewer leaves the rest unchanged.
  void AssignValues(const std::vector<Variant>& values);

  // Makes the list match the ":NAME" placeholders of `sql`: parameters already declared and
  // used by the text keep their order, type and value; names new to the list are appended in
  // the order they first appear; parameters the text does not use are removed.
  void UpdateFromSQL(std::string_view sql);

  // What travels to the server.
  std::vector<TParamValue> ToValues() const;

  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }

 private:
  std::vector<std::unique_ptr<TParam>> items_;
};

// The ":NAME" placeholders of a statement, in order of first appearance, each once (names
// compared case-insensitively). A name is a letter or '_' followed by letters, digits, '_',
// '$' or '#'. Colons inside quotes ('...', "..."), inside comments (-- to the end of the line,
// /* ... */), doubled ("::", a cast) or followed by anything but a name start no placeholder.
std::vector<std::string> ParseParamNames(std::string_view sql);

}  // namespace zn
