/*
 * Feeds the tokens of an expression one at a time into a flat chain of typed parts.
 * TSQLMultipartExpression drives this: a token goes to the part in parse, and one that the part
 * refuses, or that comes when none is open, either becomes a part at once or runs through
 * TSQLExpressionScan. When the scan decides, the cursor goes back to its first token and the
 * tokens are fed again, now to the new part. Parts share one token chain through windows, so
 * cursor positions carry meaning: a window starts or ends at its owner's cursor, and callers place
 * the cursor before they move or complete a window. Nested parts complete before the part that
 * holds them.
 */
#include "sqlparser/sql_expressions.h"

#include "rtl/format.h"
#include "rtl/sys_utils.h"
#include "sqlparser/sql_field_refs.h"
#include "sqlparser/sql_parser_consts.h"
#include "sqlparser/sql_statement.h"

namespace zn::sqlp {

// ---------------------------------------------------------------------------------------------
// Helpers

void ExtendWindowTo(TSQLTokenList* part, TSQLTokenList* owner, TSQLTokenObj* token) {
  // (IsEmpty and LastToken, read off the bounds.)
  PdllNode tail = part->Tail();
  // Compares token identity, not text: a second equal token, such as the second "," in a list,
  // still moves the end. The test reads just the last node, so feeding a long expression does not
  // search the window for each token.
  if (part->Head()->dllnNext != tail && tail->dllnPrev->dllnData == token) return;
  MoveEndPos(part, owner, false);
}

std::vector<std::unique_ptr<TSQLTokenObj>> TokensOfArgument(std::string_view value) {
  std::vector<std::unique_ptr<TSQLTokenObj>> tokens = ParseTextToTokens(value);
  // An end token is trimmed along with the blanks, as it would otherwise count as a token in
  // SingleTokenArgument.
  TrimTokens(tokens, {stDelimitier, stEnd});
  return tokens;
}

std::unique_ptr<TSQLTokenObj> SingleTokenArgument(std::string_view value, const char* what) {
  std::vector<std::unique_ptr<TSQLTokenObj>> tokens = TokensOfArgument(value);
  // Only the ends were trimmed, so blanks inside count: "my func" gives name, blank, name and
  // fails with a count of 3. An empty value fails with 0.
  if (tokens.size() != 1) {
    throw Exception(Format(kWrongTokenCount, {what, 1, int(tokens.size())}));
  }
  return std::move(tokens.front());
}

void ReplaceBookmarkedToken(TSQLTokenListBookmark* bookmark, std::unique_ptr<TSQLTokenObj> token) {
  bookmark->SetTokenObj(token.release());  // the chain's holder frees the old token
}

void RefeedFromCursor(TSQLStatementPart* part) {
  // The cursor is read afresh in each round because feeding a token can start a nested re-feed
  // that already runs to the end of the part. The second Eof test then stops the loop instead of
  // stepping on from there.
  while (!part->Eof() && !part->Bof()) {
    part->ExecuteTokenAdded(part, part->CurrentToken());
    if (part->Eof()) break;
    part->Next();
  }
}

void FeedCallArguments(TSQLStatementPart* part, TSQLStatementPartList* list, bool& listStarted,
                       TSQLTokenObj* token) {
  // Until the "(" arrives, tokens are not passed to the list. The flag is the caller's field, so
  // it lives between calls and must be false again before a new parse.
  if (!listStarted) {
    if (IsBlankOrComment(token)) return;
    listStarted = true;
    if (token->TokenType() != stLParen) {
      part->SetIsInvalid(true);
      return;
    }
    // The list's window moves onto its first argument token when that token reaches it.
    MoveStartPos(list->TokenList(), part, true);
    return;
  }
  ExtendWindowTo(list->TokenList(), part, token);
  // A ")" that the list cannot end at yet closes something nested in an argument, so it falls
  // through and is fed to the list. At the call's own ")" the list completes first, with its
  // window ending before the parenthesis, and then the part completes with the parenthesis inside
  // its window.
  if (token->TokenType() == stRParen && list->CanParseEnd()) {
    list->CompleteParseAtPreviousToken();
    part->SetParseComplete(true);
    return;
  }
  list->ExecuteTokenAdded(part, token);
}

void FeedSubSelect(TSQLStatementPart* part, Owned<TCustomSQLStatement>& stm, TSQLTokenObj* token) {
  TCustomSQLStatement* owner = part->OwnerStatement();
  // A null `stm` doubles as the state "SELECT not read yet".
  if (!stm) {
    if (token->TokenSymbolIs("SELECT")) {
      // The statement's token list has to stand on SELECT before the sub-statement is made, and
      // SELECT is then fed to it as its first token.
      owner->CurrentSQL()->Locate(token);
      stm = TAdvancedSQLParser::GetStatementClassForToken("SELECT")->CreateOwned(owner);
      stm->DoTokenAdded(part, token);
      return;
    }
    // "(" not followed by SELECT (a list or expression where a table was expected).
    if (!IsBlankOrComment(token)) throw ESQLInvalidTokenEncountered(part, token);
    return;
  }
  if (token->TokenType() == stRParen && stm->CanParseEnd()) {
    // Two cursors are set here in turn. The token list goes to the token before ")" so that the
    // sub-statement finishes without the parenthesis, and then the part goes back onto ")" so that
    // its own window includes it.
    TSQLTokenHolderList* sql = stm->CurrentSQL();
    sql->Locate(token);
    sql->Previous();
    stm->FinishSubStatement();
    part->Locate(token);
    part->SetParseComplete(true);
    return;
  }
  stm->DoTokenAdded(part, token);
}

void CompleteArgumentsAtCursor(TSQLStatementPart* part, TSQLStatementPartList* list) {
  // A list that never started, as when the text ends right after the function name, is left alone.
  if (!list || list->ParseComplete() || !list->ParseStarted()) return;
  TSQLTokenList* window = list->TokenList();
  // Locate is called for its side effect too: it puts the window's cursor on the part's current
  // token, where the list then completes. If the token lies outside the window, the list completes
  // at its last token.
  if (!part->Bof() && !part->Eof() && !window->Locate(part->CurrentToken())) window->Last();
  list->SetParseComplete(true);
}

void LastTextToken(TSQLTokenList* list) {
  list->Last();
  while (!list->Bof()) {
    const TSQLTokenObj* token = list->CurrentToken();
    if (!IsBlankOrComment(token) && token->TokenType() != stPlaceHolder) return;
    list->Previous();
  }
  // Reached when the walk ran off the front, so the list holds nothing but blanks, comments and
  // placeholders.
  list->Last();
}

void CompleteListBefore(TSQLStatementPartList* list, TSQLTokenObj* token) {
  if (!list || list->ParseComplete()) return;
  TSQLTokenList* window = list->TokenList();
  // Locate leaves the cursor on `token` when it finds it, so one step back gives the new last
  // token. The window must be moved before SetParseComplete, which ends it at the cursor.
  if (window->Locate(token)) {
    window->Previous();
    list->SetParseComplete(true);
  } else {
    list->CompleteParseAtPreviousToken();
  }
}

void CompletePartBefore(TSQLStatementPart* part, TSQLTokenObj* token) {
  // A null or already completed part is accepted and left as it is, so callers need not test
  // optional clauses first.
  if (!part || part->ParseComplete()) return;
  if (part->Locate(token)) {
    part->Previous();
  } else if (!part->IsEmpty()) {
    part->Last();
  }
  part->SetParseComplete(true);
}

// ---------------------------------------------------------------------------------------------
// Single-token parts

void TSQLExpressionConstant::ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) {
  TSQLToken k = token->TokenType();
  ZN_SQLP_ASSERT(k == stString || k == stParameter || k == stNumber, "Constant expected");
  // The base class takes the token in before the part completes; the order matters because
  // completion ends the window at the cursor.
  TSQLExpressionPart::ExecuteTokenAdded(sender, token);
  SetParseComplete(true);
}

