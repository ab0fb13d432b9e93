/*
 * Parses column references one token at a time and later edits them in place through setters.
 * ExecuteTokenAdded takes each token: an ORDER BY or GROUP BY item extends its inner reference's
 * window over the token and passes it on, while the keyword lists check their two leading words
 * before handing tokens to the base list. DoParseComplete then fixes where the name, prefix and
 * null-handling windows lie, and the setters depend on those windows. Parts and their inner
 * references keep separate cursors over the same tokens, so code that moves a cursor to look
 * around has to bring it back before parsing goes on.
 */
#include "sqlparser/sql_field_refs.h"

#include "rtl/format.h"
#include "rtl/sys_utils.h"
#include "sqlparser/sql_parser_consts.h"
#include "sqlparser/sql_statement.h"

namespace zn::sqlp {

namespace {

bool IsStar(const TSQLTokenObj* token) {
  return token->TokenType() == stOther && token->TokenString() == "*";
}

// The cast is unchecked, so callers rule out the head and tail nodes first.
TSQLTokenObj* TokenAt(PdllNode node) {
  return static_cast<TSQLTokenObj*>(node->dllnData);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TSQLFieldReference

bool TSQLFieldReference::CanStartWith(const TSQLTokenObj* token) {
  TSQLToken k = token->TokenType();
  return k == stSymbol || k == stQuotedSymbol || IsStar(token);
}

// Names and periods must alternate, with blanks and comments allowed anywhere between. After "T" a
// period passes but a second name does not; after "T." a name or "*" passes but a second period
// does not.
bool TSQLFieldReference::IsTokenValidAfterStart(TSQLTokenObj* token) {
  TSQLToken k = token->TokenType();
  if (FLastWasPeriod) {
    return k == stSymbol || k == stQuotedSymbol || k == stDelimitier || k == stComment ||
           IsStar(token);
  }
  return k == stDelimitier || k == stComment || k == stPeriod;
}

std::string TSQLFieldReference::GetInvalidTokenMessage(TSQLTokenObj* /*token*/) {
  // Tested first because FLastWasPeriod is already true before any token arrives, so that flag
  // alone cannot tell a bad first token from a bad token after a dot.
  if (!FParseStarted) return kFieldRefFirstTokenNotSymbol;
  return FLastWasPeriod ? kFieldRefWaitingForSymbol : kFieldRefWaitingForPeriod;
}

void TSQLFieldReference::InitializeParse() {
  TSQLExpressionPart::InitializeParse();
  // The start counts as the position after a dot: a name may come next, and CanParseEnd stays
  // false until one has.
  FLastWasPeriod = true;
}

void TSQLFieldReference::DoParseStarted() {
  TSQLExpressionPart::DoParseStarted();
  FFieldPrefixies = Make<TSQLTokenList>(FOwnerStatement, this);
  MoveEndPos(FFieldPrefixies.get(), this, false);
  FOwnerStatement->AddFieldReference(this);
  registered_ = true;
}

void TSQLFieldReference::ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) {
  TSQLExpressionPart::ExecuteTokenAdded(sender, token);
  // For "T.ID" FLastWasPeriod goes true, false at T, true at the dot, false at ID, so the
  // reference may end there. Blanks leave it alone, which makes "T . ID" read the same way.
  switch (token->TokenType()) {
    case stSymbol:
    case stQuotedSymbol:
      ZN_SQLP_ASSERT(FLastWasPeriod, "Field reference: a name was not expected");
      FLastWasPeriod = false;
      break;
    case stPeriod:
      ZN_SQLP_ASSERT(!FLastWasPeriod, "Field reference: a period was not expected");
      FLastWasPeriod = true;
      break;
    case stDelimitier:
    case stComment:
      break;
    default:
      if (IsStar(token)) {
        // Cleared before completion, so CanParseEnd already answers true while "*" closes the
        // reference.
        FLastWasPeriod = false;
        SetParseComplete(true);
      } else {
        FIsInvalid = true;
      }
      break;
  }
}

void TSQLFieldReference::DoParseComplete() {
  // Remembered because finding the name and ending the prefix both move away from where parsing
  // stopped.
  PdllNode end = CurrentNode();
  PdllNode n = end;
  while (n && n != FHead && n != FTail && IsBlankOrComment(TokenAt(n))) n = n->dllnPrev;
  // Nothing but blanks, or a dot with no name after it as in "T. ", marks the reference invalid
  // and leaves FFieldName unset. The setters then refuse to work on it.
  if (!n || n == FHead || n == FTail || TokenAt(n)->TokenType() == stPeriod) {
    FIsInvalid = true;
  } else {
    // The name's bookmark, then the prefix up to the name (the cursor just before it).
    FFieldName = Make<TSQLTokenListBookmark>(static_cast<TSimpleDoubleList*>(this), n, true);
    // For "T.ID" this stands on the dot, so the prefix window becomes "T.".
    GotoNode(n->dllnPrev);
    if (FFieldPrefixies) MoveEndPos(FFieldPrefixies.get(), this, true);
  }
  // Back to the original end, so the base class completes the part with its trailing blanks, not
  // at the prefix.
  if (end) GotoNode(end);
  TSQLExpressionPart::DoParseComplete();
}

void TSQLFieldReference::ReleaseParseResults() {
  PrefetchForFree(FFieldPrefixies, FFieldName);
  TSQLExpressionPart::ReleaseParseResults();
  FFieldPrefixies.reset();
  FFieldName.reset();
  // Only a started reference is registered (a search for one that is not walks the registry).
  if (registered_ && FOwnerStatement) FOwnerStatement->RemoveFieldReference(this);
  // Cleared so that a repeated release does not remove the reference a second time.
  registered_ = false;
}

std::string TSQLFieldReference::FieldName() const {
  return FFieldName ? TSQLTokenList::TokenTextOf(FFieldName->TokenObj()) : std::string();
}

void TSQLFieldReference::SetFieldName(std::string_view value) {
  // The comparison is exact, so changing "id" to "ID" does replace the token. An equal value
  // returns before the owner check.
  if (FieldName() == value) return;
  CheckOwnerStatement();
  std::unique_ptr<TSQLTokenObj> token = SingleTokenArgument(value, kArgFieldName);
  // The new token is still held by the unique_ptr here, so this throw frees it and leaves the text
  // unchanged.
  if (!FFieldName) throw ELinkListError(kNoCurrentItem);
  ReplaceBookmarkedToken(FFieldName.get(), std::move(token));
}

std::string TSQLFieldReference::FieldPrefix() const {
  return FFieldPrefixies ? FFieldPrefixies->AsString() : std::string();
}

void TSQLFieldReference::SetFieldPrefix(std::string_view value) {
  std::string text = Trim(value);
  if (!text.empty() && text.back() != '.') text += '.';
  // Compared after trimming and adding the dot: setting "T" on "T.ID" changes nothing.
  if (text == FieldPrefix()) return;
  CheckOwnerStatement();
  if (!FFieldPrefixies || !FFieldName) throw ELinkListError(kNoCurrentItem);
  // Parsed before the old prefix is cleared, so an argument that fails to parse leaves the
  // reference as it was.
  std::vector<std::unique_ptr<TSQLTokenObj>> tokens = TokensOfArgument(text);
  // Must be read before Clear, after which the window is empty in either case.
  const bool wasEmpty = FFieldPrefixies->IsEmpty();
  FFieldPrefixies->Clear();
  for (auto& token : tokens) FFieldPrefixies->Add(static_cast<void*>(token.release()));
  // New tokens linked in front of the name stay before a window that starts at the name: take
  // them back into this part.
  if (wasEmpty && !FFieldPrefixies->IsEmpty()) {
    FFieldPrefixies->First();
    MoveStartPos(this, FFieldPrefixies.get(), true);
  }
}

// ---------------------------------------------------------------------------------------------
// TSecondaryFieldReference

void TSecondaryFieldReference::InitializeParse() {
  TSQLStatementPart::InitializeParse();
  FReferenceType = sfrUnknown;
}

void TSecondaryFieldReference::ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) {
  TSQLStatementPart::ExecuteTokenAdded(sender, token);
  // A call such as "MAX(A)" starts out as a field reference, since only the parenthesis tells them
  // apart. Once the item is a function, further parentheses belong to it and skip this branch.
  if (token->TokenType() == stLParen && FReferenceType != sfrFunction) {
    // Only a name can be called: "(A)" or "1(" is no item this part can read.
    First();
    TSQLToken first = CurrentToken()->TokenType();
    // Looking at the first token moved the cursor; this returns it to the parenthesis before an
    // error is raised or the switch begins.
    Locate(token);
    if (first != stSymbol && first != stQuotedSymbol)
      throw ESQLInvalidTokenEncountered(this, token);
    SwitchToFunction();
    return;
  }
  // A column number or a call that is complete takes no more tokens.
  if (FReference && FReference->ParseComplete()) throw ESQLInvalidTokenEncountered(this, token);
  if (FReferenceType == sfrUnknown) {
    ZN_SQLP_ASSERT(!FReference, "Secondary reference already has a reference");
    if (token->TokenType() == stNumber) {
      FReference =
          Owned<TSQLStatementPart>(Make<TSQLExpressionConstant>(FOwnerStatement).release());
      FReferenceType = sfrFieldNumber;
    } else {
      // Whatever is not a number goes to a field reference, which judges for itself whether the
      // token can start one.
      FReference = Owned<TSQLStatementPart>(Make<TSQLFieldReference>(FOwnerStatement).release());
      FReferenceType = sfrField;
    }
    MoveStartPos(FReference.get(), this, true);
  }
  // The window grows first, so the token already lies inside the reference when the reference
  // handles it.
  ExtendWindowTo(FReference.get(), this, token);
  FReference->ExecuteTokenAdded(this, token);
}

void TSecondaryFieldReference::SwitchToFunction() {
  First();
  // Drops the old reference before the function is built; assignment alone would let both exist
  // for a moment.
  FReference.reset();
  FReference = Owned<TSQLStatementPart>(Make<TSQLExpressionFunction>(FOwnerStatement).release());
  // Set before the refeed, so a parenthesis that reaches ExecuteTokenAdded from now on goes to the
  // function and cannot cause another switch.
  FReferenceType = sfrFunction;
  First();
  MoveStartPos(FReference.get(), this, true);
  // For "MAX(" the cursor is back on MAX, so the function receives the name the field reference
  // had taken, then the parenthesis.
  RefeedFromCursor(this);
}

bool TSecondaryFieldReference::CanParseEnd() {
  if (!FReference) return false;
  // A completed reference can end whatever its own CanParseEnd says; an item without a reference
  // cannot end at all.
  if (FReference->ParseComplete()) return true;
  return FReference->CanParseEnd();
}

void TSecondaryFieldReference::DoParseComplete() {
  if (FReference && !FReference->ParseComplete()) {
    // The reference completes from its own cursor, so that is first brought to the item's. An
    // empty item, or a cursor before the first or past the last token, has no current token to
    // locate.
    if (!IsEmpty() && !Bof() && !Eof()) FReference->Locate(CurrentToken());
    FReference->SetParseComplete(true);
  }
  TSQLStatementPart::DoParseComplete();
}

void TSecondaryFieldReference::ReleaseParseResults() {
  TSQLStatementPart::ReleaseParseResults();
  FReference.reset();
}

void TSQLGroupByReference::ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) {
  TSecondaryFieldReference::ExecuteTokenAdded(sender, token);
  // "T.*" completes the item at the star, while "T.ID" leaves it open because another dot could
  // follow.
  if (FReference && FReference->ParseComplete()) SetParseComplete(true);
}

