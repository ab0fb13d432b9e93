/*
 * Collects the tables and conditions a caller wants joined and writes them as SQL text. The Add
 * methods trim and deduplicate as they fill the lists, and parameter parts also record which
 * groups and sub-groups they use. Writing only reads that state: the join list asks its items, an
 * item walks the recorded groups in SQLStringWhere, SQLStringParts filters the parts of one
 * sub-group, and Condition turns one part into text. Groups and parts must agree, since a
 * sub-group other than the plain one is written only when it is recorded.
 */
#include "sqlanalysis/zsql_join_list.h"

#include <algorithm>
#include <charconv>

#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/regex.h"
#include "rtl/sys_utils.h"

namespace zn::sqlp {

namespace {

std::string JoinLines(const std::vector<std::string>& lines, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += separator;
    out += lines[i];
  }
  return out;
}

bool IsTextType(TFieldType type) {
  return type == TFieldType::ftString || type == TFieldType::ftFixedChar ||
         type == TFieldType::ftMemo || type == TFieldType::ftDateTime;
}

// A value as an SQL literal (see the file comment of the header).
std::string Literal(TFieldType type, const Variant& value) {
  if (IsTextType(type)) return QuotedStr(Trim(VarToStr(value)));
  // From here on the column is not textual, and the kind of the Variant picks the form instead of
  // the field type.
  if (value.VarType() == TVarType::varBoolean) return value.AsBoolean() ? "TRUE" : "FALSE";
  if (value.VarType() == TVarType::varDouble) {
    char buf[32];
    // to_chars writes the shortest digits that read back as the same double, with a point whatever
    // the locale, so 0.1 stays 0.1. The longest such form fits within 32 characters.
    auto r = std::to_chars(buf, buf + sizeof buf, value.AsFloat());
    return std::string(buf, r.ptr);
  }
  if (value.IsNumeric()) return std::to_string(value.AsInt64());
  const std::string text = Trim(VarToStr(value));
  // The anchors make the whole text match, so what goes out unquoted is one number: "-12", "3.",
  // ".5" and "1e6" pass, while "1,5", "5 OR 1=1" and an empty text throw.
  static const TRegEx number("^[+-]?([0-9]+([.][0-9]*)?|[.][0-9]+)([eE][+-]?[0-9]+)?$");
  if (!number.IsMatch(text)) {
    throw Exception("El valor '" + text + "' no es un número: no se puede escribir en la unión");
  }
  return text;
}

}  // namespace

std::string JoinTypeToSQL(EZspJoinTypes value) {
  switch (value) {
    case zspJTInner:
      return "INNER";
    case zspJTLeftOuter:
      return "LEFT OUTER";
    case zspJTRightOuter:
      return "RIGHT OUTER";
    case zspJTFullOuter:
      return "FULL OUTER";
  }
  return "";
}

std::string OperatorConditionToSQL(EZspOperatorCondition value) {
  switch (value) {
    case zspOCOr:
      return "OR";
    case zspOCAnd:
      return "AND";
    default:
      return "";
  }
}

std::string OperatorFieldEvalToSQL(EZspOperatorFieldEval value) {
  switch (value) {
    case zspOFEEqual:
      return "=";
    case zspOFEDiferent:
      return "<>";
  }
  return "";
}

// ---------------------------------------------------------------------------------------------
// Groups

int TZSQLParserJoinItemPartGroupList::IndexOf(int groupId) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i]->GroupId == groupId) return int(i);
  }
  return -1;
}

// The pointer is borrowed. Adding further groups leaves it valid, because the vector moves the
// unique_ptr and not the group; Clear or RecreateGroups ends its life.
TZSQLParserJoinItemPartGroup* TZSQLParserJoinItemPartGroupList::Extract(int groupId) {
  const int i = IndexOf(groupId);
  return i < 0 ? nullptr : items_[size_t(i)].get();
}

int TZSQLParserJoinItemPartGroupList::Add(int groupId, EZspOperatorCondition operatorCondition,
                                          int subGroupId) {
  int i = IndexOf(groupId);
  // Only a new group takes the operator: Add(1, zspOCOr, 1) then Add(1, zspOCAnd, 2) leaves group
  // 1 with OR and sub-groups 1 and 2.
  if (i < 0) {
    auto group = std::make_unique<TZSQLParserJoinItemPartGroup>();
    group->GroupId = groupId;
    group->OperatorCondition = operatorCondition;
    items_.push_back(std::move(group));
    i = int(items_.size()) - 1;
  }
  std::vector<int>& subs = items_[size_t(i)]->SubGroups;
  // A negative id records the group alone. A repeated one would make SQLStringWhere write its
  // conditions twice.
  if (subGroupId >= 0 && std::find(subs.begin(), subs.end(), subGroupId) == subs.end()) {
    subs.push_back(subGroupId);
  }
  return i;
}

