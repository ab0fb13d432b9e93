/*
 * Parses a DELETE one token at a time. DoTokenAddedInNormalState asks GetNewStatementState which
 * clause the token opens, lets SetStatementState make the move, and otherwise hands the token to
 * the part of the current clause. A move closes the old part before the state changes and opens
 * the new one after it. FInternalStatementState is 0 straight after a move, which marks the token
 * as used up; 1 means the clause waits for its next token, and in the table clause 2 means FROM
 * was seen.
 */
#include "sqlparser/delete_statement.h"

#include "rtl/format.h"
#include "rtl/sys_utils.h"
#include "sqlparser/sql_parser_consts.h"

namespace zn::sqlp {

namespace {

bool DeleteMoveAllowed(TDeleteStatementState from, TDeleteStatementState to) {
  switch (from) {
    case dssNone:
      // An end token that arrives before DELETE is refused here and sets StatusCode 257, yet
      // GuardedStateMove still completes the statement.
      return to == dssDeleteTable;
    case dssDeleteTable:
      return to == dssWhereClause || to == dssStatementComplete;
    case dssWhereClause:
      return to == dssStatementComplete;
    case dssStatementComplete:
      return false;
  }
  return false;
}

}  // namespace

const char* DeleteStatementStateName(TDeleteStatementState state) {
  switch (state) {
    case dssNone:
      return "dssNone";
    case dssDeleteTable:
      return "dssDeleteTable";
    case dssWhereClause:
      return "dssWhereClause";
    case dssStatementComplete:
      return "dssStatementComplete";
  }
  return "?";
}

Owned<TSQLWhereExpression> PlaceHolderWhereClause(TCustomSQLStatement* stm) {
  TSQLTokenHolderList* sql = stm->CurrentSQL();
  // With the cursor on end token E after t, the list goes from t E to t P E: step back to t,
  // insert P and stand on it, build the clause there, then step forward to E so the caller's
  // position is kept.
  sql->Previous();
  sql->InsertAfterCurrent(TSQLTokenObj::CreatePlaceHolder().release(), true);
  Owned<TSQLWhereExpression> where = Make<TSQLWhereExpression>(stm);
  where->SetParseComplete(true);
  sql->Next();
  return where;
}

void TDeleteSQLStatement::AfterConstruction() {
  TCustomSQLStatement::AfterConstruction();
  FStatementState = dssNone;
  FStatementTable = Make<TSQLTable>(this);
  FStatementTable->SetIsAliasAllowed(false);
}

void TDeleteSQLStatement::BeforeDestruction() {
  TReleaseAheadScope ahead(ReleasesAhead());
  // AllTables lists the target table, so the registries are emptied while the parts still exist.
  for (TListOfSQLTokenLists* registry : {AllTables(), AllFields(), AllFieldReferences()}) {
    if (registry) registry->Clear();
  }
  FStatementTable.reset();
  FWhereClause.reset();
  TCustomSQLStatement::BeforeDestruction();
}

void TDeleteSQLStatement::SetStatementState(TDeleteStatementState value) {
  GuardedStateMove(this, FStatementState, value, dssStatementComplete, DeleteMoveAllowed, [&] {
    DoBeforeStatementStateChange();
    FStatementState = value;
    FInternalStatementState = 0;
    DoAfterStatementStateChange();
  });
}

TDeleteStatementState TDeleteSQLStatement::GetNewStatementState(TSQLTokenObj* token) {
  // Tested before CanParseEnd, so an end token completes the statement even where keywords cause
  // no move.
  if (IsStatementEndToken(token)) return dssStatementComplete;
  if (token->TokenType() != stSymbol || !CanParseEnd()) return FStatementState;
  if (token->TokenSymbolIs("DELETE")) return dssDeleteTable;
  if (token->TokenSymbolIs("WHERE")) return dssWhereClause;
  return FStatementState;
}

void TDeleteSQLStatement::DoBeforeStatementStateChange() {
  switch (FStatementState) {
    case dssDeleteTable:
      if (FStatementTable->ParseStarted()) CompletePartBefore(FStatementTable.get(), FCurrentToken);
      break;
    case dssWhereClause:
      CompletePartBefore(FWhereClause.get(), FCurrentToken);
      break;
    default:
      break;
  }
}

void TDeleteSQLStatement::DoAfterStatementStateChange() {
  TCustomSQLStatement::DoAfterStatementStateChange();
  if (FStatementState == dssWhereClause && !FWhereClause) {
    FWhereClause = Make<TSQLWhereExpression>(this);
    // The dispatcher returns right after a move, so WHERE itself has to be passed on here.
    FWhereClause->ExecuteTokenAdded(this, FCurrentToken);
  } else if (FStatementState == dssStatementComplete && !FWhereClause) {
    // Every move to the complete state passes here, even one forced after an error, so
    // WhereClause() is set once the statement is complete.
    FWhereClause = PlaceHolderWhereClause(this);
  }
}

void TDeleteSQLStatement::ParseDeleteTable(TSQLTokenObj* token) {
  if (FInternalStatementState == 1) {
    if (IsBlankOrComment(token)) return;
    if (token->TokenType() != stSymbol) {
      FStatusCode = kDmlStatusUnexpectedToken;
    } else if (token->TokenSymbolIs("FROM")) {
      FInternalStatementState = 2;
    } else {
      FStatusCode = kDmlStatusRefusedMove;
    }
    return;
  }
  FStatementTable->ExecuteTokenAdded(this, token);
}

void TDeleteSQLStatement::DoTokenAddedInNormalState(TSqlpObject* sender, TSQLTokenObj* token) {
  TCustomSQLStatement::DoTokenAddedInNormalState(sender, token);
  SetStatementState(GetNewStatementState(token));
  if (FInternalStatementState <= 0) {
    // Told once: the move into the complete state leaves 0 here, while a second end token finds 1.
    if (FStatementState == dssStatementComplete) NotifyStatementComplete();
    FInternalStatementState = 1;
    return;
  }
  if (FStatusCode != 0) return;
  switch (FStatementState) {
    case dssNone:
      return;
    case dssDeleteTable:
      ParseDeleteTable(token);
      return;
    case dssWhereClause:
      FWhereClause->ExecuteTokenAdded(this, token);
      return;
    case dssStatementComplete:
      return;
  }
  throw Exception(
      Format(kUnexpectedStatementState, {ClassName(), DeleteStatementStateName(FStatementState)}));
}

}  // namespace zn::sqlp