void TSQLExpressionOperator::ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) {
  TSQLToken k = token->TokenType();
  // "=" is accepted here, unlike at the start of a scan, because the statement may count it as an
  // operator.
  ZN_SQLP_ASSERT(k != stDelimitier && k != stComment && k != stPlaceHolder && k != stEnd,
                 "Operator expected");
  TSQLExpressionPart::ExecuteTokenAdded(sender, token);
  SetParseComplete(true);
}

void TSQLUnrecognizedExpression::ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) {
  TSQLExpressionPart::ExecuteTokenAdded(sender, token);
  SetParseComplete(true);
}

// ---------------------------------------------------------------------------------------------
// TSQLExpressionScan and TSQLExpressionPartBuilder

void TSQLExpressionScan::Final(TSQLExpressionPartType decided) {
  // After this the scan accepts no further token; a Read without a Reset in between fails the
  // assertion for ebsScanDone.
  type = decided;
  decision = ebdFinaldecision;
  state = ebsScanDone;
}

void TSQLExpressionScan::Read(TCustomSQLStatement* statement, TSQLTokenObj* token) {
  const TSQLToken k = token->TokenType();
  switch (state) {
    case ebsNoTokensParsed:
      // Operators are tested before the token kind, since an operator may be a word and would
      // otherwise be scanned as a name. An stEQ that reaches the switch below is one the statement
      // does not count as an operator.
      if (statement->IsTokenOperator(token)) {
        Final(eptOperator);
        return;
      }
      switch (k) {
        case stSymbol:
        case stQuotedSymbol:
          // A name alone suggests a field reference, which stands if the text ends here. What
          // follows can change it: "a.b" is settled as a field reference by the period, and "f("
          // as a function by the parenthesis.
          type = eptFieldRef;
          decision = ebdSuggestion;
          state = ebsSymbolParsed;
          return;
        case stString:
        case stParameter:
        case stNumber:
          Final(eptConstant);
          return;
        case stLParen:
          // "(" suggests a sub-expression until the next token that is neither blank nor comment:
          // "( SELECT" becomes a sub-select, "( a" stays a sub-expression.
          type = eptMultipart;
          decision = ebdSuggestion;
          state = ebsLParenScanned;
          return;
        case stDelimitier:
        case stComment:
        case stEQ:
        case stPlaceHolder:
        case stEnd:
          ZN_SQLP_ASSERT(false, "Token kind not expected at the start of an expression part");
          return;
        default:
          Final(eptUnrecognized);
          return;
      }
    case ebsSymbolParsed:
      if (token->TokenSymbolIs("SELECT")) {
        Final(eptSubSelect);
      } else if (k == stSymbol || k == stQuotedSymbol || k == stComment) {
        // still a name
      } else if (k == stDelimitier) {
        state = ebsAfterSymbolSequence;
      } else if (k == stPeriod) {
        Final(eptFieldRef);
      } else if (k == stLParen) {
        Final(eptFunction);
      } else {
        Final(type);
      }
      return;
    case ebsLParenScanned:
      if (token->TokenSymbolIs("SELECT")) {
        Final(eptSubSelect);
      } else if (!IsBlankOrComment(token)) {
        Final(type);
      }
      return;
    case ebsAfterSymbolSequence:
      if (IsBlankOrComment(token)) return;
      Final(k == stLParen ? eptFunction : type);
      return;
    case ebsScanDone:
      ZN_SQLP_ASSERT(false, kExpressionScanDone);
      return;
  }
  ZN_SQLP_ASSERT(false, kUnimplementedScanState);
}