int TZSQLParserJoinItemPartGroupList::SubGroupsCount() const {
  int n = 0;
  for (const auto& g : items_) n += int(g->SubGroups.size());
  return n;
}

// ---------------------------------------------------------------------------------------------
// Condition parts

int TZSQLParserJoinItemPartList::FindEqualPart(const TZSQLParserJoinItemPartItem& part) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    const TZSQLParserJoinItemPartItem& p = *items_[i];
    bool equal = false;
    switch (part.PartType) {
      case zspJFTExpresion:
        equal = SameText(Trim(p.SQLExpresion), Trim(part.SQLExpresion));
        break;
      case zspJFTColumns:
        equal = SameText(Trim(p.FieldNameOrigin), Trim(part.FieldNameOrigin)) &&
                SameText(Trim(p.FieldNameJoin), Trim(part.FieldNameJoin));
        break;
      case zspJFTParam:
        equal = SameText(Trim(p.FieldNameJoin), Trim(part.FieldNameJoin)) &&
                p.SubGroupId == part.SubGroupId;
        break;
      case zspJFTNone:
        break;
    }
    if (equal) return int(i);
  }
  return -1;
}

// Takes ownership either way: when an equal part exists, the new one is destroyed. Parameter parts
// do not come through here, since a repeat there must add its value instead of vanishing.
int TZSQLParserJoinItemPartList::Append(std::unique_ptr<TZSQLParserJoinItemPartItem> part) {
  const int equal = FindEqualPart(*part);
  if (equal >= 0) return equal;
  items_.push_back(std::move(part));
  return int(items_.size()) - 1;
}

// The part keeps group 0 and sub-group 0 and is not recorded in groups_. It needs no record,
// because SQLStringWhere writes that pair first without consulting the groups; column pairs rely
// on the same.
int TZSQLParserJoinItemPartList::Add(std::string_view sqlExpression) {
  auto part = std::make_unique<TZSQLParserJoinItemPartItem>();
  part->PartType = zspJFTExpresion;
  part->SQLExpresion = Trim(sqlExpression);
  return Append(std::move(part));
}

int TZSQLParserJoinItemPartList::Add(std::string_view fieldNameOrigin,
                                     std::string_view fieldNameJoin) {
  auto part = std::make_unique<TZSQLParserJoinItemPartItem>();
  part->PartType = zspJFTColumns;
  part->FieldNameOrigin = Trim(fieldNameOrigin);
  part->FieldNameJoin = Trim(fieldNameJoin);
  return Append(std::move(part));
}

int TZSQLParserJoinItemPartList::Add(std::string_view fieldNameJoin, TFieldType paramType,
                                     const Variant& paramValue, int groupId, int subGroupId,
                                     EZspOperatorCondition operatorGroupCondition,
                                     EZspOperatorFieldEval operatorFieldEval) {
  auto part = std::make_unique<TZSQLParserJoinItemPartItem>();
  part->PartType = zspJFTParam;
  part->FieldNameJoin = Trim(fieldNameJoin);
  part->ParamType = paramType;
  part->ParamValue = paramValue;
  part->GroupId = groupId;
  part->SubGroupId = subGroupId;
  part->OperatorGroupCondition = operatorGroupCondition;
  part->OperatorFieldEval = operatorFieldEval;
  // A pair other than group 0, sub-group 0 must be recorded, because SQLStringWhere reaches it
  // only through the groups.
  groups_.Add(groupId, operatorGroupCondition, subGroupId);
  const int equal = FindEqualPart(*part);
  if (equal < 0) {
    items_.push_back(std::move(part));
    return int(items_.size()) - 1;
  }
  // The array grows step by step: 5, then 7, gives [5, 7], and a later 9 gives [5, 7, 9].
  Variant& value = items_[size_t(equal)]->ParamValue;
  if (value.IsArray()) {
    value.ArrayItems().push_back(paramValue);
  } else {
    value = VarArrayOf({value, paramValue});
  }
  return equal;
}

void TZSQLParserJoinItemPartList::Clear() {
  groups_.Clear();
  items_.clear();
}