// ---------------------------------------------------------------------------------------------
// TSQLOrderByReference

void TSQLOrderByReference::InitializeParse() {
  TSecondaryFieldReference::InitializeParse();
  FNullHandling = onhNotSpecified;
}

void TSQLOrderByReference::ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) {
  TSQLStatementPart* ref = FReference.get();
  // Sort words count only where the reference could end. In "T.DESC" the dot makes CanParseEnd
  // false, so DESC goes to the reference as a name; in "T DESC" it is the sort order.
  if (ref && (ref->ParseComplete() || ref->CanParseEnd())) {
    if (token->TokenSymbolIs("ASC") || token->TokenSymbolIs("DESC")) {
      // Calls TSQLStatementPart directly: the inherited TSecondaryFieldReference version would
      // feed the word to the reference.
      TSQLStatementPart::ExecuteTokenAdded(sender, token);
      FOrderDescriptor = GetTokenBookmark();
      if (!ref->ParseComplete()) ref->CompleteParseAtPreviousToken();
      return;
    }
    if (!FNullHandlingTokens && token->TokenSymbolIs("NULLS")) {
      TSQLStatementPart::ExecuteTokenAdded(sender, token);
      if (!ref->ParseComplete()) ref->CompleteParseAtPreviousToken();
      FNullHandlingTokens = Make<TSQLTokenList>(FOwnerStatement, this);
      return;
    }
    // Between NULLS and its FIRST or LAST, blanks and comments pass and anything else throws.
    // Setting FNullHandling closes this state.
    if (FNullHandlingTokens && FNullHandling == onhNotSpecified) {
      TSQLStatementPart::ExecuteTokenAdded(sender, token);
      if (token->TokenSymbolIs("FIRST") || token->TokenSymbolIs("LAST")) {
        FNullHandling = token->TokenSymbolIs("FIRST") ? onhNullsFirst : onhNullLast;
        // Ends the window at FIRST or LAST, so blanks that follow stay out of it.
        MoveEndPos(FNullHandlingTokens.get(), this, true);
      } else if (!IsBlankOrComment(token)) {
        throw ESQLParserException(kNullsNotFollowedByFirstOrLast);
      }
      return;
    }
    // After "ID DESC" the reference is complete, and TSecondaryFieldReference would reject even a
    // blank, so the item takes trailing blanks itself.
    if (ref->ParseComplete() && IsBlankOrComment(token)) {
      TSQLStatementPart::ExecuteTokenAdded(sender, token);
      return;
    }
  }
  TSecondaryFieldReference::ExecuteTokenAdded(sender, token);
}