void TSQLExpressionPartBuilder::InitializeParse() {
  TSQLExpressionBase::InitializeParse();
  FScan.Reset();
}

void TSQLExpressionPartBuilder::ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) {
  // Only leading blanks are dropped. Once a token has been read they must reach the scan, where a
  // blank after a name changes its state.
  if (FScan.state == ebsNoTokensParsed && IsBlankOrComment(token)) return;
  TSQLExpressionBase::ExecuteTokenAdded(sender, token);
  FScan.Read(FOwnerStatement, token);
}

TSQLExpressionPartType TSQLExpressionPartBuilder::DecisiveType(TSQLStatementPart* part,
                                                               TSQLTokenObj* token) {
  // Must agree with the first state of TSQLExpressionScan::Read, because the expression skips the
  // scan when a type is returned here. Kinds that Read refuses as a first token give eptUnknown,
  // so they still meet its assertion.
  if (part->OwnerStatement()->IsTokenOperator(token)) return eptOperator;
  switch (token->TokenType()) {
    case stString:
    case stParameter:
    case stNumber:
      return eptConstant;
    case stSymbol:
    case stQuotedSymbol:
    case stLParen:
    case stDelimitier:
    case stComment:
    case stEQ:
    case stPlaceHolder:
    case stEnd:
      return eptUnknown;
    default:
      return eptUnrecognized;
  }
}

