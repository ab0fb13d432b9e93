/*
 * Parses an INSERT token by token, building a column list, a values list or a nested SELECT as the
 * text calls for them. GetNewStatementState picks the state, SetStatementState closes the old part
 * and opens the new one, and DoTokenAddedInNormalState gives tokens that cause no move to the
 * current part. For INSERT INTO t (a) VALUES (1) the states run issInsertInto, issInsertTable at
 * INTO, issColumnList at the first parenthesis, issAfterColumnList, issInsertValues,
 * issAfterInsertValues when the values list reports itself complete, and issStatementComplete at
 * the end token.
 */
#include "sqlparser/insert_statement.h"

#include "rtl/format.h"
#include "rtl/sys_utils.h"
#include "sqlparser/sql_parser_consts.h"

namespace zn::sqlp {

namespace {

bool InsertMoveAllowed(TInsertStatementState from, TInsertStatementState to) {
  switch (from) {
    case issNone:
      return to == issInsertInto;
    case issInsertInto:
      return to == issInsertTable;
    case issInsertTable:
      return to == issColumnList || to == issInsertValues || to == issInsertSelect;
    case issColumnList:
      return to == issAfterColumnList;
    case issAfterColumnList:
      return to == issInsertValues || to == issInsertSelect;
    case issInsertValues:
      return to == issAfterInsertValues;
    case issAfterInsertValues:
    case issInsertSelect:
      // Ending in another state is refused: after INSERT INTO t alone the end token sets
      // StatusCode 257, and GuardedStateMove completes the statement all the same.
      return to == issStatementComplete;
    case issStatementComplete:
      return false;
  }
  return false;
}

}  // namespace

const char* InsertStatementStateName(TInsertStatementState state) {
  switch (state) {
    case issNone:
      return "issNone";
    case issInsertInto:
      return "issInsertInto";
    case issInsertTable:
      return "issInsertTable";
    case issColumnList:
      return "issColumnList";
    case issAfterColumnList:
      return "issAfterColumnList";
    case issInsertValues:
      return "issInsertValues";
    case issAfterInsertValues:
      return "issAfterInsertValues";
    case issInsertSelect:
      return "issInsertSelect";
    case issStatementComplete:
      return "issStatementComplete";
  }
  return "?";
}

void TInsertSQLStatement::AfterConstruction() {
  TCustomSQLStatement::AfterConstruction();
  FStatementState = issNone;
  FStatementTable = Make<TSQLTable>(this);
  FStatementTable->SetIsAliasAllowed(false);
}

void TInsertSQLStatement::BeforeDestruction() {
  TReleaseAheadScope ahead(ReleasesAhead());
  // AllTables also lists the SELECT's tables, so the registries are emptied before FSelectStm
  // goes.
  for (TListOfSQLTokenLists* registry : {AllTables(), AllFields(), AllFieldReferences()}) {
    if (registry) registry->Clear();
  }
  FStatementTable.reset();
  FInsertFields.reset();
  FInsertValues.reset();
  FSelectStm.reset();
  TCustomSQLStatement::BeforeDestruction();
}

void TInsertSQLStatement::SetStatementState(TInsertStatementState value) {
  GuardedStateMove(this, FStatementState, value, issStatementComplete, InsertMoveAllowed, [&] {
    DoBeforeStatementStateChange();
    FStatementState = value;
    FInternalStatementState = 0;
    DoAfterStatementStateChange();
  });
}

TInsertStatementState TInsertSQLStatement::GetNewStatementState(TSQLTokenObj* token) {
  if (IsStatementEndToken(token)) return issStatementComplete;
  if (!CanParseEnd()) return FStatementState;
  const TSQLToken k = token->TokenType();
  if (k == stSymbol) {
    if (token->TokenSymbolIs("INSERT")) return issInsertInto;
    if (token->TokenSymbolIs("INTO")) return issInsertTable;
    // Inside the SELECT the words of its own sub-selects and unions are its own.
    if (FStatementState == issInsertSelect) return FStatementState;
    if (token->TokenSymbolIs("VALUES")) return issInsertValues;
    if (token->TokenSymbolIs("SELECT")) return issInsertSelect;
  } else if (k == stLParen && FStatementState == issInsertTable) {
    // Only a parenthesis met in the table state opens the column list; those in the values or the
    // SELECT leave the state alone.
    return issColumnList;
  } else if (k == stRParen && FStatementState == issColumnList) {
    return issAfterColumnList;
  }
  return FStatementState;
}

void TInsertSQLStatement::DoBeforeStatementStateChange() {
  switch (FStatementState) {
    case issInsertTable:
      if (FStatementTable->ParseStarted()) CompletePartBefore(FStatementTable.get(), FCurrentToken);
      break;
    case issColumnList:
      CompleteListBefore(FInsertFields.get(), FCurrentToken);
      break;
    case issInsertValues:
      CompleteListBefore(FInsertValues.get(), FCurrentToken);
      break;
    case issInsertSelect:
      if (FSelectStm) {
        TSQLTokenHolderList* sql = FSelectStm->CurrentSQL();
        // The SELECT has to end on the token before the one that closes it, so its own cursor
        // steps back; the INSERT's cursor is then put on the closing token again.
        if (sql->Locate(FCurrentToken)) sql->Previous();
        FSelectStm->FinishSubStatement();
        FCurrentSQL->Locate(FCurrentToken);
      }
      break;
    default:
      break;
  }
}

void TInsertSQLStatement::DoAfterStatementStateChange() {
  TCustomSQLStatement::DoAfterStatementStateChange();
  if (FStatementState == issInsertSelect) {
    FCurrentSQL->Locate(FCurrentToken);
    FSelectStm = TAdvancedSQLParser::GetStatementClassForToken("SELECT")->CreateOwned(this);
    // The move uses up the SELECT keyword, so the new sub-statement is given it here; later tokens
    // reach it through DoTokenAddedInNormalState.
    FSelectStm->DoTokenAdded(this, FCurrentToken);
  }
}

void TInsertSQLStatement::ParseInsertTable(TSqlpObject* sender, TSQLTokenObj* token) {
  if (!FStatementTable->ParseComplete()) {
    // Leading blanks are kept from the table so that it starts at its name; once started, it gets
    // blanks as well.
    if (!FStatementTable->ParseStarted() && IsBlankOrComment(token)) return;
    FStatementTable->ExecuteTokenAdded(sender, token);
    return;
  }
  if (IsBlankOrComment(token)) return;
  // A parenthesis, VALUES or SELECT that opens the next clause has already changed the state, so
  // what arrives here fits none of them.
  throw ESQLInvalidParseState(Format(kWaitingForInsertColumnsOrValues, {token->TokenString()}));
}

void TInsertSQLStatement::DoTokenAddedInNormalState(TSqlpObject* sender, TSQLTokenObj* token) {
  TCustomSQLStatement::DoTokenAddedInNormalState(sender, token);
  SetStatementState(GetNewStatementState(token));
  if (FInternalStatementState <= 0) {
    if (FStatementState == issStatementComplete) NotifyStatementComplete();
    FInternalStatementState = 1;
    return;
  }
  if (FStatusCode != 0) return;
  switch (FStatementState) {
    case issNone:
      return;
    case issInsertInto:
      // INTO would have moved the state before this point, so anything else but a blank or comment
      // is an error.
      if (!IsBlankOrComment(token)) FStatusCode = kDmlStatusRefusedMove;
      return;
    case issInsertTable:
      ParseInsertTable(this, token);
      return;
    case issColumnList:
      if (FInternalStatementState == 1) {
        // The opening parenthesis was used up by the move, so the list is made at the token after
        // it.
        FInsertFields = Make<TSQLFieldList>(this);
        FInternalStatementState = 2;
      }
      FInsertFields->ExecuteTokenAdded(this, token);
      return;
    case issAfterColumnList:
      return;
    case issInsertValues:
      if (FInternalStatementState == 1) {
        FInsertValues = Make<TSQLExpressionList>(this);
        // Here no move takes the opening parenthesis, so the list reads the enclosing pair itself.
        FInsertValues->SetParenEnclosedList(true);
        FInternalStatementState = 2;
      }
      FInsertValues->ExecuteTokenAdded(this, token);
      // The list itself tells when it is finished, so this move is made after its last token was
      // parsed, not before a new one.
      if (FInsertValues->ParseComplete()) SetStatementState(issAfterInsertValues);
      return;
    case issAfterInsertValues:
      return;
    case issInsertSelect:
      FSelectStm->DoTokenAdded(this, token);
      return;
    case issStatementComplete:
      return;
  }
  throw Exception(
      Format(kUnexpectedStatementState, {ClassName(), InsertStatementStateName(FStatementState)}));
}

}  // namespace zn::sqlp
