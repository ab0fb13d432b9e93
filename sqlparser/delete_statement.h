// The DELETE statement: DELETE FROM table [WHERE condition].
//
// Like the SELECT, a state machine walks the clauses in order and hands each token to the part
// of its clause: the target table (a TSQLTable that refuses an alias) and the WHERE expression.
// A statement without WHERE gets an empty where clause on a placeholder token at its end.
//
// Errors: unlike the SELECT, a refused state move raises nothing: it sets StatusCode 257 (also
// DELETE not followed by FROM) or 258 (DELETE followed by a token that is no symbol, blank or
// comment), and every later token only goes to the error-state step, which passes it over (the
// statement keeps the state it had; the end of the text still completes it). A name after the
// table raises ESQLParserException "Alias not allowed for table reference".
//
// The owner parser is told once that the statement is complete, at its end token (as the SELECT
// does).
#pragma once

#include "sqlparser/sql_expressions.h"
#include "sqlparser/sql_statement.h"
#include "sqlparser/sql_table_refs.h"

namespace zn::sqlp {

enum TDeleteStatementState { dssNone, dssDeleteTable, dssWhereClause, dssStatementComplete };

// "dssNone", ...
const char* DeleteStatementStateName(TDeleteStatementState state);

// Status codes of the INSERT, UPDATE and DELETE statements.
inline constexpr int kDmlStatusRefusedMove = 257;
inline constexpr int kDmlStatusUnexpectedToken = 258;

class TDeleteSQLStatement : public TCustomSQLStatement {
 public:
  using TCustomSQLStatement::TCustomSQLStatement;
  ZN_SQLP_CLASS_NAME(TDeleteSQLStatement)
  TSQLStatementType StatementType() const override { return sstDelete; }

  TDeleteStatementState StatementState() const { return FStatementState; }
  TSQLTable* StatementTable() const { return FStatementTable.get(); }
  TSQLWhereExpression* WhereClause() const { return FWhereClause.get(); }

  void DoAfterStatementStateChange() override;
  void DoBeforeStatementStateChange() override;
  void DoTokenAddedInNormalState(TSqlpObject* sender, TSQLTokenObj* token) override;

 protected:
  void AfterConstruction() override;
  void BeforeDestruction() override;

 private:
  TDeleteStatementState GetNewStatementState(TSQLTokenObj* token);
  void SetStatementState(TDeleteStatementState value);
  void ParseDeleteTable(TSQLTokenObj* token);

  TDeleteStatementState FStatementState = dssNone;
  Owned<TSQLTable> FStatementTable;
  Owned<TSQLWhereExpression> FWhereClause;
};

// ---- Shared by the INSERT, UPDATE and DELETE statements.

// The guarded transition: a move to the current state does nothing; with StatusCode 0 an
// allowed move runs `move`, a refused one sets StatusCode 257; a move to the complete state that
// was not made so is made all the same (StatusCode keeps its value).
template <class State, class Allowed, class Move>
void GuardedStateMove(TCustomSQLStatement* stm, State from, State to, State complete,
                      Allowed allowed, Move move) {
  if (to == from) return;
  bool moved = false;
  if (stm->StatusCode() == 0) {
    if (allowed(from, to)) {
      move();
      moved = true;
    } else {
      stm->SetStatusCode(kDmlStatusRefusedMove);
    }
  }
  if (to == complete && !moved) move();
}

// An empty, completed where clause standing on a placeholder token put before the statement's
// current token.
Owned<TSQLWhereExpression> PlaceHolderWhereClause(TCustomSQLStatement* stm);

}  // namespace zn::sqlp