Owned<TSQLExpressionPart> TSQLExpressionPartBuilder::NewPart(TSQLExpressionPartType type,
                                                             TCustomSQLStatement* statement) {
  switch (type) {
    case eptMultipart:
      return Make<TSQLSubExpression>(statement);
    case eptFieldRef:
      return Make<TSQLFieldReference>(statement);
    case eptConstant:
      return Make<TSQLExpressionConstant>(statement);
    case eptFunction:
      return Make<TSQLExpressionFunction>(statement);
    case eptOperator:
      return Make<TSQLExpressionOperator>(statement);
    case eptSubSelect:
      return Make<TSQLExpressionSubselect>(statement);
    default:
      // eptUnknown ends up here along with eptUnrecognized.
      return Make<TSQLUnrecognizedExpression>(statement);
  }
}

Owned<TSQLExpressionPart> TSQLExpressionPartBuilder::CreateExpressionPart() {
  // Completing comes first and may leave the cursor at the end. First() then brings it back to the
  // first token, which MoveStartPos takes as the start of the new part's window.
  SetParseComplete(true);
  Owned<TSQLExpressionPart> part = NewPart(FScan.type, FOwnerStatement);
  First();
  MoveStartPos(part.get(), this, true);
  return part;
}

// ---------------------------------------------------------------------------------------------
// TSQLMultipartExpression

void TSQLMultipartExpression::InitializeParse() {
  TSQLExpressionPart::InitializeParse();
  openCase_ = 0;
}

void TSQLMultipartExpression::ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) {
  TSQLExpressionPart::ExecuteTokenAdded(sender, token);
  // While a keyword clause is still at its keyword or the blanks after it, tokens enter the window
  // but make no parts.
  if (!FInPartParse) return;
  // Tokens fed again by CreatePartFromScanner were counted on their first pass, so a re-feed must
  // not count them twice. Words that go on to a sub-part are counted here too: "CASE WHEN a THEN 1
  // END" takes the count from 0 to 1 and back to 0. A quoted name spelled like END does not count.
  if (refeedDepth_ == 0 && token->TokenType() == stSymbol) {
    if (token->TokenSymbolIs("CASE")) {
      ++openCase_;
    } else if (openCase_ > 0 && token->TokenSymbolIs("END")) {
      --openCase_;
    }
  }
  bool handled = false;
  if (FExpressionPartInParse) {
    TSQLExpressionPart* sub = FExpressionPartInParse;
    // The sub-part's window grows over the token before the part is asked whether it accepts it.
    // On a refusal CompleteParseAtPreviousToken takes the end back again, and the token goes on
    // below as the possible start of the next part.
    ExtendWindowTo(sub, this, token);
    if (sub->IsTokenValid(token)) {
      sub->ExecuteTokenAdded(this, token);
      if (sub->ParseComplete()) FExpressionPartInParse = nullptr;
      handled = true;
    } else {
      ZN_SQLP_ASSERT(sub->ParseStarted(), "Refusing expression part has not started");
      sub->CompleteParseAtPreviousToken();
      FExpressionPartInParse = nullptr;
    }
  }
  if (handled) return;
  // No open part took this ")", and it cannot start one, so it is not scanned.
  if (token->TokenType() == stRParen) {
    FIsInvalid = true;
    return;
  }
  if (!FScanning) {
    // Blanks before an operand start no scan (a scan passes over them anyway), and a token
    // that decides on its own (an operator, a constant) becomes its part at once, as the
    // scan would decide on it.
    if (IsBlankOrComment(token)) return;
    TSQLExpressionPartType type = TSQLExpressionPartBuilder::DecisiveType(this, token);
    if (type != eptUnknown) {
      Owned<TSQLExpressionPart> part = TSQLExpressionPartBuilder::NewPart(type, FOwnerStatement);
      MoveStartPos(part.get(), this, true);
      // The types DecisiveType can return here are operator, constant and unrecognized, whose
      // classes complete on their one token. The part is therefore closed again before this call
      // returns.
      TSQLExpressionPart* raw = AppendSubPart(std::move(part));
      ExtendWindowTo(raw, this, token);
      raw->ExecuteTokenAdded(this, token);
      if (raw->ParseComplete()) FExpressionPartInParse = nullptr;
      return;
    }
    // The scan starts on this token (the cursor is on it).
    FScan.Reset();
    // The start is kept as a bookmark because the cursor moves on while the scan reads further
    // tokens.
    FScanStart = Make<TDoubleListBookmark>(static_cast<TSimpleDoubleList*>(FDataOwner),
                                           CurrentNode(), true);
    FScanning = true;
  } else if (FScan.state == ebsNoTokensParsed && IsBlankOrComment(token)) {
    return;  // (only after a first token the scan refused)
  }
  FScan.Read(FOwnerStatement, token);
  // The deciding token has already been read, so the re-feed includes it; it need not be handled
  // again here.
  if (FScan.decision == ebdFinaldecision) CreatePartFromScanner();
}