void TSQLOrderByReference::DoParseComplete() {
  // The reference ends where the item's cursor is, before a placeholder goes in after it.
  if (FReference && !FReference->ParseComplete()) {
    if (!IsEmpty() && !Bof() && !Eof()) FReference->Locate(CurrentToken());
    FReference->SetParseComplete(true);
  }
  if (!FNullHandlingTokens) {
    // Gives SetNullHandling a fixed place to write to, even when the item had no NULLS clause.
    InsertAfterCurrent(TSQLTokenObj::CreatePlaceHolder().release(), true);
    FNullHandlingTokens = Make<TSQLTokenList>(FOwnerStatement, this);
  }
  // A window already ended at FIRST or LAST keeps its end; one still open, such as the new
  // placeholder's, is ended at the cursor.
  if (!FNullHandlingTokens->StrictEndPos()) MoveEndPos(FNullHandlingTokens.get(), this, true);
  TSecondaryFieldReference::DoParseComplete();
}

void TSQLOrderByReference::ReleaseParseResults() {
  PrefetchForFree(FOrderDescriptor, FNullHandlingTokens);
  TSecondaryFieldReference::ReleaseParseResults();
  FOrderDescriptor.reset();
  FNullHandlingTokens.reset();
}

std::string TSQLOrderByReference::OrderDescriptorStr() const {
  return FOrderDescriptor ? TSQLTokenList::TokenTextOf(FOrderDescriptor->TokenObj())
                          : std::string();
}

