// The UPDATE statement: UPDATE table SET assignment, ... [WHERE condition].
//
// A state machine (as the DELETE's, delete_statement.h) hands the tokens to the target table (a
// TSQLTable that refuses an alias), the assignment list (one expression per comma-separated
// assignment, "A = 1" read as field, operator, constant) and the WHERE expression; without WHERE
// an empty where clause stands on a placeholder token at the end. Refused moves set StatusCode
// 257 and raise nothing.
#pragma once

#include "sqlparser/delete_statement.h"

namespace zn::sqlp {

enum TUpdateStatementState {
  ussNone,
  ussUpdateTable,
  ussFieldList,
  ussWhereClause,
  ussStatementComplete,
};

const char* UpdateStatementStateName(TUpdateStatementState state);

class TUpdateSQLStatement : public TCustomSQLStatement {
 public:
  using TCustomSQLStatement::TCustomSQLStatement;
  ZN_SQLP_CLASS_NAME(TUpdateSQLStatement)
  TSQLStatementType StatementType() const override { return sstUpdate; }

  TUpdateStatementState StatementState() const { return FStatementState; }
  TSQLTable* StatementTable() const { return FStatementTable.get(); }
  // One expression per assignment of the SET clause.
  TSQLExpressionList* UpdateExpressions() const { return FUpdateExpressions.get(); }
  TSQLWhereExpression* WhereClause() const { return FWhereClause.get(); }

  void DoAfterStatementStateChange() override;
  void DoBeforeStatementStateChange() override;
  void DoTokenAddedInNormalState(TSqlpObject* sender, TSQLTokenObj* token) override;

 protected:
  void AfterConstruction() override;
  void BeforeDestruction() override;

 private:
  TUpdateStatementState GetNewStatementState(TSQLTokenObj* token);
  void SetStatementState(TUpdateStatementState value);

  TUpdateStatementState FStatementState = ussNone;
  Owned<TSQLTable> FStatementTable;
  Owned<TSQLExpressionList> FUpdateExpressions;
  Owned<TSQLWhereExpression> FWhereClause;
};

}  // namespace zn::sqlp