void TSQLMultipartExpression::CreatePartFromScanner() {
  // Cleared before anything else: the re-feed below runs through ExecuteTokenAdded, which must be
  // free to start a new scan. It also lets the loop in DoParseComplete end when one of the early
  // returns is taken.
  FScanning = false;
  Owned<TDoubleListBookmark> start = std::move(FScanStart);
  // The scan's first token: a node of the one chain, normally a few tokens before this
  // expression's end (no walk from the start of a long expression). A bookmark that lost its
  // node altogether (the chain was cleared) holds no token: nothing was scanned.
  PdllNode first = start ? start->Cursor() : nullptr;
  if (!first || !FDataOwner || first == FDataOwner->Head() || first == FDataOwner->Tail()) {
    return;
  }
  if (FScan.decision == ebdInsufficientInfo) return;
  // Walks forward to this expression's tail to make sure the scan's first token still lies inside
  // its window before the cursor is put there.
  PdllNode n = first;
  while (n && n != FTail) n = n->dllnNext;
  if (!n) return;  // not in this expression
  start.reset();
  // The cursor placed here serves twice: MoveStartPos starts the new part's window at it, and
  // RefeedFromCursor feeds from it on.
  GotoNode(first);
  Owned<TSQLExpressionPart> part =
      TSQLExpressionPartBuilder::NewPart(FScan.type, FOwnerStatement);
  MoveStartPos(part.get(), this, true);
  AppendSubPart(std::move(part));
  // A counter and not a flag, since a re-feed can start and finish another scan and so re-enter
  // this method. The catch keeps the count balanced when a token raises.
  ++refeedDepth_;
  try {
    RefeedFromCursor(this);
  } catch (...) {
    --refeedDepth_;
    throw;
  }
  --refeedDepth_;
}

TSQLExpressionPart* TSQLMultipartExpression::AppendSubPart(Owned<TSQLExpressionPart> part) {
  // The chain holds plain pointers, so from here FreeSubParts is what releases the part.
  TSQLExpressionPart* raw = part.release();  // owned through the chain from here
  raw->FPreviousExpressionPart = FLastSubPart;
  if (FLastSubPart) {
    FLastSubPart->FNextExpressionPart = raw;
  } else {
    FFirstSubPart = raw;
  }
  FLastSubPart = raw;
  FExpressionPartInParse = raw;
  return raw;
}

