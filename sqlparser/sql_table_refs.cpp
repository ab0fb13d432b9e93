/*
 * Turns the tokens of one table item into a reference and an optional alias, and edits both in
 * place afterwards. TSQLTable receives each token first and moves its own cursor onto it. It then
 * passes the token to its current reference, or to ParseAlias once that reference is complete. The
 * reference starts as a plain table and is replaced when it refuses a "(", after which the item's
 * tokens are fed again. Windows of table, reference and prefix lie on one token chain, so an edit
 * at the edge of an inner window has to move the outer ones too. The setters prepare their new
 * tokens before they touch the chain.
 */
#include "sqlparser/sql_table_refs.h"

#include "rtl/format.h"
#include "rtl/sys_utils.h"
#include "sqlparser/sql_parser_consts.h"
#include "sqlparser/sql_statement.h"

namespace zn::sqlp {

namespace {

bool IsName(const TSQLTokenObj* token) {
  return token->TokenType() == stSymbol || token->TokenType() == stQuotedSymbol;
}

// Strings count only where an alias may stand. A reference itself accepts no string as a name, so
// in T 'x' the string can only be the alias.
bool IsNameOrString(const TSQLTokenObj* token) {
  return IsName(token) || token->TokenType() == stString;
}

// Replaces the content of `window` (a prefix window ending before a name) by the tokens of
// `text`. When the window was empty, the enclosing `part` starts with the new tokens.
void ReplacePrefix(TSQLTokenList* window, TSQLTokenList* part, const std::string& text) {
  // Tokenising comes before Clear, so text that raises here leaves the old prefix in place.
  std::vector<std::unique_ptr<TSQLTokenObj>> tokens = TokensOfArgument(text);
  const bool wasEmpty = window->IsEmpty();
  window->Clear();
  for (auto& token : tokens) window->Add(static_cast<void*>(token.release()));
  // With an empty prefix the part began at the name itself, and tokens put before the name fall
  // outside its strict start. The start is therefore moved onto the first new token. A prefix that
  // already had tokens was inside the part and needs no move.
  if (wasEmpty && !window->IsEmpty()) {
    window->First();
    MoveStartPos(part, window, true);
  }
}

}  // namespace

bool IsTableHintWord(const TSQLTokenObj* token) {
  // Only a plain symbol can be a hint word; a token of type stQuotedSymbol that reads WITH stays
  // an ordinary name.
  if (token->TokenType() != stSymbol) return false;
  std::string_view word = token->TokenString();
  while (!word.empty() && static_cast<unsigned char>(word.front()) <= ' ') word.remove_prefix(1);
  while (!word.empty() && static_cast<unsigned char>(word.back()) <= ' ') word.remove_suffix(1);
  return SameText(word, "WITH") || SameText(word, "NOLOCK");
}

// ---------------------------------------------------------------------------------------------
// TSQLTableReference

bool TSQLTableReference::IsTokenValidAtStart(TSQLTokenObj* token) {
  return IsName(token);
}

// A "(" is refused here on purpose: TSQLTable::ExecuteTokenAdded asks IsTokenValid first and takes
// the refusal as the signal to call SwitchDataReference.
bool TSQLTableReference::IsTokenValidAfterStart(TSQLTokenObj* token) {
  TSQLToken k = token->TokenType();
  return IsName(token) || k == stDelimitier || k == stComment || k == stPeriod;
}

void TSQLTableReference::InitializeParse() {
  TSQLDataReference::InitializeParse();
  // A restart deletes the part's tokens, so a pointer kept from the previous parse would dangle.
  lastName_ = nullptr;
}

void TSQLTableReference::ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) {
  // The base call raises on a refused token, so lastName_ is set only to a name that was accepted.
  TSQLDataReference::ExecuteTokenAdded(sender, token);
  if (IsName(token)) lastName_ = token;
}

void TSQLTableReference::DoParseStarted() {
  TSQLDataReference::DoParseStarted();
  FTablePrefixies = Make<TSQLTokenList>(FOwnerStatement, this);
}

