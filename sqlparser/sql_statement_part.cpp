#include "sqlparser/sql_statement_part.h"

#include "rtl/format.h"
#include "sqlparser/sql_parser_consts.h"
#include "sqlparser/sql_statement.h"

namespace zn::sqlp {

// The message is formatted twice: GetInvalidTokenMessage returns a template, and the token's text
// is filled in here. An override must therefore return text that can pass through Format again.
// The exception keeps the two pointers it is given, so they are of use only while the part and
// token live.
ESQLInvalidTokenEncountered::ESQLInvalidTokenEncountered(TSQLStatementPart* statementPart,
                                                         TSQLTokenObj* token)
    : ESQLParserException(Format(statementPart->GetInvalidTokenMessage(token),
                                 {TSQLTokenList::TokenTextOf(token)})),
      FStatementPart(statementPart),
      FToken(token) {}

// ---------------------------------------------------------------------------------------------
// Bound moves

namespace {

// Whether SetStartPos / SetEndPos of `window` by `positioned` gets past its checks of the two
// lists (else the full move runs, and raises).
bool MayMoveBounds(const TSharedDoubleList* window, TDoubleList* positioned) {
  if (window->IsDataOwner() || !window->Head() || !window->Tail()) return false;
  if (window->Head() == window->Tail()) return false;
  if (positioned == window->DataOwner()) return true;
  const TSharedDoubleList* shared = positioned->AsSharedList();
  return !shared || shared->DataOwner() == window->DataOwner();
}

// Whether the window's cursor lies within its bounds as the moves check it, by the nodes next to
// the bounds alone (false: unknown).
bool CursorNextToBounds(const TSharedDoubleList* window) {
  // Looks at no more than four nodes instead of walking the window, so false does not mean that
  // the cursor is outside. The caller then falls back to the full move, which costs time but gives
  // the same result.
  PdllNode c = window->CurrentNode();
  PdllNode head = window->Head();
  PdllNode tail = window->Tail();
  return c && (c == head || c == tail || c == head->dllnNext || c == tail->dllnPrev);
}

// Whether moving the window's start (kStart) or end by `positioned` would leave the window as
// it is.
template <bool kStart>
bool BoundStays(const TSharedDoubleList* window, TDoubleList* positioned, bool strict) {
  // Head and Tail are the nodes just outside the window, so the bound to compare is the cursor's
  // neighbour, or the cursor itself when it already stands at that end. For a window holding a and
  // b with the cursor on a, the new start bound is the node before a, which is Head already:
  // nothing would change. A different strict flag still needs the full move, even with equal
  // bounds.
  if (!MayMoveBounds(window, positioned)) return false;
  if ((kStart ? window->StrictStartPos() : window->StrictEndPos()) != strict) return false;
  PdllNode cursor = positioned->CurrentNode();
  PdllNode bound = kStart ? (positioned->Bof() ? cursor : cursor->dllnPrev)
                          : (positioned->Eof() ? cursor : cursor->dllnNext);
  return bound == (kStart ? window->Head() : window->Tail()) && CursorNextToBounds(window);
}

}  // namespace

void MoveStartPos(TSharedDoubleList* window, TDoubleList* positioned, bool strictStartPos) {
  if (!BoundStays<true>(window, positioned, strictStartPos)) {
    window->SetStartPos(positioned, strictStartPos);
  }
}

void MoveEndPos(TSharedDoubleList* window, TDoubleList* positioned, bool strictEndPos) {
  if (!BoundStays<false>(window, positioned, strictEndPos)) {
    window->SetEndPos(positioned, strictEndPos);
  }
}

// Last(), then Previous(): the cursor onto the token before the window's last one (Bof when the
// window holds one token or none), in one move.
static void GotoBeforeLast(TDoubleList* list) {
  if (!list->CursorObj()->IsValid()) {
    list->Last();  // raises
    list->Previous();
    return;
  }
  // With tokens a, b, c, n goes from c to b. With a alone it goes from a to Head, and in an empty
  // window it is Head from the start and must not step back further.
  PdllNode n = list->Tail()->dllnPrev;
  if (n != list->Head()) n = n->dllnPrev;
  list->GotoNode(n);
}

// ---------------------------------------------------------------------------------------------
// TSQLStatementPart

static TSQLTokenList* PartWindowSource(TCustomSQLStatement* ownerStatement,
                                       TSQLTokenList* mirroredList) {
  // Runs while the base's constructor arguments are evaluated, so a missing owner raises here
  // before its CurrentSQL is asked for.
  if (!ownerStatement) throw Exception(kPartWithoutOwnerStatement);
  return mirroredList ? mirroredList : ownerStatement->CurrentSQL();
}

TSQLStatementPart::TSQLStatementPart(TMakeKey key, TCustomSQLStatement* ownerStatement,
                                     TSQLTokenList* mirroredList)
    : TSQLTokenList(key, ownerStatement, PartWindowSource(ownerStatement, mirroredList)) {}

void TSQLStatementPart::AfterConstruction() {
  TSQLTokenList::AfterConstruction();
  InitializeParse();
}

void TSQLStatementPart::BeforeDestruction() {
  ReleaseParseResults();
  TSQLTokenList::BeforeDestruction();  // the window goes; no token is touched
}

void TSQLStatementPart::CheckOwnerStatement() {
  if (!FOwnerStatement) throw Exception(kPartEditWithoutOwnerStatement);
}

void TSQLStatementPart::ReleaseParseResults() {
  // Only a part that has started and not completed is on the stack: DoParseStarted pushes it and
  // DoParseComplete has it popped. The stack holds plain pointers, so a part destroyed without
  // this step would leave a dangling one behind.
  if (FParseStarted && !FParseComplete && FOwnerStatement) {
    FOwnerStatement->RemoveFromPartStack(this);
  }
}

bool TSQLStatementPart::CanParseEnd() { return true; }

// Opens the window at the statement's current token, so that cursor must be in place before a part
// is created or restarted. The end is set non-strict, unlike in DoParseComplete, because tokens
// added later still have to be found inside the window.
void TSQLStatementPart::InitializeParse() {
  TSQLTokenHolderList* current = FOwnerStatement->CurrentSQL();
  MoveStartPos(this, current, true);
  MoveEndPos(this, current, false);
  FIsInvalid = false;
  FParseComplete = false;
}

void TSQLStatementPart::DoParseStarted() {
  // The window may have gathered tokens before the parse began; starting at the last one drops
  // them from the part. FParseStarted is set after the push, so a push that raises does not leave
  // the part marked as being on the stack.
  Last();
  MoveStartPos(this, this, true);
  FOwnerStatement->DoStatementPartStarted(this);
  FParseStarted = true;
}

void TSQLStatementPart::DoParseComplete() {
  ZN_SQLP_ASSERT(FParseStarted, "Parse not started");
  ZN_SQLP_ASSERT(!FParseComplete, kParseAlreadyCompleted);
  FParseComplete = true;
  // The end bound is fixed just after the cursor, so whoever completes a part must first put the
  // cursor on its last token. This happens before the statement is told, which therefore sees the
  // final window.
  MoveEndPos(this, this, true);
  FOwnerStatement->DoStatementPartComplete(this);
}

std::string TSQLStatementPart::GetInvalidTokenMessage(TSQLTokenObj* /*token*/) {
  return Format(kPartDoesNotAcceptToken, {ClassName()});
}

void TSQLStatementPart::CompleteParseAtPreviousToken() {
  // The newest token is already in the window but belongs to what follows. Stepping back one token
  // makes the end bound exclude it.
  GotoBeforeLast(this);
  SetParseComplete(true);
}

bool TSQLStatementPart::IsTokenValid(TSQLTokenObj* token) {
  return FParseStarted ? IsTokenValidAfterStart(token) : IsTokenValidAtStart(token);
}

void TSQLStatementPart::CheckTokenValid(TSQLTokenObj* token) {
  if (!IsTokenValid(token)) throw ESQLInvalidTokenEncountered(this, token);
}

void TSQLStatementPart::ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) {
  if (FIsInvalid) throw ESQLInvalidParseState(Format(kPartInvalid, {ClassName()}));
  if (FParseComplete) throw ESQLInvalidParseState(Format(kPartParseFinished, {ClassName()}));
  // Validity is tested before the parse starts, because IsTokenValid chooses its rule by
  // FParseStarted and a refused first token must not put the part on the stack.
  CheckTokenValid(token);
  // (The base positions on the token, or raises when it is not in the window.)
  if (!Locate(token)) TSQLTokenList::ExecuteTokenAdded(sender, token);
  if (!FParseStarted) DoParseStarted();
}

