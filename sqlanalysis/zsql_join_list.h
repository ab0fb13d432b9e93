// Join descriptions of the join analyser: the tables a caller wants joined to a parsed SELECT
// (TZSQLParser::SQLParsed), each with its join type and its conditions. A condition is a
// column of the origin table equal to a column of the joined table, a comparison of a joined
// column with literal values (equal comparisons of one column and sub-group merge into an OR of
// their values), or a free SQL expression. Conditions fall into groups and sub-groups: group 0,
// sub-group 0 is a plain AND list; every other group adds, with its operator, an OR of its
// sub-groups, each an AND list in parentheses.
//
// Values are written into the text as literals: texts (and dates) as quoted SQL strings with
// their quotes doubled, numbers and Booleans as numbers; any other value raises zn::Exception,
// so that no value can change what the statement does. Table names, aliases, column names and
// expressions are the caller's SQL and are written as they stand.
//
// Ownership: a list owns its items, an item its part list, a part list its parts and groups.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/app_server.h"
#include "rtl/variant.h"

namespace zn::sqlp {

enum EZspJoinTypes { zspJTInner, zspJTLeftOuter, zspJTRightOuter, zspJTFullOuter };
enum EZspJoinFieldTypes { zspJFTNone, zspJFTColumns, zspJFTParam, zspJFTExpresion };
enum EZspOperatorCondition { zspOCNone, zspOCOr, zspOCAnd };
enum EZspOperatorFieldEval { zspOFEEqual, zspOFEDiferent };

// "INNER", "LEFT OUTER", "RIGHT OUTER", "FULL OUTER"; "", "OR", "AND"; "=", "<>".
std::string JoinTypeToSQL(EZspJoinTypes value);
std::string OperatorConditionToSQL(EZspOperatorCondition value);
std::string OperatorFieldEvalToSQL(EZspOperatorFieldEval value);

struct TZSQLParserJoinItemPartItem {
  EZspJoinFieldTypes PartType = zspJFTNone;
  int GroupId = 0;
  EZspOperatorCondition OperatorGroupCondition = zspOCOr;
  int SubGroupId = 0;
  std::string FieldNameOrigin;
  std::string FieldNameJoin;
  std::string ParamName;
  TFieldType ParamType = TFieldType::ftUnknown;
  Variant ParamValue = Variant::Null();  // an array once equal conditions merged
  EZspOperatorFieldEval OperatorFieldEval = zspOFEEqual;
  std::string SQLExpresion;
};

struct TZSQLParserJoinItemPartGroup {
  int GroupId = 0;
  EZspOperatorCondition OperatorCondition = zspOCAnd;
  std::vector<int> SubGroups;
};

class TZSQLParserJoinItemPartGroupList {
 public:
  // The group with that id (its operator kept), or a new one; then the sub-group (when 0 or more)
  // joins its list unless there. The group's index.
  int Add(int groupId, EZspOperatorCondition operatorCondition, int subGroupId);
  void Clear() { items_.clear(); }
  bool Contains(int groupId) const { return IndexOf(groupId) >= 0; }
  // The group with that id (it stays in the list), or nil.
  TZSQLParserJoinItemPartGroup* Extract(int groupId);
  int IndexOf(int groupId) const;
  // The sizes of every group's sub-group list, summed.
  int SubGroupsCount() const;
  int Count() const { return int(items_.size()); }
  const TZSQLParserJoinItemPartGroup& operator[](int i) const { return *items_[size_t(i)]; }