void TSQLTableReference::DoParseComplete() {
  // The last name received is the table name: for S.T, lastName_ moves from S to T. Walking back
  // from the cursor is only the fallback, because it could stop at a hint word that lies in the
  // window but was never fed to this part.
  if (!(lastName_ && Locate(lastName_))) {
    while (!Bof() && !Eof() && !IsName(CurrentToken())) Previous();
  }
  if (!Bof() && !Eof()) {
    FTableName = GetTokenBookmark();
    // For S.T the cursor steps from T back to the period, and the prefix window is closed there,
    // giving "S.". For a lone T it steps before the first token and the prefix stays empty.
    Previous();
    if (FTablePrefixies) MoveEndPos(FTablePrefixies.get(), this, true);
    // Back onto the name, because the base call closes the window at the cursor. Blanks after the
    // name fall out this way.
    Next();
  } else {
    First();
  }
  TSQLDataReference::DoParseComplete();
}

void TSQLTableReference::ReleaseParseResults() {
  PrefetchForFree(FTablePrefixies, FTableName);
  TSQLDataReference::ReleaseParseResults();
  FTablePrefixies.reset();
  FTableName.reset();
}

std::string TSQLTableReference::TableName() const {
  return FTableName ? TSQLTokenList::TokenTextOf(FTableName->TokenObj()) : std::string();
}

void TSQLTableReference::SetTableName(std::string_view value) {
  // An unchanged name returns before any check, so it raises nothing even on a part that has not
  // completed.
  if (TableName() == value) return;
  CheckOwnerStatement();
  std::unique_ptr<TSQLTokenObj> token = SingleTokenArgument(value, kArgTableName);
  if (!FTableName) throw ELinkListError(kNoCurrentItem);
  ReplaceBookmarkedToken(FTableName.get(), std::move(token));
}

std::string TSQLTableReference::TablePrefix() const {
  return FTablePrefixies ? FTablePrefixies->AsString() : std::string();
}

void TSQLTableReference::SetTablePrefix(std::string_view value) {
  std::string text = Trim(value);
  // The period is added before the comparison, so "S" becomes "S." and equals an existing prefix
  // "S.", which ends the call without an edit. Empty text gets no period and clears the prefix.
  if (!text.empty() && text.back() != '.') text += '.';
  if (text == TablePrefix()) return;
  CheckOwnerStatement();
  if (!FTablePrefixies || !FTableName) throw ELinkListError(kNoCurrentItem);
  ReplacePrefix(FTablePrefixies.get(), this, text);
}

// ---------------------------------------------------------------------------------------------
// TSQLStoredProcReference

void TSQLStoredProcReference::InitializeParse() {
  TSQLDataReference::InitializeParse();
  FParameterParseStarted = false;
  FStoredProcedureNameToken.reset();
  // ReleaseParseResults frees the list, so every restart needs a new one here before tokens
  // arrive.
  FStoredProcedureParameters = Make<TSQLExpressionList>(FOwnerStatement);
}

void TSQLStoredProcReference::ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) {
  // FParseStarted has to be tested before the base call, which sets it on the first token. That
  // token is the procedure name; it is bookmarked and kept away from the argument list.
  if (!FParseStarted) {
    TSQLDataReference::ExecuteTokenAdded(sender, token);
    ZN_SQLP_ASSERT(IsName(token), "SQLTableRefParsers: stored procedure must start with a name");
    FStoredProcedureNameToken = GetTokenBookmark();
    return;
  }
  TSQLDataReference::ExecuteTokenAdded(sender, token);
  FeedCallArguments(this, FStoredProcedureParameters.get(), FParameterParseStarted, token);
}

void TSQLStoredProcReference::DoParseComplete() {
  CompleteArgumentsAtCursor(this, FStoredProcedureParameters.get());
  TSQLDataReference::DoParseComplete();
}

void TSQLStoredProcReference::ReleaseParseResults() {
  TSQLDataReference::ReleaseParseResults();
  FStoredProcedureNameToken.reset();
  FStoredProcedureParameters.reset();
}

std::string TSQLStoredProcReference::StoredProcedureName() const {
  return FStoredProcedureNameToken
             ? TSQLTokenList::TokenTextOf(FStoredProcedureNameToken->TokenObj())
             : std::string();
}