void TSQLOrderByReference::SetOrderDescriptorStr(std::string_view value) {
  if (OrderDescriptorStr() == value) return;
  CheckOwnerStatement();
  std::unique_ptr<TSQLTokenObj> token = SingleTokenArgument(value, kArgSortDescriptor);
  if (FOrderDescriptor) {
    ReplaceBookmarkedToken(FOrderDescriptor.get(), std::move(token));
    return;
  }
  if (IsEmpty()) throw ELinkListError(kNoItemsInList);
  // After the item's text, before the blanks that end it.
  LastTextToken(this);
  // Built before the insertions, because dllnNext must still be the node that follows the item's
  // old text. Extend then stretches the windows around the item over the new tokens.
  TEnclosingWindows enclosing(this, CurrentNode()->dllnNext);
  InsertAfterCurrent(TSQLTokenObj::CreateDelimitier().release(), true);
  InsertAfterCurrent(token.release(), true);
  FOrderDescriptor = GetTokenBookmark();
  enclosing.Extend(this);
}

bool TSQLOrderByReference::OrderedAscending() const {
  // An item without a descriptor counts as ascending, the SQL default, and the case of DESC does
  // not matter.
  return !SameText(OrderDescriptorStr(), "DESC");
}

void TSQLOrderByReference::SetOrderedAscending(bool value) {
  // Asking for ascending on a plain "ID" therefore adds no ASC.
  if (value == OrderedAscending()) return;
  SetOrderDescriptorStr(value ? "ASC" : "DESC");
}

TSQLFieldReference* TSQLOrderByReference::OrderField() const {
  if (FReferenceType != sfrField) return nullptr;
  auto* field = dynamic_cast<TSQLFieldReference*>(FReference.get());
  ZN_SQLP_ASSERT(field != nullptr, "Order field is not a field reference");
  return field;
}