bool TSQLMultipartExpression::CanParseEnd() {
  // The first state that applies answers: an open CASE, the part in parse, the running scan, then
  // the last part. After an operator an operand is still due, so in "(a + )" the ")" is no valid
  // end where "+" counts as an operator, and it marks the body invalid. An empty expression may
  // end.
  if (openCase_ > 0) return false;
  if (FExpressionPartInParse) return FExpressionPartInParse->CanParseEnd();
  if (FScanning) return FScan.CanParseEnd();
  if (FLastSubPart) return FLastSubPart->ExpressionType() != eptOperator;
  return true;
}

void TSQLMultipartExpression::DoParseComplete() {
  // Fixes the window's end at the cursor first, so the re-feeds in the loop below stop there and
  // do not take in later tokens.
  MoveEndPos(this, this, true);
  // Each round makes a part of at least the scan's first token; the tokens it refuses are
  // scanned again.
  while (FScanning) CreatePartFromScanner();
  if (FExpressionPartInParse) {
    TSQLExpressionPart* sub = FExpressionPartInParse;
    FExpressionPartInParse = nullptr;
    if (!sub->ParseComplete()) {
      // A re-feed can leave the cursor past the end, so it is put back on the last token before
      // the sub-part looks that token up in its own window.
      Last();
      if (!sub->IsEmpty() && !sub->Locate(CurrentToken())) sub->Last();
      sub->SetParseComplete(true);
    }
  }
  TSQLExpressionPart::DoParseComplete();
}

void TSQLMultipartExpression::FreeSubParts() {
  FScanning = false;
  FScanStart.reset();
  // Innermost parts (the last ones) are released first, so the part stack unwinds in order.
  // When the whole expression goes, first to last instead: the order the parts were made in and
  // lie in memory, so that the release walks memory forward (the part stack ends up the same).
  const bool forward = Destroying();
  const bool ahead = tReleaseAhead;
  TSQLExpressionPart* p = forward ? FFirstSubPart : FLastSubPart;
  // The fields are cleared before the first part is freed, so they never point into a chain that
  // is partly released.
  FFirstSubPart = nullptr;
  FLastSubPart = nullptr;
  FExpressionPartInParse = nullptr;
  while (p) {
    // Read before Free, as the links go with the part.
    TSQLExpressionPart* following = forward ? p->FNextExpressionPart : p->FPreviousExpressionPart;
    // Asked for while this part is released.
    if (ahead) PrefetchObjectLines(following);
    p->Free();
    p = following;
  }
}

void TSQLMultipartExpression::ReleaseParseResults() {
  // The sub-parts' windows lie within this expression's own, so they go first.
  FreeSubParts();
  TSQLExpressionPart::ReleaseParseResults();
}

// ---------------------------------------------------------------------------------------------
// TSQLExpression and the keyword clauses

void TSQLExpression::InitializeParse() {
  TSQLMultipartExpression::InitializeParse();
  // Set after the base class has run, so every token from the first one on is interpreted.
  FInPartParse = true;
}

const char* TSQLWhereExpression::StartMessage() const {
  return kWhereMustStartWithWhere;
}
const char* TJoinOnPredicate::StartMessage() const {
  return kJoinOnMustStartWithOn;
}
const char* THavingClause::StartMessage() const {
  return kHavingMustStartWithHaving;
}

void TSQLKeywordExpression::InitializeParse() {
  TSQLMultipartExpression::InitializeParse();
  FInPartParse = false;
}

void TSQLKeywordExpression::ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) {
  if (!FParseStarted) {
    if (IsBlankOrComment(token)) return;
    if (!token->TokenSymbolIs(Keyword())) throw ESQLParserException(StartMessage());
    // The keyword joins the window but becomes no sub-part. In "WHERE a", the flag stays false
    // through WHERE and the blank and turns true at "a".
    FInPartParse = false;
  } else if (!FInPartParse && !IsBlankOrComment(token)) {
    FInPartParse = true;
  }
  TSQLMultipartExpression::ExecuteTokenAdded(sender, token);
}

