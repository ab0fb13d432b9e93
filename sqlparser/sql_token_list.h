// The token store of a parsed statement.
//
// A statement keeps every token of its text as a TSQLTokenObj in one chain of nodes, held by a
// TSQLTokenHolderList that owns the tokens (OwnsAll). Every statement part and part list is a
// window (TSQLTokenList made with a list to mirror) on that chain: deleting a token through any
// window frees it exactly once, through the owning holder; inserting through a window puts the
// token into the chain at the window's place.
//
// Tokens are unique in a chain (one token object, one node). Locate(TSQLTokenObj*) relies on it
// to look at the cursor's node, its next node and the last node before walking the window, so
// positioning on the token being parsed costs constant time.
//
// Typed accessors: the untyped item operations of TDoubleList stay available; the token forms
// are CurrentToken / SetCurrentToken / FirstToken / LastToken (and CurrentList / LastList on a
// list of token lists).
#pragma once

#include <bitset>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sqlparser/link_list.h"
#include "sqlparser/sql_tokenizer.h"

namespace zn::sqlp {

class TCustomSQLStatement;

// A set of token kinds.
class TSQLTokenSet {
 public:
  TSQLTokenSet(std::initializer_list<TSQLToken> kinds) {
    for (TSQLToken k : kinds) bits_.set(size_t(k));
  }
  bool Contains(TSQLToken k) const { return bits_.test(size_t(k)); }

 private:
  std::bitset<32> bits_;
};

class TSQLTokenObj : public TPooledInLane<kPoolLaneToken> {
 public:
  TSQLTokenObj() = default;  // stSymbol, no text, not quoted
  // A stDelimitier holding one blank.
  static std::unique_ptr<TSQLTokenObj> CreateDelimitier();
  // An empty stPlaceHolder (stands for an empty part; renders as nothing).
  static std::unique_ptr<TSQLTokenObj> CreatePlaceHolder();
  // An empty stSubStatementEnd (ends a sub-statement; renders as nothing).
  static std::unique_ptr<TSQLTokenObj> CreateSubStatementEnd();

  // Copies the parser's last token (kind, text, quotes, quoted flag).
  void AssignTokenInfo(const TBasicSQLParser& parser);
  // Rewrites the token in place.
  void SetTokenInfo(std::string tokenString, TSQLToken tokenType, bool quoted, char32_t startQuote,
                    char32_t endQuote);
  // True only for an unquoted stSymbol whose text equals `s` ignoring ASCII case.
  bool TokenSymbolIs(std::string_view s) const;
  // The text as written: quotes put back for a quoted token, ':' before a parameter.
  std::string TokenAsString() const;
  // The same, appended to `out`.
  void AppendTokenText(std::string& out) const;

  char32_t EndQuote() const { return FEndQuote; }
  char32_t StartQuote() const { return FStartQuote; }
  bool TokenQuoted() const { return FTokenQuoted; }
  const std::string& TokenString() const { return FTokenString; }  // without quotes or ':'
  TSQLToken TokenType() const { return FTokenType; }

 private:
  // The string first and the small fields packed after it: 48 bytes, one pool size class less
  // than with the string between them.
  std::string FTokenString;
  char32_t FEndQuote = 0;
  char32_t FStartQuote = 0;
  TSQLToken FTokenType = stSymbol;
  bool FTokenQuoted = false;
};
static_assert(sizeof(TSQLTokenObj) <= PoolBlockBytes(kPoolLaneToken), "a token outgrew its lane");

// A bookmark whose item is a token.
class TSQLTokenListBookmark : public TDoubleListBookmark {
 public:
  using TDoubleListBookmark::TDoubleListBookmark;
  ZN_SQLP_CLASS_NAME(TSQLTokenListBookmark)
  TSQLTokenObj* TokenObj() const { return static_cast<TSQLTokenObj*>(Item()); }
  void SetTokenObj(TSQLTokenObj* token) { SetItem(token); }
};

class TSQLTokenList : public TSharedDoubleList {
 public:
  // mirroredList nil: a list that owns its nodes (statement may be nil). Otherwise a window on
  // mirroredList starting (strictly) at its current token and reaching to its end. The mirrored
  // list must lie on the statement's chain: the same data owner as the statement's CurrentSQL or,
  // for a sub-statement, as its owner's CurrentSQL or original copy; else zn::Exception "List to
  // be mirrored is not the OwnerStatement list". (Without statement nothing is checked.)
  TSQLTokenList(TMakeKey key, TCustomSQLStatement* ownerStatement,
                TSQLTokenList* mirroredList = nullptr)
      : TSharedDoubleList(key, mirroredList), FOwnerStatement(ownerStatement) {}
  ZN_SQLP_CLASS_NAME(TSQLTokenList)