void TSQLStatementPart::SetParseComplete(bool value) {
  // False is ignored and a repeated true does nothing, so callers need not test first. A part that
  // never started is started here, which keeps push and pop paired.
  if (!value || FParseComplete) return;
  if (!FParseStarted) DoParseStarted();
  DoParseComplete();
}

void TSQLStatementPart::RestartParse() {
  if (!FParseStarted) return;
  ReleaseParseResults();
  TSQLTokenHolderList* current = FOwnerStatement->CurrentSQL();
  // The statement's cursor must leave the part's tokens before Clear empties the window. It goes
  // to the token before the part, where InitializeParse then reopens the window.
  current->Locate(FirstToken());
  current->Previous();
  Clear();
  InitializeParse();
  FParseStarted = false;
}

void TSQLStatementPart::SetAsString(std::string_view value) {
  const bool wasComplete = FParseComplete;
  TEnclosingWindows enclosing(this);
  ReplaceText(value);
  FinishEdit(wasComplete);
  enclosing.Extend();
}

void TSQLStatementPart::ReplaceText(std::string_view value) {
  CheckOwnerStatement();
  RestartParse();
  First();
  PdllNode anchor = Head()->dllnNext;  // the token before the old text (the restart's anchor)
  TSQLTokenList::SetAsString(value);
  // When no token started the parse (an empty text: one placeholder), the window still holds
  // the anchor, a token that is not the part's; it begins with the new text instead.
  if (!FParseStarted && anchor != Tail() && anchor->dllnNext != Tail()) {
    GotoNode(anchor->dllnNext);
    MoveStartPos(this, this, true);
  }
}

