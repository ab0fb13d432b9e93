// The SELECT statement: a state machine that walks the clauses of a SELECT in a fixed order and
// hands every token to the part of the clause it is in.
//
//   SELECT [ALL | DISTINCT] fields FROM tables [joins] [WHERE ...] [GROUP BY ... [HAVING ...]]
//   [ORDER BY ...] [UNION select]
//
// A clause keyword switches state only when every part being parsed can end, so a keyword inside
// an unfinished parenthesis, function call or sub-select does not end a clause; join words
// switch state only after FROM (elsewhere they are function names such as LEFT). Clauses that
// are skipped get empty parts standing on placeholder tokens (WHERE, GROUP BY, HAVING, ORDER BY,
// in this order, before the keyword or end token that skipped them). A UNION's second SELECT is
// a sub-statement owned by the first, so its tables appear in the first one's AllTables.
//
// Errors: a state move the clause order refuses sets StatusCode 257 and raises zn::Exception
// "Statement status code is 257" at the token that caused it (a SELECT without FROM at its end,
// HAVING without GROUP BY); later tokens are only stored. Parts raise their own errors.
#pragma once

#include "sqlparser/sql_expressions.h"
#include "sqlparser/sql_field_refs.h"
#include "sqlparser/sql_select_fields.h"
#include "sqlparser/sql_statement.h"
#include "sqlparser/sql_table_refs.h"

namespace zn::sqlp {

enum TSelectStatementState {
  sssNone,
  sssFieldList,
  sssFromList,
  sssJoinClause,
  sssWhereClause,
  sssGroupBy,
  sssHavingClause,
  sssOrderBy,
  sssUnion,
  sssStatementComplete,
};
enum TSelectStatementType { sstSelectAll, sstSelectDistinct };

// "sssNone", "sssFieldList", ...
const char* SelectStatementStateName(TSelectStatementState state);

// Status code of a refused state move.
inline constexpr int kSelectStatusBadClauseOrder = 257;

class TSelectSQLStatement : public TCustomSQLStatement {
 public:
  using TCustomSQLStatement::TCustomSQLStatement;
  ZN_SQLP_CLASS_NAME(TSelectSQLStatement)
  TSQLStatementType StatementType() const override { return sstSelect; }

  TSQLGroupByList* GroupByClause() const { return FGroupByClause.get(); }
  THavingClause* HavingClause() const { return FHavingClause.get(); }
  // The join list, made on first use.
  TJoinClauseList* JoinCaluses();
  // The join list when there is one (nil otherwise).
  TJoinClauseList* JoinClauseList() const { return FJoinClauses.get(); }
  TSelectSQLStatement* NextUnionPart() const { return FNextUnionPart.get(); }
  TSQLOrderByList* OrderByClause() const { return FOrderByClause.get(); }
  TSelectStatementType SelectType() const { return FSelectType; }
  TSQLSelectFieldList* StatementFields() const { return FStatementFields.get(); }
  TSQLTableList* StatementTables() const { return FStatementTables.get(); }
  TSQLWhereExpression* WhereClause() const { return FWhereClause.get(); }
  TSelectStatementState StatementState() const { return FStatementState; }
  // The guarded transition (see the file comment).
  void SetStatementState(TSelectStatementState value);

  // Also false inside the parentheses of a table hint and while the UNION part cannot end.
  bool CanParseEnd() override;
  void DoAfterStatementStateChange() override;
  void DoBeforeStatementStateChange() override;
  void DoTokenAddedInNormalState(TSqlpObject* sender, TSQLTokenObj* token) override;

 protected:
  void AfterConstruction() override;
  void BeforeDestruction() override;

 private:
  TSelectStatementState GetNewStatementState(TSQLTokenObj* token);
  // Table hints of the FROM list (WITH, NOLOCK and their parentheses): stored, given to no part.
  bool IsTableHintToken(TSQLTokenObj* token);
  void MoveTo(TSelectStatementState value);
  void ParseFieldList(TSqlpObject* sender, TSQLTokenObj* token);
  void PlaceHolderPart(TSelectStatementState clause);

  Owned<TSQLGroupByList> FGroupByClause;
  Owned<THavingClause> FHavingClause;
  Owned<TJoinClauseList> FJoinClauses;
  Owned<TSelectSQLStatement> FNextUnionPart;
  Owned<TSQLOrderByList> FOrderByClause;
  TSelectStatementType FSelectType = sstSelectAll;
  Owned<TSQLSelectFieldList> FStatementFields;
  TSelectStatementState FStatementState = sssNone;
  Owned<TSQLTableList> FStatementTables;
  Owned<TSQLWhereExpression> FWhereClause;
  int hintParens_ = 0;  // open parentheses of table hints
};

}  // namespace zn::sqlp