void TZSQLParserJoinItemPartList::RecreateGroups() {
  // Built aside and then moved in, so an exception on the way leaves the old groups. Expressions
  // and column pairs now bring in group 0, sub-group 0 too, which SQLStringWhere skips.
  TZSQLParserJoinItemPartGroupList groups;
  for (const auto& p : items_) groups.Add(p->GroupId, p->OperatorGroupCondition, p->SubGroupId);
  groups_ = std::move(groups);
}

// ---------------------------------------------------------------------------------------------
// Join items

void TZSQLParserJoinItem::SetTableName(std::string_view value) {
  FTableName = Trim(value);
}
void TZSQLParserJoinItem::SetTableAlias(std::string_view value) {
  FTableAlias = Trim(value);
}

std::string TZSQLParserJoinItem::Name() const {
  return Trim(FTableAlias).empty() ? FTableName : FTableAlias;
}

std::string TZSQLParserJoinItem::SQLStringFrom() const {
  if (Trim(FTableAlias).empty()) return FTableName;
  return FTableName + " " + FTableAlias;
}

std::string TZSQLParserJoinItem::SQLStringJoin(std::string_view tableNameOrigin) const {
  const std::string first =
      JoinTypeToSQL(FJoinType) + " JOIN " + Trim(FTableName) + " " + Trim(FTableAlias);
  return Trim(first + "\r\n" + "  ON  " + SQLStringWhere(tableNameOrigin));
}

std::string TZSQLParserJoinItem::Condition(std::string_view tableNameOrigin,
                                           const TZSQLParserJoinItemPartItem& part) const {
  const std::string n = Trim(Name());
  switch (part.PartType) {
    case zspJFTColumns:
      // With origin A, columns ID and COD and joined name C the result is "A.ID = C.COD". A blank
      // origin leaves the first column as the caller wrote it, so it may bring its own prefix.
      if (Trim(tableNameOrigin).empty()) {
        return Trim(part.FieldNameOrigin) + " = " + n + "." + Trim(part.FieldNameJoin);
      }
      return Trim(tableNameOrigin) + "." + Trim(part.FieldNameOrigin) + " = " + n + "." +
             Trim(part.FieldNameJoin);
    case zspJFTParam: {
      const std::string op = OperatorFieldEvalToSQL(part.OperatorFieldEval);
      auto one = [&](const Variant& v) {
        return n + "." + Trim(part.FieldNameJoin) + " " + op + " " + Literal(part.ParamType, v);
      };
      if (!part.ParamValue.IsArray()) return one(part.ParamValue);
      const std::vector<Variant>& values = part.ParamValue.ArrayItems();
      if (values.empty()) return "";
      std::string text = one(values[0]);
      for (size_t i = 1; i < values.size(); ++i) text += " OR " + one(values[i]);
      // The parentheses keep the OR together among the ANDs around it: [5, 7] on column X of C
      // gives "(C.X = 5 OR C.X = 7)".
      return "(" + Trim(text) + ")";
    }
    case zspJFTExpresion:
      return Trim(part.SQLExpresion);
    case zspJFTNone:
      break;
  }
  return "";
}

// Sub-group 0 puts each condition in lines; any other value gathers them in line, which becomes
// one entry at the end. Sub-group 1 with C.A = 1 and C.B = 2 comes out as "(  C.A = 1   AND C.B =
// 2)".
std::string TZSQLParserJoinItem::SQLStringParts(std::string_view tableNameOrigin, int groupId,
                                                int subGroupId) const {
  std::vector<std::string> lines;
  std::string line;
  bool collected = false;
  for (int i = 0; i < FParts.Count(); ++i) {
    const TZSQLParserJoinItemPartItem& part = FParts[i];
    if (groupId >= 0 && groupId != part.GroupId) continue;
    if (subGroupId >= 0 && subGroupId != part.SubGroupId) continue;
    const std::string condition = Condition(tableNameOrigin, part);
    // Skipped before collected is set, so a blank part in front leaves no leading AND.
    if (Trim(condition).empty()) continue;
    std::string text = (collected ? "  AND " : "  ") + condition;
    if (subGroupId > 0 && !collected) text = "(" + text;
    collected = true;
    if (subGroupId == 0) {
      lines.push_back(text);
    } else {
      line += line.empty() ? text : " " + text;
    }
  }
  if (subGroupId != 0 && !line.empty()) lines.push_back(line);
  if (subGroupId > 0 && collected) lines.back() += ")";
  return Trim(JoinLines(lines, "\r\n"));
}

