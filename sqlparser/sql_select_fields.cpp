/*
 * Parses the items of a select list and the join clauses one token at a time, and lets a caller
 * rewrite an item's alias, name and prefix afterwards. A part takes a token in ExecuteTokenAdded,
 * widens its child's window to cover it and hands it on, so the parts are nested windows over one
 * token chain. A select item holds either a field reference or an expression and can switch from
 * the first to the second by replaying its tokens. A join clause moves forward through join words,
 * table and condition. Completing a part at the previous token keeps the comma, alias or join word
 * that ended it outside.
 */
#include "sqlparser/sql_select_fields.h"

#include "rtl/format.h"
#include "rtl/sys_utils.h"
#include "sqlparser/sql_parser_consts.h"
#include "sqlparser/sql_statement.h"

namespace zn::sqlp {

namespace {

bool IsNameOrString(const TSQLTokenObj* token) {
  TSQLToken k = token->TokenType();
  return k == stSymbol || k == stQuotedSymbol || k == stString;
}

}  // namespace

// OUTER is not accepted, so it cannot open a clause; ParseJoinType takes it after LEFT, RIGHT or
// FULL. A quoted name spelled like a join word has another token type and fails the first test.
bool IsJoinWord(const TSQLTokenObj* token) {
  if (token->TokenType() != stSymbol) return false;
  // Most symbols are names: the length rules them out before any text is compared.
  const std::string& text = token->TokenString();
  switch (text.size()) {
    case 4:
      return SameText(text, "JOIN") || SameText(text, "LEFT") || SameText(text, "FULL");
    case 5:
      return SameText(text, "INNER") || SameText(text, "RIGHT");
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------------------------
// TSQLSelectField

void TSQLSelectField::DoParseStarted() {
  // Taken into a local and cleared before the base call, so the hint from ExecuteTokenAdded serves
  // one start only.
  TSQLTokenObj* expressionStart = expressionStart_;
  expressionStart_ = nullptr;
  TSQLStatementPart::DoParseStarted();
  if (expressionStart && LastToken() == expressionStart) {
    // What the switch from a field reference would make of this one token, without the
    // reference that would be made and freed again.
    fieldRef_ = nullptr;
    FValueExpression = Make<TSQLSelectExpression>(FOwnerStatement);
  } else {
    Owned<TSQLFieldReference> ref = Make<TSQLFieldReference>(FOwnerStatement);
    // A non-null fieldRef_ is what says the value is still a reference. It does not own the
    // object, so it has to be cleared wherever FValueExpression is replaced or reset.
    fieldRef_ = ref.get();
    FValueExpression.reset(ref.release());
  }
  MoveStartPos(FValueExpression.get(), this, true);
  FOwnerStatement->AddField(this);
  registered_ = true;
  FLastWasDelmitier = false;
}

void TSQLSelectField::ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) {
  if (!FParseStarted) {
    // A first token no field reference takes, or CASE, makes the value an expression.
    if (!TSQLFieldReference::CanStartWith(token) || token->TokenSymbolIs("CASE")) {
      expressionStart_ = token;
    }
    // The hint points at a token this field does not own, so it is cleared on the exception path
    // too and cannot reach a later start.
    try {
      TSQLStatementPart::ExecuteTokenAdded(sender, token);
    } catch (...) {
      expressionStart_ = nullptr;
      throw;
    }
    expressionStart_ = nullptr;
  } else {
    TSQLStatementPart::ExecuteTokenAdded(sender, token);
  }
  TSQLExpressionBase* value = FValueExpression.get();
  // In `a b` the blank sets the flag and `b` then closes the value at the token before it; the
  // same call goes on to ParseFieldAlias with `b`. When CanParseEnd refuses, the name goes into
  // the value instead.
  if (FLastWasDelmitier && !value->ParseComplete() && value->CanParseEnd() &&
      IsNameOrString(token)) {
    value->CompleteParseAtPreviousToken();
  }
  // Stored after the test above, so that test sees whether the previous token was a blank or
  // comment, not this one.
  FLastWasDelmitier = IsBlankOrComment(token);
  if (value->ParseComplete()) {
    ParseFieldAlias(token);
    if (!FParseComplete && token->TokenType() == stComma) CompleteParseAtPreviousToken();
    return;
  }
  TSQLFieldReference* ref = FieldRef();
  // CASE is tested separately only while the reference has not started; after that IsTokenValid
  // alone decides.
  if (ref &&
      (!ref->IsTokenValid(token) || (!ref->ParseStarted() && token->TokenSymbolIs("CASE")))) {
    SwitchToSelectExpression();
  } else {
    ExtendWindowTo(value, this, token);
    value->ExecuteTokenAdded(this, token);
  }
  // Read again, because the switch may have freed the object the old pointer referred to.
  value = FValueExpression.get();
  // A reference that completes on `*` takes no alias, so the whole field ends on this token
  // without waiting for a comma.
  if (FieldRef() && value->ParseComplete() && token->TokenString() == "*") {
    SetParseComplete(true);
    return;
  }
  // CanParseEnd keeps the comma of an unfinished call such as `f(1, 2)` inside the value.
  if (token->TokenType() == stComma && value->CanParseEnd()) CompleteParseAtPreviousToken();
}

void TSQLSelectField::ParseFieldAlias(TSQLTokenObj* token) {
  if (!IsNameOrString(token) || token->TokenSymbolIs("AS")) return;
  ZN_SQLP_ASSERT(!FFieldAlias, "Select field already has an alias");
  FFieldAlias = GetTokenBookmark();
  SetParseComplete(true);
}

// The expression is fed every token in the field's window, including the one the reference just
// refused. For `a + 1`, refused at `+`, it gets `a`, the blank and `+`; the caller must therefore
// not feed that token again.
void TSQLSelectField::SwitchToSelectExpression() {
  fieldRef_ = nullptr;
  FValueExpression.reset();
  FValueExpression = Make<TSQLSelectExpression>(FOwnerStatement);
  TSQLExpressionBase* value = FValueExpression.get();
  First();
  MoveStartPos(value, this, true);
  while (!Eof()) {
    TSQLTokenObj* token = CurrentToken();
    ExtendWindowTo(value, this, token);
    value->ExecuteTokenAdded(this, token);
    Next();
  }
  // The replay ran the cursor off the end; this puts it back on the newest token, the one being
  // added.
  Last();
}

bool TSQLSelectField::CanParseEnd() {
  if (!FValueExpression) return true;
  return FValueExpression->ParseComplete() || FValueExpression->CanParseEnd();
}

void TSQLSelectField::DoParseComplete() {
  if (FValueExpression && !FValueExpression->ParseComplete()) {
    // The value has a cursor of its own, which is moved to the field's current token so that both
    // complete at the same place.
    if (!Bof() && !Eof()) FValueExpression->Locate(CurrentToken());
    FValueExpression->SetParseComplete(true);
  }
  TSQLStatementPart::DoParseComplete();
}

void TSQLSelectField::ReleaseParseResults() {
  PrefetchForFree(FValueExpression, FFieldAlias);
  // The registries do not own their entries, so a field that stayed listed would leave a dangling
  // pointer in this statement and its owners.
  if (registered_ && FOwnerStatement) FOwnerStatement->RemoveField(this);
  registered_ = false;
  fieldRef_ = nullptr;
  FValueExpression.reset();
  FFieldAlias.reset();
  TSQLStatementPart::ReleaseParseResults();
}

std::string TSQLSelectField::FieldAlias() const {
  return FFieldAlias ? TSQLTokenList::TokenTextOf(FFieldAlias->TokenObj()) : std::string();
}

void TSQLSelectField::SetFieldAlias(std::string_view value) {
  // Without an alias FieldAlias() is empty, so removing an alias that is not there ends here as
  // well.
  if (FieldAlias() == value) return;
  CheckOwnerStatement();
  std::vector<std::unique_ptr<TSQLTokenObj>> tokens = TokensOfArgument(value);
  if (tokens.size() > 1) {
    throw Exception(Format(kWrongTokenCount, {kArgFieldAlias, 1, int(tokens.size())}));
  }
  if (FFieldAlias) {
    if (tokens.empty()) {
      // No alias any more: the alias token and the blanks and AS before it leave the chain.
      TSQLTokenObj* alias = FFieldAlias->TokenObj();
      // The bookmark goes before its token is deleted; the local pointer is still needed to locate
      // that token.
      FFieldAlias.reset();
      TSQLTokenObj* valueLast = FValueExpression && !FValueExpression->IsEmpty()
                                    ? FValueExpression->LastToken()
                                    : nullptr;
      Locate(alias);
      // Deletes backwards: `a AS b` loses `b`, a blank, `AS` and a blank, and stops at `a`.
      // Without a value token the walk ends at Bof.
      while (!Bof() && CurrentToken() != valueLast) {
        DeleteCurrent();
        Previous();
      }
      return;
    }
    ReplaceBookmarkedToken(FFieldAlias.get(), std::move(tokens.front()));
    return;
  }
  if (tokens.empty()) return;
  if (IsEmpty()) throw ELinkListError(kNoItemsInList);
  // After the value, before the blanks that end the field (the line break before FROM).
  LastTextToken(this);
  // Takes the following node before the insertions change it; Extend is called once both new
  // tokens are in the chain.
  TEnclosingWindows enclosing(this, CurrentNode()->dllnNext);
  InsertAfterCurrent(TSQLTokenObj::CreateDelimitier().release(), true);
  InsertAfterCurrent(tokens.front().release(), true);
  FFieldAlias = GetTokenBookmark();
  enclosing.Extend(this);
}

std::string TSQLSelectField::FieldName() const {
  TSQLFieldReference* ref = FieldRef();
  return ref ? ref->FieldName() : std::string();
}

void TSQLSelectField::SetFieldName(std::string_view value) {
  // An expression reports an empty name, so writing an empty one returns here and only a non-empty
  // one raises.
  if (FieldName() == value) return;
  TSQLFieldReference* ref = FieldRef();
  if (!ref) throw Exception(kCantChangeFieldInExpression);
  ref->SetFieldName(value);
}

std::string TSQLSelectField::FieldPrefix() const {
  TSQLFieldReference* ref = FieldRef();
  return ref ? ref->FieldPrefix() : std::string();
}

void TSQLSelectField::SetFieldPrefix(std::string_view value) {
  std::string compared(value);
  // `t` and `t.` are both compared as `t.`, while the reference's setter gets the value as the
  // caller wrote it.
  if (!compared.empty() && compared.back() != '.') compared += '.';
  if (FieldPrefix() == compared) return;
  TSQLFieldReference* ref = FieldRef();
  if (!ref) throw Exception(kCantChangeFieldInExpression);
  const bool wasEmpty = ref->FieldPrefixies() && ref->FieldPrefixies()->IsEmpty();
  ref->SetFieldPrefix(value);
  // A first prefix puts tokens ahead of the field's old first token, so the field's start has to
  // move to them.
  if (wasEmpty && ref->FieldPrefixies() && !ref->FieldPrefixies()->IsEmpty()) {
    ref->FieldPrefixies()->First();
    MoveStartPos(this, ref->FieldPrefixies(), true);
  }
}

bool TSQLSelectFieldList::IsIgnoredToken(TSQLTokenObj* token) {
  return token->TokenType() == stComma || TSQLStatementPartList::IsIgnoredToken(token);
}

// ---------------------------------------------------------------------------------------------
// TJoinClause

void TJoinClause::InitializeParse() {
  TSQLStatementPart::InitializeParse();
  FJoinType = jtUnknown;
  FParseState = jpsJoinType;
  // Both children exist before the first token but stay unstarted until their state feeds them;
  // DoParseComplete relies on that difference.
  FJoinOnPredicate = Make<TJoinOnPredicate>(FOwnerStatement);
  FJoinTable = Make<TSQLTable>(FOwnerStatement);
  FJoinTable->SetIsAliasAllowed(true);
}

void TJoinClause::ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) {
  TSQLStatementPart::ExecuteTokenAdded(sender, token);
  switch (FParseState) {
    case jpsJoinType:
      ParseJoinType(token);
      break;
    case jpsJoinTable:
      if (!token->TokenSymbolIs("ON") && !FJoinTable->ParseComplete()) {
        ExtendWindowTo(FJoinTable.get(), this, token);
        FJoinTable->ExecuteTokenAdded(this, token);
      } else {
        StartOnPredicate(token);
      }
      break;
    case jpsOnPredicate:
      if (!FJoinOnPredicate->ParseComplete()) {
        ExtendWindowTo(FJoinOnPredicate.get(), this, token);
        FJoinOnPredicate->ExecuteTokenAdded(this, token);
      }
      if (FJoinOnPredicate->ParseComplete()) SetParseComplete(true);
      break;
  }
}

bool TJoinClause::CanParseEnd() {
  switch (FParseState) {
    case jpsJoinType:
      return true;
    case jpsJoinTable:
      return FJoinTable->ParseComplete() || FJoinTable->CanParseEnd();
    case jpsOnPredicate:
      return FJoinOnPredicate->ParseComplete() || FJoinOnPredicate->CanParseEnd();
  }
  return true;
}

// `LEFT OUTER JOIN` sets the type at LEFT, accepts OUTER unchanged and moves to the table at JOIN.
// A bare JOIN sets jtInnerJoin and moves on in the same call. A word that does not fit sets
// FIsInvalid and the state stays.
void TJoinClause::ParseJoinType(TSQLTokenObj* token) {
  if (IsBlankOrComment(token)) return;
  const bool join = token->TokenSymbolIs("JOIN");
  switch (FJoinType) {
    case jtUnknown:
      if (token->TokenSymbolIs("INNER") || join) {
        FJoinType = jtInnerJoin;
      } else if (token->TokenSymbolIs("LEFT")) {
        FJoinType = jtLeftOuterJoin;
      } else if (token->TokenSymbolIs("RIGHT")) {
        FJoinType = jtRightOuterJoin;
      } else if (token->TokenSymbolIs("FULL")) {
        FJoinType = jtFullOuterJoin;
      } else {
        FIsInvalid = true;
      }
      break;
    case jtInnerJoin:
      if (!join) FIsInvalid = true;
      break;
    default:
      if (!join && !token->TokenSymbolIs("OUTER")) FIsInvalid = true;
      break;
  }
  if (!FIsInvalid && join) FParseState = jpsJoinTable;
}

void TJoinClause::StartOnPredicate(TSQLTokenObj* token) {
  // The table is closed ahead of this token, which then becomes the first one in the predicate's
  // window, so ON belongs to the predicate.
  CompletePartBefore(FJoinTable.get(), token);
  FParseState = jpsOnPredicate;
  ExtendWindowTo(FJoinOnPredicate.get(), this, token);
  FJoinOnPredicate->ExecuteTokenAdded(this, token);
}

void TJoinClause::DoParseComplete() {
  // Without a current token the children complete where their own cursors stand. A child that
  // never started is left alone.
  TSQLTokenObj* at = (!IsEmpty() && !Bof() && !Eof()) ? CurrentToken() : nullptr;
  if (FJoinTable && FJoinTable->ParseStarted() && !FJoinTable->ParseComplete()) {
    if (at) FJoinTable->Locate(at);
    FJoinTable->SetParseComplete(true);
  }
  if (FJoinOnPredicate && FJoinOnPredicate->ParseStarted() && !FJoinOnPredicate->ParseComplete()) {
    if (at) FJoinOnPredicate->Locate(at);
    FJoinOnPredicate->SetParseComplete(true);
  }
  TSQLStatementPart::DoParseComplete();
}

void TJoinClause::ReleaseParseResults() {
  PrefetchForFree(FJoinOnPredicate, FJoinTable);
  FJoinOnPredicate.reset();
  FJoinTable.reset();
  TSQLStatementPart::ReleaseParseResults();
}

void TJoinClauseList::ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) {
  auto* clause = static_cast<TJoinClause*>(FCurrentPart);
  // While the clause is still reading join words, the JOIN of `LEFT JOIN` belongs to it. Later the
  // whole statement is asked, so an open part at any depth keeps the word in the current clause.
  if (clause && clause->ParseState() != jpsJoinType && IsJoinWord(token) &&
      FOwnerStatement->CanParseEnd()) {
    clause->CompleteParseAtPreviousToken();
    FCurrentPart = nullptr;
  }
  TSQLStatementPartList::ExecuteTokenAdded(sender, token);
}

}  // namespace zn::sqlp
