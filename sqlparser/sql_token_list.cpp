/*
 * Turns SQL text into token objects, keeps them in linked chains and renders them back to text.
 * ParseTextToTokens copies each parsed token into an owned object; a list then takes the raw
 * pointer, and a holder list with OwnsAll set deletes the token when its node is released. Windows
 * share the nodes of the chain they mirror, so appending through one also moves the statement's
 * CurrentSQL cursor. A list of token lists treats whole lists as items, and its searches move both
 * its own cursor and those of the items.
 */
#include "sqlparser/sql_token_list.h"

#include "rtl/format.h"
#include "rtl/sys_utils.h"
#include "sqlparser/sql_parser_consts.h"
#include "sqlparser/sql_statement.h"
#include "sqlparser/sql_statement_part.h"

namespace zn::sqlp {

// ---------------------------------------------------------------------------------------------
// TSQLTokenObj

std::unique_ptr<TSQLTokenObj> TSQLTokenObj::CreateDelimitier() {
  auto t = std::make_unique<TSQLTokenObj>();
  t->SetTokenInfo(" ", stDelimitier, false, 0, 0);
  return t;
}

std::unique_ptr<TSQLTokenObj> TSQLTokenObj::CreatePlaceHolder() {
  auto t = std::make_unique<TSQLTokenObj>();
  t->SetTokenInfo("", stPlaceHolder, false, 0, 0);
  return t;
}

std::unique_ptr<TSQLTokenObj> TSQLTokenObj::CreateSubStatementEnd() {
  auto t = std::make_unique<TSQLTokenObj>();
  t->SetTokenInfo("", stSubStatementEnd, false, 0, 0);
  return t;
}

// The text is copied, since the parser overwrites its own token string on the next NextToken.
void TSQLTokenObj::AssignTokenInfo(const TBasicSQLParser& parser) {
  FTokenString.assign(parser.TokenString());
  FTokenType = parser.TokenType();
  FTokenQuoted = parser.TokenQuoted();
  FStartQuote = parser.StartQuote();
  FEndQuote = parser.EndQuote();
}

void TSQLTokenObj::SetTokenInfo(std::string tokenString, TSQLToken tokenType, bool quoted,
                                char32_t startQuote, char32_t endQuote) {
  FTokenString = std::move(tokenString);
  FTokenType = tokenType;
  FTokenQuoted = quoted;
  FStartQuote = startQuote;
  FEndQuote = endQuote;
}

bool TSQLTokenObj::TokenSymbolIs(std::string_view s) const {
  return FTokenType == stSymbol && SameText(FTokenString, s);
}

std::string TSQLTokenObj::TokenAsString() const {
  std::string out;
  AppendTokenText(out);
  return out;
}

void TSQLTokenObj::AppendTokenText(std::string& out) const {
  // The scanner leaves the colon and the quotes out of the text, so both are put back here, colon
  // first: a parameter with text a b and double quotes comes out as :"a b".
  if (FTokenType == stParameter) out += ':';
  if (FTokenQuoted) {
    AppendUtf8(out, FStartQuote);
    out += FTokenString;
    AppendUtf8(out, FEndQuote);
  } else {
    out += FTokenString;
  }
}

// ---------------------------------------------------------------------------------------------
// TSQLTokenList

void TSQLTokenList::AfterConstruction() {
  // The list to mirror, which the constructor gave as a token list.
  auto* mirroredTokens = static_cast<TSQLTokenList*>(MirroredList());
  if (mirroredTokens && FOwnerStatement) {
    const TDoubleList* target = mirroredTokens->DataOwner();
    // Data owners are compared, not list pointers, so a window made on another window passes as
    // long as both lead to the same chain.
    auto sameOwner = [&](const TSQLTokenList* l) { return l && l->DataOwner() == target; };
    bool ok = sameOwner(FOwnerStatement->CurrentSQL());
    if (!ok && FOwnerStatement->OwnerStm()) {
      ok = sameOwner(FOwnerStatement->OwnerStm()->CurrentSQL()) ||
           sameOwner(FOwnerStatement->OwnerStm()->BuiltOriginalSQL());
    }
    if (!ok) throw Exception(kListNotOwnerStatementList);
  }
  TSharedDoubleList::AfterConstruction();
  if (mirroredTokens) SetStartPos(mirroredTokens, true);
}

std::string TSQLTokenList::AsString() const {
  std::string out;
  if (!FHead) return out;
  // Head and tail are sentinels, so the walk starts after one and stops before the other.
  // Following the nodes directly leaves the cursor alone.
  for (PdllNode n = FHead->dllnNext; n && n != FTail; n = n->dllnNext) {
    if (n->dllnData) static_cast<TSQLTokenObj*>(n->dllnData)->AppendTokenText(out);
  }
  return out;
}

PdllNode TSQLTokenList::AppendAndPosition(TSQLTokenObj* token) {
  PdllNode node = AddNode(token);
  if (FOwnerStatement) {
    TSQLTokenHolderList* current = FOwnerStatement->CurrentSQL();
    if (current && current == DataOwner()) {
      current->GotoNode(node);  // the chain's own list holds every node
    } else if (current) {
      // CurrentSQL is not the list that owns this node, so it looks the token up itself instead of
      // being handed the node.
      current->Locate(token);
    }
  }
  return node;
}

void TSQLTokenList::SetAsString(std::string_view value) {
  // All parsing is done before the first append, so text the scanner refuses throws without adding
  // anything.
  std::vector<std::unique_ptr<TSQLTokenObj>> tokens = ParseTextToTokens(value);
  if (tokens.empty()) tokens.push_back(TSQLTokenObj::CreatePlaceHolder());
  for (auto& owned : tokens) {
    TSQLTokenObj* token = owned.release();  // the chain's holder owns it from here
    AppendAndPosition(token);
    if (token->TokenType() != stPlaceHolder) ExecuteTokenAdded(this, token);
  }
}

void TSQLTokenList::ExecuteTokenAdded(TSqlpObject* /*sender*/, TSQLTokenObj* token) {
  // Locate is both the membership test and the positioning: on success the cursor stays on the
  // token.
  if (!Locate(token)) throw ESQLParserException(Format(kTokenNotInStatementPart, {ClassName()}));
}

Owned<TDoubleListBookmark> TSQLTokenList::GetBookmark() {
  return Owned<TDoubleListBookmark>(GetTokenBookmark().release());
}

Owned<TSQLTokenListBookmark> TSQLTokenList::GetTokenBookmark() {
  return Make<TSQLTokenListBookmark>(static_cast<TSimpleDoubleList*>(this), CurrentNode(), true);
}

std::string TSQLTokenList::TokenTextOf(const TSQLTokenObj* token) {
  return token ? token->TokenAsString() : std::string();
}

// ---------------------------------------------------------------------------------------------
// TSQLTokenHolderList

void TSQLTokenHolderList::AddToken(TSQLTokenObj* token) {
  PdllNode n = AddNode(token);
  GotoNode(n);  // Last: the node just added before the tail
}

TSQLTokenObj* TSQLTokenHolderList::NewToken() {
  auto* token = new TSQLTokenObj();
  // Once appended, the token belongs to the chain; under a holder with OwnsAll set the caller must
  // not delete the returned pointer.
  AddToken(token);
  return token;
}

void TSQLTokenHolderList::DataNotify(void* item, int event) {
  // After the delete, item is only an address; nothing called from here on may read the token
  // through it.
  if (event == deReleased && FOwnsAll) delete static_cast<TSQLTokenObj*>(item);
  TSQLTokenList::DataNotify(item, event);
}

// ---------------------------------------------------------------------------------------------
// TListOfSQLTokenLists

std::string TListOfSQLTokenLists::AsString() {
  std::string out;
  First();
  while (!Eof()) {
    out += CurrentList()->AsString();
    Next();
  }
  return out;
}

Owned<TDoubleListBookmark> TListOfSQLTokenLists::GetBookmark() {
  return Owned<TDoubleListBookmark>(GetListBookmark().release());
}

Owned<TListOfSQLTokenListsBookmark> TListOfSQLTokenLists::GetListBookmark() {
  return Make<TListOfSQLTokenListsBookmark>(static_cast<TSimpleDoubleList*>(this), CurrentNode(),
                                            true);
}

void TListOfSQLTokenLists::Remove(TSQLTokenList* list) {
  void* item = static_cast<void*>(list);
  if (!FHead) {
    TDoubleList::Remove(item);
    return;
  }
  // In an empty list last is the head and first is the tail, so both quick tests fail and the
  // general removal at the bottom decides.
  PdllNode last = FTail->dllnPrev;
  if (last != FHead && last->dllnData == item) {
    DeleteNode(last);
    return;
  }
  PdllNode first = FHead->dllnNext;
  if (first != FTail && first->dllnData == item) {
    DeleteNode(first);
    return;
  }
  TDoubleList::Remove(item);
}

std::string TListOfSQLTokenLists::CleanAndTrim(std::string_view value) {
  std::string trimmed = Trim(value);
  std::string out;
  out.reserve(trimmed.size());
  for (char c : trimmed) {
    // Line breaks and tabs are dropped, not turned into blanks: "a\r\nb" becomes "ab".
    if (c != '\r' && c != '\n' && c != '\t') out += c;
  }
  return out;
}

TSQLTokenList* TListOfSQLTokenLists::getToken(const TSQLTokenObj* token, bool sameToken,
                                              const TFieldNameOf& fieldNameOf) {
  int index = IndexOf(token, sameToken, fieldNameOf);
  // Relies on IndexOf returning with the outer cursor still on the matching item.
  return index < 0 ? nullptr : CurrentList();
}

int TListOfSQLTokenLists::IndexOf(const TSQLTokenObj* token, bool sameToken,
                                  const TFieldNameOf& fieldNameOf) {
  if (!token) return -1;
  const std::string wanted = UpperCase(CleanAndTrim(token->TokenAsString()));
  int index = 0;
  First();
  while (!Eof()) {
    TSQLTokenList* item = CurrentList();
    item->First();
    while (!item->Eof()) {
      if (!sameToken || item->CurrentToken() == token) {
        // The comparison sits inside the token loop, so an item without tokens is never compared.
        // fieldNameOf runs in the middle of the walk over item and should leave that item's cursor
        // where it is.
        if (UpperCase(CleanAndTrim(fieldNameOf(item))) == wanted) return index;
      }
      item->Next();
    }
    Next();
    ++index;
  }
  return -1;
}

void TListOfSQLTokenLists::DataNotify(void* item, int event) {
  // The list is freed before the base is notified, so the base gets a pointer it may not follow.
  if (event == deReleased && FOwnsLists) static_cast<TSQLTokenList*>(item)->Free();
  TSharedDoubleList::DataNotify(item, event);
}

// ---------------------------------------------------------------------------------------------
// Free routines

std::vector<std::unique_ptr<TSQLTokenObj>> ParseTextToTokens(std::string_view text) {
  std::vector<std::unique_ptr<TSQLTokenObj>> out;
  TBasicSQLParser parser;
  parser.SetText(text);
  // SetText returns early when the value equals the text already held, as empty text on a new
  // parser does. Reset makes sure a first token is read in that case too, here stEnd.
  parser.Reset();
  while (parser.TokenType() != stEnd) {
    auto token = std::make_unique<TSQLTokenObj>();
    // The copy is taken before NextToken replaces the token. The loop must stop at stEnd, because
    // NextToken aborts when called after it.
    token->AssignTokenInfo(parser);
    out.push_back(std::move(token));
    parser.NextToken();
  }
  return out;
}

void ParseTextToTokenList(std::string_view text, TSQLTokenHolderList* list) {
  // Clearing comes before parsing, so the list is left empty when the text cannot be parsed.
  list->Clear();
  for (auto& token : ParseTextToTokens(text)) {
    TSQLTokenObj* raw = token.release();
    try {
      list->AddToken(raw);
    } catch (...) {
      // Between release and a successful AddToken nobody owns the token, so a throw has to free it
      // here.
      delete raw;
      throw;
    }
  }
}

void TrimTokenList(TSQLTokenList* list, bool freeTokens, const TSQLTokenSet& kinds) {
  auto trimEnd = [&](bool fromStart) {
    while (!list->IsEmpty()) {
      // The end node is fetched anew on each pass, since the previous one has just been deleted.
      PdllNode n = fromStart ? list->Head()->dllnNext : list->Tail()->dllnPrev;
      auto* token = static_cast<TSQLTokenObj*>(n->dllnData);
      // A node without a token counts as trimmable and is deleted too.
      if (token && !kinds.Contains(token->TokenType())) break;
      list->DeleteNode(n);
      // Under a holder with OwnsAll set, DeleteNode has already freed the token, so freeTokens
      // must be false there.
      if (freeTokens) delete token;
    }
  };
  trimEnd(true);
  trimEnd(false);
}

void TrimTokens(std::vector<std::unique_ptr<TSQLTokenObj>>& tokens, const TSQLTokenSet& kinds) {
  size_t first = 0;
  while (first < tokens.size() && kinds.Contains(tokens[first]->TokenType())) ++first;
  // The leading run is counted first and erased in one go, which shifts the remaining tokens once.
  // With stDelimitier as the kind, blank a blank b blank becomes a blank b; inner blanks stay.
  tokens.erase(tokens.begin(), tokens.begin() + long(first));
  while (!tokens.empty() && kinds.Contains(tokens.back()->TokenType())) tokens.pop_back();
}

}  // namespace zn::sqlp