void TSQLStatementPart::FinishEdit(bool wasComplete) {
  if (wasComplete && !FParseComplete) {
    if (!IsEmpty()) Last();
    SetParseComplete(true);
  }
  SeparateFromNeighbours(FOwnerStatement, this);
}

// ---------------------------------------------------------------------------------------------
// Edited text and its neighbours

namespace {

bool IsLineComment(const TSQLTokenObj* token) {
  if (token->TokenType() != stComment) return false;
  const std::string& t = token->TokenString();
  return t.size() >= 2 && ((t[0] == '-' && t[1] == '-') || (t[0] == '/' && t[1] == '/'));
}

bool RendersNothing(const TSQLTokenObj* token) {
  const TSQLToken k = token->TokenType();
  return k == stPlaceHolder || k == stSubStatementEnd || k == stEnd;
}

bool HoldsLineBreak(const TSQLTokenObj* token) {
  return token->TokenType() == stDelimitier &&
         token->TokenString().find_first_of("\r\n") != std::string::npos;
}

// Whether `before` written right in front of `after` would change what either reads as.
bool RunsInto(const TSQLTokenObj* before, const TSQLTokenObj* after) {
  if (IsLineComment(before)) return !HoldsLineBreak(after);
  const TSQLToken a = before->TokenType();
  const TSQLToken b = after->TokenType();
  if (a == stDelimitier || b == stDelimitier) return false;
  if (a == stLParen || a == stPeriod || a == stComma) return false;
  if (b == stRParen || b == stPeriod || b == stComma) return false;
  if (b == stOther && after->TokenString() == ";") return false;
  return true;
}

TSQLTokenObj* TokenOf(PdllNode node) {
  return node ? static_cast<TSQLTokenObj*>(node->dllnData) : nullptr;
}

// The nearest token from `node` on (towards the head when `back`) that renders as text; nil at
// the end of the chain.
TSQLTokenObj* RenderedFrom(PdllNode node, bool back) {
  for (; node && node->dllnData; node = back ? node->dllnPrev : node->dllnNext) {
    TSQLTokenObj* token = TokenOf(node);
    if (!RendersNothing(token)) return token;
  }
  return nullptr;
}

// Puts a separator into the statement's chain right after `token`.
void InsertSeparatorAfter(TSQLTokenHolderList* sql, TSQLTokenObj* token) {
  TSQLTokenObj* keep = sql->Bof() || sql->Eof() ? nullptr : sql->CurrentToken();
  if (!sql->Locate(token)) return;
  sql->InsertAfterCurrent(SeparatorAfter(token).release(), false);
  if (keep) sql->Locate(keep);
}

}  // namespace

TEnclosingWindows::TEnclosingWindows(TSQLTokenList* window, PdllNode boundary) : window_(window) {
  if (!window || !window->Head() || !window->Tail()) return;
  const PdllNode head = window->Head();
  const PdllNode tail = boundary ? boundary : window->Tail();
  for (TdllNotifyRecord* r = tail->dllnNotifiers; r; r = r->dllNextNotifier) {
    auto* w = dynamic_cast<TSharedDoubleList*>(r->Requester());
    if (!w || w == window || w->Tail() != tail || !w->StrictEndPos() || w->Head() == head) {
      continue;
    }
    // Only windows that begin before this one: the ones inside it may go with the edit.
    bool encloses = false;
    for (PdllNode n = w->Head(); n && n != tail; n = n->dllnNext) {
      if (n == head) {
        encloses = true;
        break;
      }
    }
    if (encloses) windows_.push_back(w);
  }
}