void TSQLStoredProcReference::SetStoredProcedureName(std::string_view value) {
  if (StoredProcedureName() == value) return;
  CheckOwnerStatement();
  std::unique_ptr<TSQLTokenObj> token = SingleTokenArgument(value, kArgStoredProcName);
  if (!FStoredProcedureNameToken) throw ELinkListError(kNoCurrentItem);
  ReplaceBookmarkedToken(FStoredProcedureNameToken.get(), std::move(token));
}

// ---------------------------------------------------------------------------------------------
// TSQLSelectReference

void TSQLSelectReference::InitializeParse() {
  TSQLDataReference::InitializeParse();
  FFirstToken = true;
}

void TSQLSelectReference::ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) {
  TSQLDataReference::ExecuteTokenAdded(sender, token);
  // The opening parenthesis belongs to this part and is not passed to the sub-select; feeding
  // starts with the token after it.
  if (FFirstToken) {
    ZN_SQLP_ASSERT(token->TokenType() == stLParen,
                   "SQLTableRefParsers: derived table must start with \"(\"");
    FFirstToken = false;
    return;
  }
  FeedSubSelect(this, FSelectStm, token);
}

void TSQLSelectReference::ReleaseParseResults() {
  TSQLDataReference::ReleaseParseResults();
  FSelectStm.reset();
}

// ---------------------------------------------------------------------------------------------
// TSQLTable

void TSQLTable::DoParseStarted() {
  TSQLStatementPart::DoParseStarted();
  // Even an item that begins with "(" gets a plain table first. That reference refuses the token
  // at its start, and the switch to a derived table follows within the same ExecuteTokenAdded
  // call.
  Owned<TSQLTableReference> ref = Make<TSQLTableReference>(FOwnerStatement, this);
  tableRef_ = ref.get();
  FDataReference.reset(ref.release());
  FOwnerStatement->AddTable(this);
  registered_ = true;
}

bool TSQLTable::CanParseEnd() {
  if (!FDataReference) return true;
  // A plain table can end at once, while a procedure or derived table answers false until it has
  // completed. A comma or keyword inside its parentheses therefore does not end the item.
  return FDataReference->ParseComplete() || FDataReference->CanParseEnd();
}

void TSQLTable::ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) {
  const TSQLToken k = token->TokenType();
  // Tokens from a condition start to its end, both included, reach neither this part nor its
  // reference. Leading blanks and comments return here too, before the base call could start the
  // part on them.
  if (FIgnoreToken || k == stFiredacConditionStart || k == stFiredacConditionEnd ||
      (!FParseStarted && IsBlankOrComment(token))) {
    if (k == stFiredacConditionStart) FIgnoreToken = true;
    if (k == stFiredacConditionEnd) FIgnoreToken = false;
    return;
  }
  TSQLStatementPart::ExecuteTokenAdded(sender, token);
  // Read only after the base call, since the first token creates the reference in DoParseStarted.
  TSQLDataReference* ref = FDataReference.get();
  // In "T X" the flag is set by the blank, so X completes the reference with X left outside, and
  // the code below takes X as the alias. In "S.T" no blank precedes T, and the reference goes on.
  // The flag must be updated after this test because it describes the previous token.
  if (FLastWasDelmitier && !ref->ParseComplete() && ref->CanParseEnd() && IsNameOrString(token)) {
    ref->CompleteParseAtPreviousToken();
  }
  FLastWasDelmitier = IsBlankOrComment(token);
  if (ref->ParseComplete()) {
    if (!FIsAliasAllowed) throw ESQLParserException(kAliasNotAllowed);
    ParseAlias(token);
    return;
  }
  // Only a plain table can be switched. tableRef_ is null for the other kinds, which judge their
  // tokens themselves.
  if (tableRef_ && !ref->IsTokenValid(token)) {
    SwitchDataReference();
    return;
  }
  // The reference's own ExecuteTokenAdded needs the token inside its window, so the window grows
  // first.
  ExtendWindowTo(ref, this, token);
  ref->ExecuteTokenAdded(this, token);
}

void TSQLTable::ParseAlias(TSQLTokenObj* token) {
  // For "T AS X", AS is passed over, then X is bookmarked and completes the table. Anything else
  // but a blank or comment marks the part invalid, and the next token raises.
  if (IsNameOrString(token)) {
    if (token->TokenSymbolIs("AS")) return;
    FTableAlias = GetTokenBookmark();
    SetParseComplete(true);
  } else if (!IsBlankOrComment(token)) {
    FIsInvalid = true;
  }
}

