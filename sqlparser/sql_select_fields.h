// The select list and the join clauses of a SELECT.
//
// A select field starts with a field reference as its value; the first token the reference
// refuses (an operator, a parenthesis) turns the value into an expression (TSQLSelectExpression),
// fed again from the field's first token. A field whose value is CASE ... END is an expression
// from its first word. A name after blanks ends the value and is the alias (AS is passed over).
// Select fields register in their statement's AllFields.
//
// A join clause is [INNER | LEFT [OUTER] | RIGHT [OUTER] | FULL [OUTER]] JOIN table [alias]
// ON condition. The join list starts a new clause at the next join word, unless that word lies
// inside an unfinished parenthesis, function call or sub-select of the current clause.
//
// Errors: zn::Exception "Wrong token count ..." ("Field alias") and "Can not change field
// attributes in expression" from the setters; a clause with wrong join words is invalid and
// refuses further tokens (ESQLInvalidParseState).
#pragma once

#include <string>
#include <string_view>

#include "sqlparser/sql_expressions.h"
#include "sqlparser/sql_field_refs.h"
#include "sqlparser/sql_table_refs.h"

namespace zn::sqlp {

enum TJoinType { jtUnknown, jtInnerJoin, jtLeftOuterJoin, jtRightOuterJoin, jtFullOuterJoin };
enum TJoinParseState { jpsJoinType, jpsJoinTable, jpsOnPredicate };

// The value of a select field once it is more than a field reference.
class TSQLSelectExpression : public TSQLExpression {
 public:
  using TSQLExpression::TSQLExpression;
  ZN_SQLP_CLASS_NAME(TSQLSelectExpression)
};

class TSQLSelectField : public TSQLStatementPart {
 public:
  using TSQLStatementPart::TSQLStatementPart;
  ZN_SQLP_CLASS_NAME(TSQLSelectField)

  // The alias token's text; empty without alias.
  std::string FieldAlias() const;
  // Replaces or adds the alias (one token); an empty value removes it.
  void SetFieldAlias(std::string_view value);
  TSQLTokenListBookmark* FieldAliasToken() const { return FFieldAlias.get(); }
  // The field reference's name and prefix; empty for an expression (writing raises there).
  std::string FieldName() const;
  void SetFieldName(std::string_view value);
  std::string FieldPrefix() const;
  void SetFieldPrefix(std::string_view value);
  // The value as a field reference; nil when it is an expression.
  TSQLFieldReference* FieldRef() const { return fieldRef_; }
  TSQLExpressionBase* ValueExpression() const { return FValueExpression.get(); }

  void ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) override;
  void ReleaseParseResults() override;
  bool CanParseEnd() override;
  void DoParseComplete() override;
  void DoParseStarted() override;

 private:
  void ParseFieldAlias(TSQLTokenObj* token);
  void SwitchToSelectExpression();

  Owned<TSQLTokenListBookmark> FFieldAlias;
  bool FLastWasDelmitier = false;
  Owned<TSQLExpressionBase> FValueExpression;
  TSQLFieldReference* fieldRef_ = nullptr;  // the value while it is a field reference
  bool registered_ = false;                 // in the statement's AllFields
  // While the first token is added: that token, when no field reference would take it (the
  // value is then an expression from the start).
  TSQLTokenObj* expressionStart_ = nullptr;
};

// Commas never open a field: they are passed over like blanks and comments.
class TSQLSelectFieldList : public TSQLStatementPartList {
 public:
  TSQLSelectFieldList(TMakeKey key, TCustomSQLStatement* ownerStatement)
      : TSQLStatementPartList(key, ownerStatement, PartClassOf<TSQLSelectField>()) {}
  ZN_SQLP_CLASS_NAME(TSQLSelectFieldList)
  // The typed current item (CurrentItem is the untyped one).
  virtual TSQLSelectField* CurrentSelectField() const {
    return static_cast<TSQLSelectField*>(CurrentList());
  }
  bool IsIgnoredToken(TSQLTokenObj* token) override;
};

class TJoinClause : public TSQLStatementPart {
 public:
  using TSQLStatementPart::TSQLStatementPart;
  ZN_SQLP_CLASS_NAME(TJoinClause)

  TJoinOnPredicate* JoinOnPredicate() const { return FJoinOnPredicate.get(); }
  TSQLTable* JoinTable() const { return FJoinTable.get(); }
  TJoinType JoinType() const { return FJoinType; }
  TJoinParseState ParseState() const { return FParseState; }

  void ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) override;
  void ReleaseParseResults() override;
  // False while its table or ON condition cannot end (a comma inside "f(1, 2)" or "IN (1, 2)"
  // does not end the clause).
  bool CanParseEnd() override;
  void InitializeParse() override;
  void DoParseComplete() override;

 private:
  void ParseJoinType(TSQLTokenObj* token);
  void StartOnPredicate(TSQLTokenObj* token);

  Owned<TJoinOnPredicate> FJoinOnPredicate;
  Owned<TSQLTable> FJoinTable;
  TJoinType FJoinType = jtUnknown;
  TJoinParseState FParseState = jpsJoinType;
};

class TJoinClauseList : public TSQLStatementPartList {
 public:
  TJoinClauseList(TMakeKey key, TCustomSQLStatement* ownerStatement)
      : TSQLStatementPartList(key, ownerStatement, PartClassOf<TJoinClause>()) {}
  ZN_SQLP_CLASS_NAME(TJoinClauseList)
  void ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) override;
};

// INNER, JOIN, LEFT, RIGHT or FULL as a symbol.
bool IsJoinWord(const TSQLTokenObj* token);

}  // namespace zn::sqlp