  // The text of every token of the window, first to last (the cursor does not move).
  virtual std::string AsString() const;
  // Appends the tokens of `value` (one placeholder when it has none) at the end of the window;
  // for each, the statement's CurrentSQL cursor goes onto it and, unless it is a placeholder,
  // ExecuteTokenAdded(this, token) runs. Statement parts restart themselves first.
  virtual void SetAsString(std::string_view value);
  // Positions the cursor on `token`; a token outside the window raises ESQLParserException
  // "Token beeing added is not part of the current statement part. Class: %s". Derived parts
  // parse the token here.
  virtual void ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token);
  Owned<TDoubleListBookmark> GetBookmark() override;

  Owned<TSQLTokenListBookmark> GetTokenBookmark();
  // The cursor's token (Bof/Eof: ELinkListError). Writing replaces the node's token; the old one
  // leaves the chain and is freed once by the owning holder.
  TSQLTokenObj* CurrentToken() const { return static_cast<TSQLTokenObj*>(CurrentItem()); }
  void SetCurrentToken(TSQLTokenObj* token) { SetCurrentItem(token); }
  TSQLTokenObj* FirstToken() const { return static_cast<TSQLTokenObj*>(FirstItem()); }
  TSQLTokenObj* LastToken() const { return static_cast<TSQLTokenObj*>(LastItem()); }
  // "" for nil, else token->TokenAsString().
  static std::string TokenTextOf(const TSQLTokenObj* token);

  using TDoubleList::Locate;
  // Cursor onto `token` (see the file comment); false when it is not in the window. The
  // constant-time looks are inline: parts call this on every token they are fed.
  inline bool Locate(TSQLTokenObj* token);

  TCustomSQLStatement* OwnerStatement() const { return FOwnerStatement; }

  // Appends one token (ownership passes to the chain's holder) at the end of the window and
  // moves the statement's CurrentSQL cursor onto it.
  PdllNode AppendAndPosition(TSQLTokenObj* token);

 protected:
  void AfterConstruction() override;

  TCustomSQLStatement* FOwnerStatement = nullptr;
};

// A token list that can own its tokens.
class TSQLTokenHolderList : public TSQLTokenList {
 public:
  using TSQLTokenList::TSQLTokenList;
  ZN_SQLP_CLASS_NAME(TSQLTokenHolderList)

  // When true, every token that leaves the chain is freed (false after construction).
  bool OwnsAll() const { return FOwnsAll; }
  void SetOwnsAll(bool value) { FOwnsAll = value; }
  // Appends the token and moves the cursor onto it. Ownership passes to the chain's holder.
  void AddToken(TSQLTokenObj* token);
  // A new empty token, appended with AddToken.
  virtual TSQLTokenObj* NewToken();
  // Used when a statement takes over another's token lists.
  void SetOwner(TCustomSQLStatement* owner) { FOwnerStatement = owner; }

  void DataNotify(void* item, int event) override;

 private:
  bool FOwnsAll = false;
};

class TListOfSQLTokenListsBookmark : public TDoubleListBookmark {
 public:
  using TDoubleListBookmark::TDoubleListBookmark;
  ZN_SQLP_CLASS_NAME(TListOfSQLTokenListsBookmark)
  TSQLTokenList* TokenList() const { return static_cast<TSQLTokenList*>(Item()); }
};