std::string TSQLKeywordExpression::AsString() const {
  std::string out;
  if (!FHead || IsEmpty()) return out;
  PdllNode n = FHead->dllnNext;
  // The first token is taken to be the keyword, which ExecuteTokenAdded enforces when it parses.
  // Only blanks are skipped after it; a comment there is part of the returned text.
  if (n != FTail) n = n->dllnNext;  // the keyword
  while (n != FTail && static_cast<TSQLTokenObj*>(n->dllnData)->TokenType() == stDelimitier) {
    n = n->dllnNext;
  }
  for (; n != FTail; n = n->dllnNext) {
    out += static_cast<TSQLTokenObj*>(n->dllnData)->TokenAsString();
  }
  return out;
}

void TSQLKeywordExpression::SetAsString(std::string_view value) {
  std::string text(value);
  // Blank text gets no keyword, so setting it empties the clause instead of leaving a bare WHERE.
  if (!Trim(text).empty()) {
    // The trailing space is part of the comparison, so a name that merely begins with the keyword
    // is not mistaken for it: "WHEREABOUTS = 1" becomes "WHERE WHEREABOUTS = 1".
    const std::string keyword = std::string(Keyword()) + " ";
    if (!SameText(std::string_view(text).substr(0, keyword.size()), keyword)) {
      text = keyword + text;
    }
  }
  // The completion state and the enclosing windows are recorded before the text is replaced, for
  // FinishEdit and Extend to use afterwards.
  const bool wasComplete = FParseComplete;
  TEnclosingWindows enclosing(this);
  ReplaceText(text);
  // The clause is left ending in a blank so that the text after it does not run into its last
  // token. The blank is added to the chain first and then fed like a parsed token.
  if (IsEmpty() || LastToken()->TokenType() != stDelimitier) {
    TSQLTokenObj* blank = SeparatorAfter(IsEmpty() ? nullptr : LastToken()).release();
    AppendAndPosition(blank);
    ExecuteTokenAdded(this, blank);
  }
  FinishEdit(wasComplete);
  enclosing.Extend();
}

// ---------------------------------------------------------------------------------------------
// TSQLSubExpression

void TSQLSubExpression::InitializeParse() {
  TSQLExpressionPart::InitializeParse();
  // A new body for each parse, as ReleaseParseResults drops the old one.
  FExpressionBody = Make<TSQLExpression>(FOwnerStatement);
}

void TSQLSubExpression::ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) {
  if (!FParseStarted) {
    if (token->TokenType() != stLParen) throw Exception(kSubexpressionMustStartWithParen);
    TSQLExpressionPart::ExecuteTokenAdded(sender, token);
    // The body's window moves onto its first token when that token reaches it.
    MoveStartPos(FExpressionBody.get(), this, true);
    return;
  }
  TSQLExpressionPart::ExecuteTokenAdded(sender, token);
  ExtendWindowTo(FExpressionBody.get(), this, token);
  // In "((a))" the first ")" finds the body holding an open sub-expression, which cannot end, so
  // the token is passed inward and closes the inner pair. At the second ")" the body can end and
  // this part completes.
  if (token->TokenType() == stRParen && FExpressionBody->CanParseEnd()) {
    // In "()" the body has been fed no token, so there is nothing to complete.
    if (FExpressionBody->ParseStarted()) {
      FExpressionBody->CompleteParseAtPreviousToken();
    }
    SetParseComplete(true);
    return;
  }
  FExpressionBody->ExecuteTokenAdded(this, token);
}

void TSQLSubExpression::DoParseComplete() {
  TSQLExpression* body = FExpressionBody.get();
  if (body && body->ParseStarted() && !body->ParseComplete()) {
    // Aligns the body's cursor with this part's, or uses the body's last token when the current
    // one lies outside it, so the body ends no later than the part.
    if (!Bof() && !Eof() && !body->Locate(CurrentToken())) body->Last();
    body->SetParseComplete(true);
  }
  TSQLExpressionPart::DoParseComplete();
}