void TSQLOrderByReference::SetNullHandling(TOrderByNullHandling value) {
  if (value == FNullHandling) return;
  CheckOwnerStatement();
  // Checked before FNullHandling changes, so a failed call leaves value and text in agreement.
  if (!FNullHandlingTokens) throw ELinkListError(kNoItemsInList);
  FNullHandling = value;
  TSQLTokenList* w = FNullHandlingTokens.get();
  // A parsed "NULLS FIRST" has no placeholder yet. One is put in front because the old words are
  // about to be deleted and the window must keep a token to stand on.
  if (w->IsEmpty() || w->FirstToken()->TokenType() != stPlaceHolder) {
    w->First();
    w->Previous();  // Bof: the placeholder goes in front
    w->InsertAfterCurrent(TSQLTokenObj::CreatePlaceHolder().release(), true);
  }
  w->First();
  // Starts at the second token, so the placeholder survives. Changing "NULLS FIRST" to last leaves
  // placeholder, blank, NULLS, blank, LAST.
  w->Next();
  while (!w->Eof()) w->DeleteCurrent();
  if (value != onhNotSpecified) {
    w->Add(static_cast<void*>(TSQLTokenObj::CreateDelimitier().release()));
    for (auto& token : ParseTextToTokens(value == onhNullsFirst ? "NULLS FIRST" : "NULLS LAST")) {
      w->Add(static_cast<void*>(token.release()));
    }
  }
  w->Last();
  // The item has to end where the rewritten window ends, or the added words would fall outside it.
  MoveEndPos(this, w, true);
}

// ---------------------------------------------------------------------------------------------
// TSQLKeywordPartList (ORDER BY, GROUP BY)

const char* TSQLOrderByList::NotFirstMessage() const {
  return kOrderByFirstNotOrder;
}
const char* TSQLOrderByList::NoByMessage() const {
  return kOrderNotFollowedByBy;
}
const char* TSQLGroupByList::NotFirstMessage() const {
  return kGroupByFirstNotGroup;
}
const char* TSQLGroupByList::NoByMessage() const {
  return kGroupNotFollowedByBy;
}

void TSQLKeywordPartList::InitializeParse() {
  TSQLStatementPartList::InitializeParse();
  // The two flags give three states in order: waiting for ORDER or GROUP, waiting for BY, and
  // reading items.
  inItemList_ = false;
  keywordSeen_ = false;
}

void TSQLKeywordPartList::ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) {
  if (inItemList_) {
    TSQLStatementPartList::ExecuteTokenAdded(sender, token);
    return;
  }
  if (FParseComplete) throw ESQLInvalidParseState(Format(kPartParseFinished, {ClassName()}));
  if (IsIgnoredToken(token)) {
    // Blanks before the first keyword are skipped; those between the keywords move the list's
    // cursor along, so they remain part of its text.
    if (keywordSeen_) FTokenList->Locate(token);
    return;
  }
  if (!keywordSeen_) {
    if (!token->TokenSymbolIs(FirstKeyword())) throw ESQLParserException(NotFirstMessage());
    // The list begins at its first keyword; FTokenList is not used here before that.
    StartParse(token);
    keywordSeen_ = true;
    return;
  }
  if (!token->TokenSymbolIs("BY")) throw ESQLParserException(NoByMessage());
  // BY itself is not passed on: the base list receives tokens from the next one.
  inItemList_ = true;
  FTokenList->Locate(token);
}

std::string TSQLKeywordPartList::AsString() {
  std::string out;
  if (!FTokenList || FTokenList->IsEmpty()) return out;
  PdllNode tail = FTokenList->Tail();
  PdllNode n = FTokenList->Head()->dllnNext;
  // Each round steps over one keyword and the blanks after it, so "ORDER BY A, B" gives "A, B". A
  // list holding just a placeholder reaches the tail in the first round and gives an empty text.
  for (int keyword = 0; keyword < 2 && n != tail; ++keyword) {
    n = n->dllnNext;
    while (n != tail && TokenAt(n)->TokenType() == stDelimitier) n = n->dllnNext;
  }
  for (; n != tail; n = n->dllnNext) out += TokenAt(n)->TokenAsString();
  return out;
}

void TSQLKeywordPartList::SetAsString(std::string_view value) {
  // Blank text goes to the base class without the keywords, since "ORDER BY " with no item would
  // not be an empty list.
  if (Trim(value).empty()) {
    TSQLStatementPartList::SetAsString(value);
    return;
  }
  std::string text(value);
  std::string prefix = std::string(FirstKeyword()) + " BY ";
  // The case is ignored and substr copes with text shorter than the prefix: "A" becomes "ORDER BY
  // A", while "order by A" stays as given.
  if (!SameText(std::string_view(text).substr(0, prefix.size()), prefix)) text = prefix + text;
  TSQLStatementPartList::SetAsString(text);
}

}  // namespace zn::sqlp
