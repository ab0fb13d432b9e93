/*
 * Splits a SELECT into clause parts while its tokens arrive one at a time. For each token,
 * DoTokenAddedInNormalState asks GetNewStatementState which clause it belongs to, and
 * SetStatementState checks that move against MoveAllowed. A move closes the part being left, then
 * creates the new part and placeholders for skipped clauses. FInternalStatementState tells whether
 * the keyword that caused a move must still be delivered, so each clause decides how its part gets
 * its first token. After UNION, tokens flow on to a nested statement of the same kind, which runs
 * through the same states itself.
 */
#include "sqlparser/select_statement.h"

#include "rtl/format.h"
#include "rtl/sys_utils.h"
#include "sqlparser/sql_parser_consts.h"

namespace zn::sqlp {

namespace {

// Clauses may be skipped forwards but not revisited. HAVING is reachable from GROUP BY alone, and
// joins from the FROM list alone. UNION leads just to completion, because the second SELECT tracks
// its own clauses.
bool MoveAllowed(TSelectStatementState from, TSelectStatementState to) {
  switch (from) {
    case sssNone:
      return to == sssFieldList;
    case sssFieldList:
      return to == sssFromList;
    case sssFromList:
      return to == sssJoinClause || to == sssWhereClause || to == sssGroupBy || to == sssOrderBy ||
             to == sssUnion || to == sssStatementComplete;
    case sssJoinClause:
      return to == sssWhereClause || to == sssGroupBy || to == sssOrderBy || to == sssUnion ||
             to == sssStatementComplete;
    case sssWhereClause:
      return to == sssGroupBy || to == sssOrderBy || to == sssUnion || to == sssStatementComplete;
    case sssGroupBy:
      return to == sssHavingClause || to == sssOrderBy || to == sssUnion ||
             to == sssStatementComplete;
    case sssHavingClause:
      return to == sssOrderBy || to == sssUnion || to == sssStatementComplete;
    case sssOrderBy:
      return to == sssUnion || to == sssStatementComplete;
    case sssUnion:
      return to == sssStatementComplete;
    case sssStatementComplete:
      return false;
  }
  return false;
}

}  // namespace

const char* SelectStatementStateName(TSelectStatementState state) {
  switch (state) {
    case sssNone:
      return "sssNone";
    case sssFieldList:
      return "sssFieldList";
    case sssFromList:
      return "sssFromList";
    case sssJoinClause:
      return "sssJoinClause";
    case sssWhereClause:
      return "sssWhereClause";
    case sssGroupBy:
      return "sssGroupBy";
    case sssHavingClause:
      return "sssHavingClause";
    case sssOrderBy:
      return "sssOrderBy";
    case sssUnion:
      return "sssUnion";
    case sssStatementComplete:
      return "sssStatementComplete";
  }
  return "?";
}

// The field and table lists exist from the start, so they can be used without a null check while
// parsing. The other parts stay null until their clause is reached or skipped.
void TSelectSQLStatement::AfterConstruction() {
  TCustomSQLStatement::AfterConstruction();
  FStatementState = sssNone;
  FSelectType = sstSelectAll;
  FStatementFields = Make<TSQLSelectFieldList>(this);
  FStatementTables = Make<TSQLTableList>(this);
}

void TSelectSQLStatement::BeforeDestruction() {
  TReleaseAheadScope ahead(ReleasesAhead());
  // Emptied first, so that the parts released below do not look themselves up one by one.
  for (TListOfSQLTokenLists* registry : {AllTables(), AllFields(), AllFieldReferences()}) {
    if (registry) registry->Clear();
  }
  // In the order of the text, which is the order the parts were made in and lie in memory.
  FStatementFields.reset();
  FStatementTables.reset();
  FJoinClauses.reset();
  FWhereClause.reset();
  FGroupByClause.reset();
  FHavingClause.reset();
  FOrderByClause.reset();
  FNextUnionPart.reset();
  TCustomSQLStatement::BeforeDestruction();
}

TJoinClauseList* TSelectSQLStatement::JoinCaluses() {
  if (!FJoinClauses) FJoinClauses = Make<TJoinClauseList>(this);
  return FJoinClauses.get();
}

bool TSelectSQLStatement::CanParseEnd() {
  // Hint tokens are given to no part, so no part could report their open parenthesis; the counter
  // does it here.
  if (hintParens_ > 0 || !TCustomSQLStatement::CanParseEnd()) return false;
  return !FNextUnionPart || FNextUnionPart->CanParseEnd();
}

// The order matters: the first hook must still see the old state to close its part, and the reset
// to 0 must come before the second hook, which raises the value to 1 for joins, GROUP BY and ORDER
// BY.
void TSelectSQLStatement::MoveTo(TSelectStatementState value) {
  DoBeforeStatementStateChange();
  FStatementState = value;
  FInternalStatementState = 0;
  DoAfterStatementStateChange();
}

void TSelectSQLStatement::SetStatementState(TSelectStatementState value) {
  if (value == FStatementState) return;
  bool moved = false;
  if (FStatusCode == 0) {
    if (MoveAllowed(FStatementState, value)) {
      MoveTo(value);
      moved = true;
    } else {
      FStatusCode = kSelectStatusBadClauseOrder;
    }
  }
  // Completion is carried out even when it is refused. For "SELECT a" at its end, the status
  // becomes 257, yet the field list is closed and the four placeholder parts are made before the
  // caller throws.
  if (value == sssStatementComplete && !moved) MoveTo(value);
}

TSelectStatementState TSelectSQLStatement::GetNewStatementState(TSQLTokenObj* token) {
  // The end token skips the CanParseEnd test below, so an open parenthesis does not hold it back.
  if (IsStatementEndToken(token)) return sssStatementComplete;
  // Once in sssUnion, words such as WHERE or a further UNION belong to the nested statement, so
  // nothing but the end token moves this one. A chain of three SELECTs therefore nests: the second
  // owns the third.
  if (token->TokenType() != stSymbol || FStatementState == sssUnion) return FStatementState;
  TSelectStatementState next = FStatementState;
  const std::string& text = token->TokenString();
  // The clause words, told apart by length first (most symbols are names of other lengths).
  switch (text.size()) {
    case 4:
      if (SameText(text, "FROM")) next = sssFromList;
      break;
    case 5:
      if (SameText(text, "WHERE")) {
        next = sssWhereClause;
      } else if (SameText(text, "GROUP")) {
        next = sssGroupBy;
      } else if (SameText(text, "ORDER")) {
        next = sssOrderBy;
      } else if (SameText(text, "UNION")) {
        next = sssUnion;
      }
      break;
    case 6:
      if (SameText(text, "SELECT")) {
        next = sssFieldList;
      } else if (SameText(text, "HAVING")) {
        next = sssHavingClause;
      }
      break;
    default:
      break;
  }
  // Elsewhere LEFT, RIGHT ... are function names.
  if (next == FStatementState &&
      (FStatementState == sssFromList || FStatementState == sssJoinClause) && IsJoinWord(token)) {
    next = sssJoinClause;
  }
  // A clause word that cannot switch yet is treated as an ordinary token of the current part, such
  // as the FROM of a sub-select inside parentheses.
  if (next == FStatementState || !CanParseEnd()) return FStatementState;
  return next;
}

void TSelectSQLStatement::DoBeforeStatementStateChange() {
  TSQLTokenObj* token = FCurrentToken;
  switch (FStatementState) {
    case sssFieldList:
      CompleteListBefore(FStatementFields.get(), token);
      break;
    case sssFromList:
      CompleteListBefore(FStatementTables.get(), token);
      break;
    case sssJoinClause:
      CompleteListBefore(FJoinClauses.get(), token);
      break;
    case sssWhereClause:
      CompletePartBefore(FWhereClause.get(), token);
      break;
    case sssGroupBy:
      CompleteListBefore(FGroupByClause.get(), token);
      break;
    case sssHavingClause:
      CompletePartBefore(FHavingClause.get(), token);
      break;
    case sssOrderBy:
      CompleteListBefore(FOrderByClause.get(), token);
      break;
    default:
      break;
  }
}

// Steps back one token so that the placeholder lands just before the current token, makes the part
// there, then returns to that token. For "FROM t ORDER BY a", three calls leave the WHERE, GROUP
// BY and HAVING placeholders in that order ahead of ORDER. The parts are marked complete at once,
// as they get no tokens.
void TSelectSQLStatement::PlaceHolderPart(TSelectStatementState clause) {
  TSQLTokenHolderList* sql = FCurrentSQL.get();
  sql->Previous();
  sql->InsertAfterCurrent(TSQLTokenObj::CreatePlaceHolder().release(), true);
  switch (clause) {
    case sssWhereClause:
      FWhereClause = Make<TSQLWhereExpression>(this);
      FWhereClause->SetParseComplete(true);
      break;
    case sssGroupBy:
      FGroupByClause = Make<TSQLGroupByList>(this);
      FGroupByClause->SetParseComplete(true);
      break;
    case sssHavingClause:
      FHavingClause = Make<THavingClause>(this);
      FHavingClause->SetParseComplete(true);
      break;
    case sssOrderBy:
      FOrderByClause = Make<TSQLOrderByList>(this);
      FOrderByClause->SetParseComplete(true);
      break;
    default:
      break;
  }
  sql->Next();
}

void TSelectSQLStatement::DoAfterStatementStateChange() {
  TCustomSQLStatement::DoAfterStatementStateChange();
  const TSelectStatementState state = FStatementState;
  if (state == sssJoinClause) {
    JoinCaluses();
    FInternalStatementState = 1;
  }
  TSQLTokenObj* token = FCurrentToken;
  // These comparisons rely on the declaration order of TSelectStatementState. The null tests keep
  // parts made by an earlier move, so completing after WHERE adds placeholders for the later
  // clauses only.
  if (state >= sssWhereClause && !FWhereClause) {
    if (state == sssWhereClause) {
      FWhereClause = Make<TSQLWhereExpression>(this);
      // WHERE is delivered here while FInternalStatementState stays 0, which makes
      // DoTokenAddedInNormalState return without delivering it a second time. HAVING works the
      // same way.
      FWhereClause->ExecuteTokenAdded(this, token);
    } else {
      PlaceHolderPart(sssWhereClause);
    }
  }
  if (state >= sssGroupBy && !FGroupByClause) {
    if (state == sssGroupBy) {
      FGroupByClause = Make<TSQLGroupByList>(this);
      // With 1, the switch in DoTokenAddedInNormalState delivers the GROUP token to the new list;
      // with 0 the list would not get it.
      FInternalStatementState = 1;
    } else {
      PlaceHolderPart(sssGroupBy);
    }
  }
  if (state >= sssHavingClause && !FHavingClause) {
    if (state == sssHavingClause) {
      FHavingClause = Make<THavingClause>(this);
      FHavingClause->ExecuteTokenAdded(this, token);
    } else {
      PlaceHolderPart(sssHavingClause);
    }
  }
  if (state >= sssOrderBy && !FOrderByClause) {
    if (state == sssOrderBy) {
      FOrderByClause = Make<TSQLOrderByList>(this);
      FInternalStatementState = 1;
    } else {
      PlaceHolderPart(sssOrderBy);
    }
  }
  if (state == sssUnion) {
    FNextUnionPart.reset();
    Owned<TCustomSQLStatement> next = StatementClassOf<TSelectSQLStatement>().CreateOwned(this);
    // The cast needs the class given by StatementClassOf to be TSelectSQLStatement or derived from
    // it.
    FNextUnionPart.reset(static_cast<TSelectSQLStatement*>(next.release()));
  }
}

// Changes hintParens_, so it must run once per token. In "t WITH (NOLOCK)" the count goes to 1 at
// "(" and back to 0 at ")", and none of these tokens reaches the table list.
bool TSelectSQLStatement::IsTableHintToken(TSQLTokenObj* token) {
  const TSQLToken k = token->TokenType();
  auto* table = static_cast<TSQLTable*>(FStatementTables->CurrentPart());
  // A derived table (or a procedure with parameters) takes every token up to its own ")".
  if (table && table->DataReference() && !table->DataReference()->ParseComplete() &&
      !table->TableReference()) {
    return false;
  }
  // "(" at the start of an item opens a derived table; after a name it opens a hint.
  if (k == stLParen) {
    if (!table || !table->ParseStarted()) return false;
    ++hintParens_;
    return true;
  }
  if (k == stRParen) {
    if (hintParens_ > 0) --hintParens_;
    return true;
  }
  return IsTableHintWord(token);
}

void TSelectSQLStatement::ParseFieldList(TSqlpObject* sender, TSQLTokenObj* token) {
  if (FInternalStatementState == 1) {
    if (IsBlankOrComment(token)) return;
    if (token->TokenSymbolIs("ALL")) {
      FSelectType = sstSelectAll;
      return;
    }
    if (token->TokenSymbolIs("DISTINCT")) {
      FSelectType = sstSelectDistinct;
      return;
    }
    // From the first real token on, ALL and DISTINCT go to the field list. In "SELECT
    // COUNT(DISTINCT a)", COUNT sets 2, so FSelectType stays sstSelectAll.
    FInternalStatementState = 2;
  }
  FStatementFields->ExecuteTokenAdded(sender, token);
}

void TSelectSQLStatement::DoTokenAddedInNormalState(TSqlpObject* sender, TSQLTokenObj* token) {
  TCustomSQLStatement::DoTokenAddedInNormalState(sender, token);
  SetStatementState(GetNewStatementState(token));
  if (FStatusCode != 0) throw Exception(Format(kStatementStatusCode, {FStatusCode}));
  if (FInternalStatementState <= 0) {
    if (FStatementState == sssStatementComplete) {
      // The nested statement gets the end token first, so that it can finish before this one
      // reports completion.
      if (FNextUnionPart) FNextUnionPart->DoTokenAdded(this, token);
      NotifyStatementComplete();
    }
    FInternalStatementState = 1;
    return;
  }
  switch (FStatementState) {
    // Tokens ahead of SELECT go to no part, which is how the ALL of "UNION ALL" passes through the
    // nested statement without effect.
    case sssNone:
      return;
    case sssFieldList:
      ParseFieldList(sender, token);
      return;
    case sssFromList:
      if (!IsTableHintToken(token)) FStatementTables->ExecuteTokenAdded(this, token);
      return;
    case sssJoinClause:
      JoinCaluses()->ExecuteTokenAdded(this, token);
      return;
    case sssWhereClause:
      FWhereClause->ExecuteTokenAdded(this, token);
      return;
    case sssGroupBy:
      FGroupByClause->ExecuteTokenAdded(this, token);
      return;
    case sssHavingClause:
      FHavingClause->ExecuteTokenAdded(this, token);
      return;
    case sssOrderBy:
      FOrderByClause->ExecuteTokenAdded(this, token);
      return;
    case sssUnion:
      FNextUnionPart->DoTokenAdded(this, token);
      return;
    case sssStatementComplete:
      if (FNextUnionPart) FNextUnionPart->DoTokenAdded(this, token);
      return;
  }
  throw Exception(
      Format(kUnexpectedStatementState, {ClassName(), SelectStatementStateName(FStatementState)}));
}

}  // namespace zn::sqlp