void TSQLSubExpression::ReleaseParseResults() {
  FExpressionBody.reset();
  TSQLExpressionPart::ReleaseParseResults();
}

// ---------------------------------------------------------------------------------------------
// TSQLExpressionFunction

void TSQLExpressionFunction::InitializeParse() {
  TSQLExpressionPart::InitializeParse();
  FParameterParseStarted = false;
  FFunctionNameToken.reset();
  FFunctionParameters = Make<TSQLFunctionParamsList>(FOwnerStatement);
}

void TSQLExpressionFunction::ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) {
  if (!FParseStarted) {
    ZN_SQLP_ASSERT(token->TokenType() == stSymbol || token->TokenType() == stQuotedSymbol,
                   "Function name expected");
    TSQLExpressionPart::ExecuteTokenAdded(sender, token);
    // Taken after the base class has positioned on the token, so the bookmark marks the name.
    FFunctionNameToken = GetTokenBookmark();
    // Decided at the name, before any argument arrives, so that the "*" in COUNT(*) is read as a
    // field reference when the list creates its part.
    FFunctionParameters->SetAllowAsterixParam(token->TokenSymbolIs("COUNT"));
    return;
  }
  TSQLExpressionPart::ExecuteTokenAdded(sender, token);
  FeedCallArguments(this, FFunctionParameters.get(), FParameterParseStarted, token);
}

void TSQLExpressionFunction::DoParseComplete() {
  CompleteArgumentsAtCursor(this, FFunctionParameters.get());
  TSQLExpressionPart::DoParseComplete();
}

void TSQLExpressionFunction::ReleaseParseResults() {
  PrefetchForFree(FFunctionNameToken, FFunctionParameters);
  FFunctionNameToken.reset();
  FFunctionParameters.reset();
  TSQLExpressionPart::ReleaseParseResults();
}

std::string TSQLExpressionFunction::FunctionName() const {
  return FFunctionNameToken ? TSQLTokenList::TokenTextOf(FFunctionNameToken->TokenObj()) : "";
}

void TSQLExpressionFunction::SetFunctionName(std::string_view value) {
  if (FunctionName() == value) return;
  CheckOwnerStatement();
  // The new token is made before the chain is touched, so a value with the wrong token count
  // leaves the old name in place.
  std::unique_ptr<TSQLTokenObj> token = SingleTokenArgument(value, kArgFunctionName);
  if (!FFunctionNameToken) throw ELinkListError(kNoCurrentItem);
  ReplaceBookmarkedToken(FFunctionNameToken.get(), std::move(token));
}

Owned<TSQLStatementPart> TSQLFunctionParamsList::CreateNewPart(TSQLTokenObj* token) {
  if (FAllowAsterixParam && token->TokenString() == "*") {
    // The Owned is released and wrapped again to change its type to the base part. Any other
    // argument gets the list's usual TSQLExpression.
    return Owned<TSQLStatementPart>(Make<TSQLFieldReference>(FOwnerStatement).release());
  }
  return TSQLExpressionList::CreateNewPart(token);
}

// ---------------------------------------------------------------------------------------------
// TSQLExpressionSubselect

void TSQLExpressionSubselect::InitializeParse() {
  TSQLExpressionPart::InitializeParse();
  FFirstToken = true;
}

void TSQLExpressionSubselect::ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) {
  TSQLExpressionPart::ExecuteTokenAdded(sender, token);
  // The "(" is consumed here and never reaches FeedSubSelect, which expects to start after it.
  if (FFirstToken) {
    // The scanner decides on a sub-select at "(" followed by SELECT; text it misreads (a quoted
    // name run into the keyword) refuses the statement instead of failing a check.
    if (token->TokenType() != stLParen) throw ESQLInvalidTokenEncountered(this, token);
    FFirstToken = false;
    return;
  }
  FeedSubSelect(this, FSelectStm, token);
}

void TSQLExpressionSubselect::ReleaseParseResults() {
  // The nested statement is released before this part's own results.
  FSelectStm.reset();
  TSQLExpressionPart::ReleaseParseResults();
}

}  // namespace zn::sqlp