void TSQLTable::SwitchDataReference() {
  TSQLTokenObj* refused = CurrentToken();
  if (refused->TokenType() != stLParen) throw ESQLInvalidTokenEncountered(this, refused);
  First();
  // The item's first token picks the new kind: P in "P(1)" gives a stored procedure, "(" gives a
  // derived table. An unusable token raises while the old reference is still in place.
  TSQLTokenObj* first = CurrentToken();
  Owned<TSQLDataReference> next;
  if (IsName(first)) {
    next = Make<TSQLStoredProcReference>(FOwnerStatement, this);
  } else if (first->TokenType() == stLParen) {
    next = Make<TSQLSelectReference>(FOwnerStatement, this);
  } else {
    throw ESQLInvalidTokenEncountered(this, first);
  }
  // Cleared before the tokens are fed again, so that the same "(" goes to the new reference
  // instead of causing another switch.
  tableRef_ = nullptr;
  FDataReference.reset();
  FDataReference = std::move(next);
  First();
  MoveStartPos(FDataReference.get(), this, true);
  FLastWasDelmitier = false;
  FIgnoreToken = false;
  RefeedFromCursor(this);
}

void TSQLTable::DoParseComplete() {
  // Without an alias the reference completes first and may shrink, as a plain table does to its
  // name. The table then ends on the reference's last token, so trailing blanks stay outside. With
  // an alias the table ends on the alias token.
  if (FDataReference && !FDataReference->ParseComplete()) {
    if (!Bof() && !Eof()) FDataReference->Locate(CurrentToken());
    FDataReference->SetParseComplete(true);
    if (!FDataReference->IsEmpty()) Locate(FDataReference->LastToken());
  } else if (FTableAlias) {
    Locate(FTableAlias->TokenObj());
  }
  TSQLStatementPart::DoParseComplete();
}

void TSQLTable::ReleaseParseResults() {
  PrefetchForFree(FTableAlias, FDataReference);
  // The table leaves the registry before its reference is freed. Clearing registered_ keeps a
  // second release, such as the one at destruction, from removing it again.
  if (registered_ && FOwnerStatement) FOwnerStatement->RemoveTable(this);
  registered_ = false;
  FTableAlias.reset();
  tableRef_ = nullptr;
  FDataReference.reset();
  TSQLStatementPart::ReleaseParseResults();
}

std::string TSQLTable::TableName() const {
  if (TSQLTableReference* ref = TableReference()) return ref->TableName();
  // A stored procedure is named by its procedure name.
  if (auto* proc = dynamic_cast<TSQLStoredProcReference*>(FDataReference.get())) {
    return proc->StoredProcedureName();
  }
  return std::string();
}

void TSQLTable::SetTableName(std::string_view value) {
  TSQLTableReference* ref = TableReference();
  if (!ref) throw Exception(kNotTableReferenceName);
  ref->SetTableName(value);
}

std::string TSQLTable::TablePrefix() const {
  TSQLTableReference* ref = TableReference();
  return ref ? ref->TablePrefix() : std::string();
}

void TSQLTable::SetTablePrefix(std::string_view value) {
  TSQLTableReference* ref = TableReference();
  if (!ref) throw Exception(kNotTableReferencePrefix);
  // Must be read before the edit. Changing T to S.T moves only the reference's start onto S; this
  // table would still start at T, so its start is moved as well.
  const bool wasEmpty = ref->TablePrefixies() && ref->TablePrefixies()->IsEmpty();
  ref->SetTablePrefix(value);
  if (wasEmpty && ref->TablePrefixies() && !ref->TablePrefixies()->IsEmpty()) {
    ref->TablePrefixies()->First();
    MoveStartPos(this, ref->TablePrefixies(), true);
  }
}

std::string TSQLTable::TableAlias() const {
  return FTableAlias ? TSQLTokenList::TokenTextOf(FTableAlias->TokenObj()) : std::string();
}

