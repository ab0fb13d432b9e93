/*
 * Takes an UPDATE one token at a time: the token first settles the state, then goes to the part
 * that state feeds. A move closes the part being left, switches the state and sets
 * FInternalStatementState to 0, which marks the token as the one that opened the state. The table
 * and the assignment list exist from construction on; the where clause is made on reaching WHERE
 * or the end.
 */
#include "sqlparser/update_statement.h"

#include "rtl/format.h"
#include "rtl/sys_utils.h"
#include "sqlparser/sql_parser_consts.h"

namespace zn::sqlp {

namespace {

// Moves only go forward and SET cannot be skipped: an end token straight after the table name asks
// for ussUpdateTable to ussStatementComplete and is refused.
bool UpdateMoveAllowed(TUpdateStatementState from, TUpdateStatementState to) {
  switch (from) {
    case ussNone:
      return to == ussUpdateTable;
    case ussUpdateTable:
      return to == ussFieldList;
    case ussFieldList:
      return to == ussWhereClause || to == ussStatementComplete;
    case ussWhereClause:
      return to == ussStatementComplete;
    case ussStatementComplete:
      return false;
  }
  return false;
}

}  // namespace

const char* UpdateStatementStateName(TUpdateStatementState state) {
  switch (state) {
    case ussNone:
      return "ussNone";
    case ussUpdateTable:
      return "ussUpdateTable";
    case ussFieldList:
      return "ussFieldList";
    case ussWhereClause:
      return "ussWhereClause";
    case ussStatementComplete:
      return "ussStatementComplete";
  }
  return "?";
}

void TUpdateSQLStatement::AfterConstruction() {
  TCustomSQLStatement::AfterConstruction();
  FStatementState = ussNone;
  FStatementTable = Make<TSQLTable>(this);
  FStatementTable->SetIsAliasAllowed(false);
  FUpdateExpressions = Make<TSQLExpressionList>(this);
}

void TUpdateSQLStatement::BeforeDestruction() {
  TReleaseAheadScope ahead(ReleasesAhead());
  // The registries are emptied while the parts still exist; the base class is torn down last.
  for (TListOfSQLTokenLists* registry : {AllTables(), AllFields(), AllFieldReferences()}) {
    if (registry) registry->Clear();
  }
  FStatementTable.reset();
  FUpdateExpressions.reset();
  FWhereClause.reset();
  TCustomSQLStatement::BeforeDestruction();
}

void TUpdateSQLStatement::SetStatementState(TUpdateStatementState value) {
  GuardedStateMove(this, FStatementState, value, ussStatementComplete, UpdateMoveAllowed, [&] {
    DoBeforeStatementStateChange();
    FStatementState = value;
    FInternalStatementState = 0;
    DoAfterStatementStateChange();
  });
}

TUpdateStatementState TUpdateSQLStatement::GetNewStatementState(TSQLTokenObj* token) {
  if (IsStatementEndToken(token)) return ussStatementComplete;
  // A keyword counts only as a symbol token and while CanParseEnd() holds; otherwise the token
  // stays with the current state.
  if (token->TokenType() != stSymbol || !CanParseEnd()) return FStatementState;
  if (token->TokenSymbolIs("UPDATE")) return ussUpdateTable;
  if (token->TokenSymbolIs("SET")) return ussFieldList;
  if (token->TokenSymbolIs("WHERE")) return ussWhereClause;
  return FStatementState;
}

void TUpdateSQLStatement::DoBeforeStatementStateChange() {
  // FStatementState is still the state being left here, so it selects the part to close.
  switch (FStatementState) {
    case ussUpdateTable:
      if (FStatementTable->ParseStarted()) CompletePartBefore(FStatementTable.get(), FCurrentToken);
      break;
    case ussFieldList:
      CompleteListBefore(FUpdateExpressions.get(), FCurrentToken);
      break;
    case ussWhereClause:
      CompletePartBefore(FWhereClause.get(), FCurrentToken);
      break;
    default:
      break;
  }
}

void TUpdateSQLStatement::DoAfterStatementStateChange() {
  TCustomSQLStatement::DoAfterStatementStateChange();
  if (FStatementState == ussWhereClause && !FWhereClause) {
    FWhereClause = Make<TSQLWhereExpression>(this);
    // WHERE is handed over here because DoTokenAddedInNormalState returns early for a token that
    // opens a state. UPDATE and SET take the same early return and reach no part.
    FWhereClause->ExecuteTokenAdded(this, FCurrentToken);
  } else if (FStatementState == ussStatementComplete && !FWhereClause) {
    FWhereClause = PlaceHolderWhereClause(this);
  }
}

void TUpdateSQLStatement::DoTokenAddedInNormalState(TSqlpObject* sender, TSQLTokenObj* token) {
  TCustomSQLStatement::DoTokenAddedInNormalState(sender, token);
  SetStatementState(GetNewStatementState(token));
  if (FInternalStatementState <= 0) {
    if (FStatementState == ussStatementComplete) NotifyStatementComplete();
    FInternalStatementState = 1;
    return;
  }
  // A refused move leaves the state as it was, so without this check the offending token would be
  // fed to the current part.
  if (FStatusCode != 0) return;
  switch (FStatementState) {
    case ussNone:
      return;
    case ussUpdateTable:
      FStatementTable->ExecuteTokenAdded(this, token);
      return;
    case ussFieldList:
      FUpdateExpressions->ExecuteTokenAdded(this, token);
      return;
    case ussWhereClause:
      FWhereClause->ExecuteTokenAdded(this, token);
      return;
    case ussStatementComplete:
      return;
  }
  // Every enumerator returns above, so only a value outside the enum gets here.
  throw Exception(
      Format(kUnexpectedStatementState, {ClassName(), UpdateStatementStateName(FStatementState)}));
}

}  // namespace zn::sqlp