// A list whose items are token lists (statement parts); it frees each list that leaves it while
// OwnsLists is true (true after construction).
class TListOfSQLTokenLists : public TSharedDoubleList {
 public:
  explicit TListOfSQLTokenLists(TMakeKey key) : TSharedDoubleList(key) {}
  ZN_SQLP_CLASS_NAME(TListOfSQLTokenLists)

  bool OwnsLists() const { return FOwnsLists; }
  void SetOwnsLists(bool value) { FOwnsLists = value; }

  // The texts of the item lists joined (walked with the list's own cursor, left at Eof).
  virtual std::string AsString();
  // Empty here.
  virtual void ExecuteTokenAdded(TSqlpObject* /*sender*/, TSQLTokenObj* /*token*/) {}
  Owned<TDoubleListBookmark> GetBookmark() override;
  Owned<TListOfSQLTokenListsBookmark> GetListBookmark();

  TSQLTokenList* CurrentList() const { return static_cast<TSQLTokenList*>(CurrentItem()); }
  TSQLTokenList* LastList() const { return static_cast<TSQLTokenList*>(LastItem()); }

  using TDoubleList::Add;
  using TDoubleList::Remove;
  void Add(TSQLTokenList* list) { TDoubleList::Add(static_cast<void*>(list)); }
  // Removes the list (items are unique: the ends are looked at first).
  void Remove(TSQLTokenList* list);

  // Field-name reading of an item for getToken / IndexOf (a select field's FieldName).
  using TFieldNameOf = std::function<std::string(TSQLTokenList*)>;
  // For each item (outer cursor) and each of its tokens (the item's cursor): when `sameToken` is
  // false or the item's current token is `token`, the item's field name and the token's text,
  // both CleanAndTrim'med and upper-cased, are compared; the first equal item is returned (nil
  // when none).
  TSQLTokenList* getToken(const TSQLTokenObj* token, bool sameToken, const TFieldNameOf& fieldNameOf);
  // The same search giving the item's 0-based position, or -1.
  int IndexOf(const TSQLTokenObj* token, bool sameToken, const TFieldNameOf& fieldNameOf);
  // Trims blanks and control characters at both ends, then removes every CR, LF and TAB.
  static std::string CleanAndTrim(std::string_view value);

  void DataNotify(void* item, int event) override;

 protected:
  bool FOwnsLists = true;
};

// Cuts `text` (normalised first, FixSQLtext) into tokens: clears `list` and appends a copy of
// every token up to, not including, stEnd.
void ParseTextToTokenList(std::string_view text, TSQLTokenHolderList* list);
// The same as owned tokens (for code that moves them into a chain itself).
std::vector<std::unique_ptr<TSQLTokenObj>> ParseTextToTokens(std::string_view text);
// Deletes tokens of the given kinds from the start of the list until one is not, then from the
// end backwards; with freeTokens each deleted token is also freed (for lists that do not own
// their tokens).
void TrimTokenList(TSQLTokenList* list, bool freeTokens, const TSQLTokenSet& kinds);
void TrimTokens(std::vector<std::unique_ptr<TSQLTokenObj>>& tokens, const TSQLTokenSet& kinds);

inline bool TSQLTokenList::Locate(TSQLTokenObj* token) {
  if (!FHead) return TDoubleList::Locate(static_cast<void*>(token));
  PdllNode c = CurrentNode();
  if (c && c != FHead && c != FTail && c->dllnData == token) return true;
  if (c && c != FTail && c->dllnNext && c->dllnNext != FTail && c->dllnNext->dllnData == token) {
    GotoNode(c->dllnNext);
    return true;
  }
  PdllNode last = FTail->dllnPrev;
  if (last && last != FHead && last->dllnData == token) {
    GotoNode(last);
    return true;
  }
  return TDoubleList::Locate(static_cast<void*>(token));
}

}  // namespace zn::sqlp
