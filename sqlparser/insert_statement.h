// The INSERT statement: INSERT INTO table [(column, ...)] VALUES (value, ...) or
// INSERT INTO table [(column, ...)] SELECT ...
//
// A state machine (as the DELETE's, delete_statement.h) hands the tokens to the target table (a
// TSQLTable that refuses an alias), the column list (field references, without its
// parentheses), the values list (expressions, with its parentheses) or the SELECT, a
// sub-statement of the class registered for SELECT owned by the INSERT (its tables follow the
// target table in AllTables). Blanks and comments after the values list are passed over. No
// placeholder parts are made.
//
// Errors: a refused move, and INSERT not followed by INTO, set StatusCode 257 (nothing is
// raised); a token other than a blank or comment after the complete table that opens neither a
// column list, VALUES nor SELECT raises ESQLInvalidParseState "Waiting for insert column
// list/insert values but %s found"; a name after the table raises "Alias not allowed for table
// reference".
#pragma once

#include "sqlparser/delete_statement.h"
#include "sqlparser/sql_field_refs.h"

namespace zn::sqlp {

enum TInsertStatementState {
  issNone,
  issInsertInto,
  issInsertTable,
  issColumnList,
  issAfterColumnList,
  issInsertValues,
  issAfterInsertValues,
  issInsertSelect,
  issStatementComplete,
};

const char* InsertStatementStateName(TInsertStatementState state);

class TInsertSQLStatement : public TCustomSQLStatement {
 public:
  using TCustomSQLStatement::TCustomSQLStatement;
  ZN_SQLP_CLASS_NAME(TInsertSQLStatement)
  TSQLStatementType StatementType() const override { return sstInsert; }

  // The column list (nil without one), the values list (nil for INSERT ... SELECT), the SELECT
  // (nil for INSERT ... VALUES).
  TSQLFieldList* InsertFields() const { return FInsertFields.get(); }
  TSQLExpressionList* InsertValues() const { return FInsertValues.get(); }
  TCustomSQLStatement* SelectStm() const { return FSelectStm.get(); }
  TSQLTable* StatementTable() const { return FStatementTable.get(); }
  TInsertStatementState StatementState() const { return FStatementState; }
  // The guarded transition (delete_statement.h).
  void SetStatementState(TInsertStatementState value);

  void DoAfterStatementStateChange() override;
  void DoBeforeStatementStateChange() override;
  void DoTokenAddedInNormalState(TSqlpObject* sender, TSQLTokenObj* token) override;

 protected:
  void AfterConstruction() override;
  void BeforeDestruction() override;

 private:
  TInsertStatementState GetNewStatementState(TSQLTokenObj* token);
  void ParseInsertTable(TSqlpObject* sender, TSQLTokenObj* token);

  Owned<TSQLFieldList> FInsertFields;
  Owned<TSQLExpressionList> FInsertValues;
  Owned<TCustomSQLStatement> FSelectStm;
  TInsertStatementState FStatementState = issNone;
  Owned<TSQLTable> FStatementTable;
};

}  // namespace zn::sqlp