void TEnclosingWindows::Extend(TSQLTokenList* positioned) {
  if (windows_.empty() || window_->IsEmpty()) return;
  if (!positioned) {
    positioned = window_;
    positioned->Last();
  }
  const PdllNode end = positioned->CurrentNode();
  if (!end || !end->dllnData) return;
  for (TSharedDoubleList* w : windows_) {
    if (w->Tail() == end->dllnNext) continue;  // it holds the new end already
    w->SetEndPos(positioned, true);
  }
}

std::unique_ptr<TSQLTokenObj> SeparatorAfter(const TSQLTokenObj* last) {
  if (last && IsLineComment(last)) {
    auto t = std::make_unique<TSQLTokenObj>();
    t->SetTokenInfo("\r\n", stDelimitier, false, 0, 0);
    return t;
  }
  return TSQLTokenObj::CreateDelimitier();
}

void SeparateFromNeighbours(TCustomSQLStatement* stm, TSQLTokenList* window) {
  if (!stm || !window || !window->Head() || window->IsEmpty()) return;
  TSQLTokenHolderList* sql = stm->CurrentSQL();
  if (!sql) return;
  TSQLTokenObj* first = nullptr;
  TSQLTokenObj* last = nullptr;
  for (PdllNode n = window->Head()->dllnNext; n != window->Tail(); n = n->dllnNext) {
    TSQLTokenObj* token = TokenOf(n);
    if (RendersNothing(token)) continue;
    if (!first) first = token;
    last = token;
  }
  if (!first) return;
  TSQLTokenObj* before = RenderedFrom(window->Head(), true);
  if (before && RunsInto(before, first)) InsertSeparatorAfter(sql, before);
  TSQLTokenObj* after = RenderedFrom(window->Tail(), false);
  if (after && RunsInto(last, after)) InsertSeparatorAfter(sql, last);
}

// ---------------------------------------------------------------------------------------------
// TSQLStatementPartList

void TSQLStatementPartList::AfterConstruction() {
  TListOfSQLTokenLists::AfterConstruction();
  ZN_SQLP_ASSERT(FOwnerStatement != nullptr, kPartWithoutOwnerStatement);
  FTokenList = Make<TSQLTokenList>(FOwnerStatement, FOwnerStatement->CurrentSQL());
  InitializeParse();
}

void TSQLStatementPartList::BeforeDestruction() {
  FTokenList.reset();  // the list's tokens stay in the chain
  FCurrentPart = nullptr;
  TListOfSQLTokenLists::BeforeDestruction();  // frees the parts
}

void TSQLStatementPartList::Clear() {
  // Dropped first because the base's Clear frees the parts this pointer may refer to.
  FCurrentPart = nullptr;
  TListOfSQLTokenLists::Clear();
  if (FTokenList) FTokenList->Clear();
}

void TSQLStatementPartList::RestartParse() {
  ResetParts();
  Clear();
  InitializeParse();
}

void TSQLStatementPartList::InitializeParse() {
  FParseComplete = false;
  FParseStarted = false;
}

bool TSQLStatementPartList::CanParseEnd() {
  return !FCurrentPart || FCurrentPart->CanParseEnd();
}

bool TSQLStatementPartList::IsIgnoredToken(TSQLTokenObj* token) {
  // These tokens never open a part, but once one is open they are passed to it like others.
  TSQLToken k = token->TokenType();
  return k == stDelimitier || k == stComment || k == stPlaceHolder;
}

Owned<TSQLStatementPart> TSQLStatementPartList::CreateNewPart(TSQLTokenObj* /*token*/) {
  return FStatementPartType->Create(FOwnerStatement);
}

TSQLStatementPart* TSQLStatementPartList::GetOrCreateCurrentPart(TSQLTokenObj* token) {
  if (!FCurrentPart) {
    Owned<TSQLStatementPart> part = CreateNewPart(token);
    Add(static_cast<TSQLTokenList*>(part.get()));
    FCurrentPart = part.release();  // owned by the list now
  }
  return FCurrentPart;
}

void TSQLStatementPartList::DoParseComplete() {
  if (FCurrentPart && !FCurrentPart->ParseComplete()) {
    // The open part must end on the same token as the list, so its cursor is brought to the
    // list's. The two bound nodes are skipped because they are not tokens of the list.
    PdllNode at = FTokenList->CurrentNode();
    if (at && at != FTokenList->Head() && at != FTokenList->Tail()) {
      FCurrentPart->Locate(static_cast<TSQLTokenObj*>(at->dllnData));
    }
    FCurrentPart->SetParseComplete(true);
  }
  FCurrentPart = nullptr;
  FParseComplete = true;
  MoveEndPos(FTokenList.get(), FTokenList.get(), true);
}