// With C.X = 5 in the plain list and a group joined by AND with sub-groups 1 and 2, the lines are
// "C.X = 5", "  AND ((  C.A = 1)" and "       OR (  C.B = 2))". The outer parentheses are the
// group's, the inner ones come from SQLStringParts.
std::string TZSQLParserJoinItem::SQLStringWhere(std::string_view tableNameOrigin) const {
  std::vector<std::string> lines;
  const std::string first = SQLStringParts(tableNameOrigin, 0, 0);
  if (!Trim(first).empty()) lines.push_back(first);
  const TZSQLParserJoinItemPartGroupList& groups = FParts.Groups();
  if (groups.SubGroupsCount() > 0) {
    for (int g = 0; g < groups.Count(); ++g) {
      const TZSQLParserJoinItemPartGroup& group = groups[g];
      bool added = false;
      for (int sub : group.SubGroups) {
        // Group 0, sub-group 0 is the first line already.
        if (group.GroupId == 0 && sub == 0) continue;
        const std::string t = SQLStringParts(tableNameOrigin, group.GroupId, sub);
        // added stays false for a blank sub-group, so the next one with text still opens the
        // group's parenthesis.
        if (Trim(t).empty()) continue;
        if (!added) {
          // The group's operator joins it to the conditions before it (none: no operator).
          const std::string op = OperatorConditionToSQL(group.OperatorCondition);
          lines.push_back(lines.empty() || op.empty() ? "(" + t : "  " + op + " (" + t);
        } else {
          lines.push_back("       OR " + t);
        }
        added = true;
      }
      if (added) lines.back() += ")";
    }
  }
  return Trim(JoinLines(lines, "\r\n"));
}

// ---------------------------------------------------------------------------------------------
// The join list

int TZSQLParserJoinList::Add(std::string_view tableName, std::string_view tableAlias,
                             EZspJoinTypes joinType) {
  auto item = std::make_unique<TZSQLParserJoinItem>();
  item->SetTableName(tableName);
  item->SetJoinType(joinType);
  // Counts from 1 and includes the new item. With two items present, alias "J%d" gives J3,
  // template "T" gives T3, and no template gives ZSPJOIN03.
  const int position = Count() + 1;
  const std::string alias = Trim(tableAlias);
  const std::string templ = Trim(AliasTemplate);
  if (!alias.empty()) {
    item->SetTableAlias(alias.find('%') == std::string::npos ? alias : Format(alias, {position}));
  } else if (templ.empty()) {
    item->SetTableAlias(Format("ZSPJOIN%.2d", {position}));
  } else if (templ.find('%') == std::string::npos) {
    item->SetTableAlias(templ + std::to_string(position));
  } else {
    item->SetTableAlias(Format(templ, {position}));
  }
  const std::string name = item->Name();
  // The alias must be settled before this search, because Name answers it. On a match the existing
  // item keeps its own table, join type and parts; the new ones are ignored.
  for (size_t i = items_.size(); i-- > 0;) {
    if (SameText(Trim(items_[i]->Name()), Trim(name))) return int(i);
  }
  items_.push_back(std::move(item));
  return int(items_.size()) - 1;
}

// Names can repeat despite the check in Add, since SetTableAlias can rename a stored item; the
// latest one then wins. The pointer is borrowed from the list.
TZSQLParserJoinItem* TZSQLParserJoinList::GetItemByName(std::string_view name) const {
  for (size_t i = items_.size(); i-- > 0;) {
    if (SameText(Trim(items_[i]->Name()), Trim(name))) return items_[i].get();
  }
  return nullptr;
}

std::string TZSQLParserJoinList::SQLStringFrom() const {
  std::vector<std::string> parts;
  for (const auto& item : items_) parts.push_back(item->SQLStringFrom());
  return JoinLines(parts, ", ");
}

std::string TZSQLParserJoinList::SQLStringJoin(std::string_view tableNameOrigin) const {
  std::vector<std::string> parts;
  for (const auto& item : items_) parts.push_back(item->SQLStringJoin(tableNameOrigin));
  return JoinLines(parts, "\r\n");
}

std::string TZSQLParserJoinList::SQLStringWhere(std::string_view tableNameOrigin) const {
  std::vector<std::string> parts;
  for (const auto& item : items_) parts.push_back(item->SQLStringWhere(tableNameOrigin));
  return JoinLines(parts, "\r\n  AND ");
}

}  // namespace zn::sqlp