 private:
  std::vector<std::unique_ptr<TZSQLParserJoinItemPartGroup>> items_;
};

class TZSQLParserJoinItemPartList {
 public:
  // Each Add answers the index of the part it appended, or of the equal part already there.
  int Add(std::string_view sqlExpression);
  int Add(std::string_view fieldNameOrigin, std::string_view fieldNameJoin);
  // An equal part (same joined column and sub-group) gains the value: its value becomes an array.
  int Add(std::string_view fieldNameJoin, TFieldType paramType, const Variant& paramValue,
          int groupId, int subGroupId, EZspOperatorCondition operatorGroupCondition,
          EZspOperatorFieldEval operatorFieldEval);
  void Clear();
  // The groups again, from the parts in order.
  void RecreateGroups();
  TZSQLParserJoinItemPartGroupList& Groups() { return groups_; }
  const TZSQLParserJoinItemPartGroupList& Groups() const { return groups_; }
  int Count() const { return int(items_.size()); }
  const TZSQLParserJoinItemPartItem& operator[](int i) const { return *items_[size_t(i)]; }

 private:
  int FindEqualPart(const TZSQLParserJoinItemPartItem& part) const;
  int Append(std::unique_ptr<TZSQLParserJoinItemPartItem> part);
  std::vector<std::unique_ptr<TZSQLParserJoinItemPartItem>> items_;
  TZSQLParserJoinItemPartGroupList groups_;
};

class TZSQLParserJoinItem {
 public:
  const std::string& TableName() const { return FTableName; }
  void SetTableName(std::string_view value);
  const std::string& TableAlias() const { return FTableAlias; }
  void SetTableAlias(std::string_view value);
  EZspJoinTypes JoinType() const { return FJoinType; }
  void SetJoinType(EZspJoinTypes value) { FJoinType = value; }
  TZSQLParserJoinItemPartList& Parts() { return FParts; }
  const TZSQLParserJoinItemPartList& Parts() const { return FParts; }
  // The alias, or the table name without one.
  std::string Name() const;

  // "table alias" (the name alone without alias).
  std::string SQLStringFrom() const;
  // "<type> JOIN table alias", CR LF, "  ON  <conditions>".
  std::string SQLStringJoin(std::string_view tableNameOrigin) const;
  // The conditions of the parts of the group and sub-group (negative: any), joined with AND: one
  // line each for sub-group 0, on one line in parentheses for a sub-group above 0.
  std::string SQLStringParts(std::string_view tableNameOrigin, int groupId, int subGroupId) const;
  // Group 0, sub-group 0, then every other group with its operator, its sub-groups joined by OR.
  std::string SQLStringWhere(std::string_view tableNameOrigin) const;

 private:
  std::string Condition(std::string_view tableNameOrigin,
                        const TZSQLParserJoinItemPartItem& part) const;
  std::string FTableName;
  std::string FTableAlias;
  EZspJoinTypes FJoinType = zspJTInner;
  TZSQLParserJoinItemPartList FParts;
};

class TZSQLParserJoinList {
 public:
  // Alias of the items added without one: "<template><position>" when it holds no "%", else the
  // template formatted with the position; without template "ZSPJOIN" and the position in two
  // digits (ZSPJOIN01).
  std::string AliasTemplate;
  // Text of the comment markers that bracket the injected text ("/*<label>-JON-IN*/", ...);
  // empty: no markers. It may not hold "*/" or "/*".
  std::string SQLLabel;

  // A new item (the alias: TableAlias trimmed, formatted with the position when it holds "%",
  // else from AliasTemplate); when an item of the same Name is there, its index and the new
  // item is dropped, else the new item's index.
  int Add(std::string_view tableName, std::string_view tableAlias = "",
          EZspJoinTypes joinType = zspJTInner);
  // The last item whose Name equals `name` (trimmed, without case), or nil.
  TZSQLParserJoinItem* GetItemByName(std::string_view name) const;
  std::string SQLStringFrom() const;
  std::string SQLStringJoin(std::string_view tableNameOrigin) const;
  std::string SQLStringWhere(std::string_view tableNameOrigin) const;
  int Count() const { return int(items_.size()); }
  TZSQLParserJoinItem& operator[](int i) const { return *items_[size_t(i)]; }

 private:
  std::vector<std::unique_ptr<TZSQLParserJoinItem>> items_;
};

}  // namespace zn::sqlp