void TSQLStatementPartList::CompleteParseAtPreviousToken() {
  GotoBeforeLast(FTokenList.get());
  SetParseComplete(true);
}

void TSQLStatementPartList::SetParseComplete(bool value) {
  if (value) DoParseComplete();
}

std::string TSQLStatementPartList::AsString() { return FTokenList ? FTokenList->AsString() : ""; }

void TSQLStatementPartList::SetAsString(std::string_view value) {
  std::vector<std::unique_ptr<TSQLTokenObj>> tokens = ParseTextToTokens(value);
  if (tokens.empty()) {
    tokens.push_back(TSQLTokenObj::CreatePlaceHolder());
  } else if (tokens.back()->TokenType() != stDelimitier && !FParenEnclosedList) {
    // (An enclosed list ends at its ")": the separation from what follows comes below.)
    tokens.push_back(SeparatorAfter(tokens.back().get()));
  }
  const bool wasComplete = FParseComplete;
  TEnclosingWindows enclosing(FTokenList.get());
  RestartParse();
  for (auto& owned : tokens) {
    TSQLTokenObj* token = owned.release();
    FTokenList->AppendAndPosition(token);
    ExecuteTokenAdded(this, token);
  }
  // Completed again as the parse had completed it, so that its last item ends and later edits
  // elsewhere do not land in it.
  if (wasComplete && !FParseComplete) {
    FTokenList->Last();
    SetParseComplete(true);
  }
  SeparateFromNeighbours(FOwnerStatement, FTokenList.get());
  enclosing.Extend();
}

void TSQLStatementPartList::StartParse(TSQLTokenObj* token) {
  // For a list in parentheses, blanks and comments before the opening one only drag the start
  // along, and FParseStarted stays false so that the next token comes here again. Anything else
  // raises.
  if (FParenEnclosedList && token->TokenType() != stLParen) {
    if (!IsIgnoredToken(token)) throw ESQLInvalidParseState(kParenListMustStartWithParen);
    FTokenList->Locate(token);
    MoveStartPos(FTokenList.get(), FTokenList.get(), true);
    return;  // still not started
  }
  FParseStarted = true;
  FTokenList->Locate(token);
  MoveStartPos(FTokenList.get(), FTokenList.get(), true);
}

void TSQLStatementPartList::ExecuteTokenAdded(TSqlpObject* /*sender*/, TSQLTokenObj* token) {
  if (FParseComplete) throw ESQLInvalidParseState(Format(kPartParseFinished, {ClassName()}));
  bool handled = false;
  if (!FParseStarted) {
    StartParse(token);
    // The opening parenthesis of an enclosed list (and anything before it) goes to no part.
    handled = FParenEnclosedList;
  }
  // A right parenthesis closes the list only if the open part can end; otherwise it belongs to the
  // part, as in a nested expression. On closing, the part stops before the parenthesis while the
  // list's window keeps it.
  if (!handled && FParenEnclosedList && token->TokenType() == stRParen &&
      (!FCurrentPart || FCurrentPart->CanParseEnd())) {
    if (FCurrentPart) FCurrentPart->CompleteParseAtPreviousToken();
    FTokenList->Locate(token);
    SetParseComplete(true);
    return;
  }
  if (!handled) {
    // A separator with no open part creates none, so with a comma as separator "a,,b" gives two
    // parts, not three.
    if (!FCurrentPart && !IsIgnoredToken(token) && !IsPartSeparator(token)) {
      GetOrCreateCurrentPart(token);
    }
    if (FCurrentPart) {
      // A separator met while the part cannot end is handed to the part as ordinary content.
      if (IsPartSeparator(token) && FCurrentPart->CanParseEnd()) {
        FCurrentPart->CompleteParseAtPreviousToken();
      } else {
        FCurrentPart->ExecuteTokenAdded(this, token);
      }
      // A part may also complete itself on a token. Forgetting it lets the next significant token
      // open a new one, as a completed part raises on further tokens.
      if (FCurrentPart->ParseComplete()) FCurrentPart = nullptr;
    }
  }
  // Keeps the list's cursor on the newest token, where DoParseComplete would end the list and its
  // open part.
  FTokenList->Locate(token);
}

}  // namespace zn::sqlp