void TSQLTable::SetTableAlias(std::string_view value) {
  if (TableAlias() == value) return;
  CheckOwnerStatement();
  // An empty value passes even where aliases are not allowed, since it can only remove one.
  if (!FIsAliasAllowed && !Trim(value).empty()) throw Exception(kTableAliasNotAllowed);
  std::vector<std::unique_ptr<TSQLTokenObj>> tokens = TokensOfArgument(value);
  if (tokens.size() > 1) {
    throw Exception(Format(kWrongTokenCount, {kArgTableAlias, 1, int(tokens.size())}));
  }
  if (FTableAlias) {
    if (tokens.empty()) {
      // No alias any more: the alias token and the blanks and AS before it leave the chain.
      TSQLTokenObj* alias = FTableAlias->TokenObj();
      // The bookmark goes before the token it refers to is deleted.
      FTableAlias.reset();
      TSQLTokenObj* refLast =
          FDataReference && !FDataReference->IsEmpty() ? FDataReference->LastToken() : nullptr;
      Locate(alias);
      // Deletes backwards from the alias and stops at the reference's last token, so "T AS X"
      // becomes "T".
      while (!Bof() && CurrentToken() != refLast) {
        DeleteCurrent();
        Previous();
      }
      return;
    }
    ReplaceBookmarkedToken(FTableAlias.get(), std::move(tokens.front()));
    return;
  }
  if (tokens.empty()) return;
  if (!FDataReference || FDataReference->IsEmpty()) throw ELinkListError(kNoItemsInList);
  // The new alias goes directly behind the reference, with one blank and no AS: "T" becomes "T X".
  // The bookmark is taken at the cursor, so the alias has to be the last token inserted.
  Locate(FDataReference->LastToken());
  InsertAfterCurrent(TSQLTokenObj::CreateDelimitier().release(), true);
  InsertAfterCurrent(tokens.front().release(), true);
  FTableAlias = GetTokenBookmark();
}

// ---------------------------------------------------------------------------------------------
// TSQLTableList

std::string TSQLTableList::TableNameOf(TListOfSQLTokenLists* list) {
  if (!list || list->Bof() || list->Eof()) return std::string();
  return GetTableItemText(list->CurrentList(), false);
}

std::string TSQLTableList::TableAliasOf(TListOfSQLTokenLists* list) {
  if (!list || list->Bof() || list->Eof()) return std::string();
  return GetTableItemText(list->CurrentList(), true);
}

std::string TSQLTableList::GetTableItemText(TSQLTokenList* item, bool alias) {
  std::string result;
  if (!item) return result;
  if (auto* table = dynamic_cast<TSQLTable*>(item)) {
    result = alias ? table->TableAlias() : table->TableName();
    return TListOfSQLTokenLists::CleanAndTrim(result);
  }
  // Not a table part: read the item's symbol tokens.
  if (item->IsEmpty()) return result;
  PdllNode tail = item->Tail();
  // The nodes are walked directly, which leaves the item's cursor where the caller put it.
  PdllNode first = item->Head()->dllnNext;
  auto tokenAt = [](PdllNode n) { return static_cast<TSQLTokenObj*>(n->dllnData); };
  // Symbols inside the parentheses would spoil the count, so the alias is read from the item's
  // cursor; the caller must have placed it on the alias. At Bof or Eof the result is empty.
  if (alias && tokenAt(first)->TokenType() == stLParen) {
    if (!item->Bof() && !item->Eof()) result = item->CurrentToken()->TokenAsString();
    return TListOfSQLTokenLists::CleanAndTrim(result);
  }
  int symbols = 0;
  for (PdllNode n = first; n != tail; n = n->dllnNext) {
    TSQLTokenObj* token = tokenAt(n);
    if (token->TokenType() != stSymbol) continue;
    ++symbols;
    if (symbols == 1 && !alias) {
      result = token->TokenAsString();
      break;
    }
    // Reached only when the alias is wanted, because a name search stops at the first symbol. "T
    // X" gives X, while "T NOLOCK" gives an empty alias.
    if (symbols == 2) {
      if (!IsTableHintWord(token)) result = token->TokenAsString();
      break;
    }
  }
  return TListOfSQLTokenLists::CleanAndTrim(result);
}

}  // namespace zn::sqlp
