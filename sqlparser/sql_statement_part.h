// The statement-part protocol and part lists.
//
// Every clause, item and sub-expression of a parsed statement is a TSQLStatementPart: a window
// on the statement's token chain that is fed the statement's tokens one by one
// (ExecuteTokenAdded), decides on each whether it is valid, grows while it parses and closes its
// window when it completes. Comma-separated clause lists are TSQLStatementPartLists that create
// one part per item, optionally between parentheses.
//
// Life of a part:
//   created   window anchored at the statement's current token (strict start, open end), so
//             every token appended to the chain lands in it; not started.
//   started   on its first valid token (DoParseStarted): the window's start moves onto that token
//             (blanks that came first fall out) and the part is pushed on the statement's part
//             stack.
//   complete  DoParseComplete: the window ends strictly at the part's cursor token, so later
//             tokens stay out, and the part is popped from the stack (it must be on top).
//             CompleteParseAtPreviousToken completes it with its last token left outside (the
//             comma, keyword or parenthesis that ended it goes to the enclosing part).
//   invalid   IsInvalid set by a derived part; every further token raises.
//   RestartParse returns a started part to "created", its tokens deleted from the chain.
//
// Writing a derived part: construct with Make<T>(statement) (or PartClassOf<T>().Create), inherit
// the constructors (`using TSQLStatementPart::TSQLStatementPart;`), override the virtual steps;
// ExecuteTokenAdded overrides call TSQLStatementPart::ExecuteTokenAdded first (it checks the
// token and positions on it) and then interpret the token. InitializeParse overrides call the
// base first; they run from AfterConstruction (so in the derived class, unlike a C++
// constructor) and again on every RestartParse. ReleaseParseResults overrides undo what the
// parse registered (statement registries, owned sub-parts) and call the base; they run from
// BeforeDestruction too. Release owned sub-parts in BeforeDestruction/ReleaseParseResults before
// the base class releases the window.
//
// Errors: ESQLInvalidParseState for tokens given to an invalid or completed part or list and for
// an enclosed list that does not start with "("; ESQLInvalidTokenEncountered for a token refused
// by IsTokenValidAtStart / IsTokenValidAfterStart (the part is left as it was, the token stays in
// the chain); zn::Exception for a part without statement; EAssertionFailed for protocol
// violations (completing twice: "Parse already completed").
#pragma once

#include <string>
#include <vector>

#include "sqlparser/sql_token_list.h"

namespace zn::sqlp {

class TSQLStatementPart;

class ESQLParserException : public zn::Exception {
 public:
  using zn::Exception::Exception;
};
class ESQLInvalidParseState : public ESQLParserException {
 public:
  using ESQLParserException::ESQLParserException;
};
class ESQLInvalidTokenEncountered : public ESQLParserException {
 public:
  // Message: the part's GetInvalidTokenMessage formatted with the token's text.
  ESQLInvalidTokenEncountered(TSQLStatementPart* statementPart, TSQLTokenObj* token);
  TSQLStatementPart* StatementPart() const { return FStatementPart; }
  TSQLTokenObj* Token() const { return FToken; }

 private:
  TSQLStatementPart* FStatementPart;
  TSQLTokenObj* FToken;
};

// SetStartPos / SetEndPos of `window` by `positioned`, left out when the bound, its strictness
// and the cursor would stay as they are (as after most of the moves a part makes on a token:
// a part made on the token it starts with, a window that already ends there). The lists' own
// checks (a data owner, lists of other data) still raise as in SetStartPos / SetEndPos.
void MoveStartPos(TSharedDoubleList* window, TDoubleList* positioned, bool strictStartPos);
void MoveEndPos(TSharedDoubleList* window, TDoubleList* positioned, bool strictEndPos);

// The token to put after `last` so that the next token cannot run into it: one blank, or a line
// break after a line comment.
std::unique_ptr<TSQLTokenObj> SeparatorAfter(const TSQLTokenObj* last);
// After an edit of `window`'s text: a separator (SeparatorAfter) is put into the statement's
// chain between the window's first rendered token and the rendered token before it, and between
// its last one and the token after it, where the two would run into each other (two words, or a
// line comment and anything on its line). The windows on either side keep their bounds.
void SeparateFromNeighbours(TCustomSQLStatement* stm, TSQLTokenList* window);

// The windows that end (strictly) where `window` ends, or just before `boundary` when given, and
// begin before it: the parts and lists that enclose it. Taken before an edit that replaces
// `window`'s last tokens or inserts tokens before `boundary`, which would otherwise fall outside
// them. Extend() then moves their end onto `window`'s new last token, or onto the cursor token
// of `positioned`.
class TEnclosingWindows {
 public:
  explicit TEnclosingWindows(TSQLTokenList* window, PdllNode boundary = nullptr);
  void Extend(TSQLTokenList* positioned = nullptr);

 private:
  TSQLTokenList* window_;
  std::vector<TSharedDoubleList*> windows_;
};

// A part class: a factory descriptor, compared by identity (&PartClassOf<T>()).
struct TSQLStatementPartClass {
  const char* Name;
  Owned<TSQLStatementPart> (*Create)(TCustomSQLStatement* ownerStatement);
};
template <class T>
const TSQLStatementPartClass& PartClassOf() {
  static const TSQLStatementPartClass cls{
      T::kClassName, [](TCustomSQLStatement* stm) -> Owned<TSQLStatementPart> {
        return Owned<TSQLStatementPart>(Make<T>(stm).release());
      }};
  return cls;
}

class TSQLStatementPart : public TSQLTokenList {
 public:
  // A part on the statement's CurrentSQL (mirroredList nil) or on the given list. Without
  // statement: zn::Exception "Can't create statement part without owner statement".
  TSQLStatementPart(TMakeKey key, TCustomSQLStatement* ownerStatement,
                    TSQLTokenList* mirroredList = nullptr);
  ZN_SQLP_CLASS_NAME(TSQLStatementPart)

  bool IsInvalid() const { return FIsInvalid; }
  void SetIsInvalid(bool value) { FIsInvalid = value; }
  bool ParseComplete() const { return FParseComplete; }
  bool ParseStarted() const { return FParseStarted; }

  // Raises zn::Exception "Statement part cannot be editied if owning statement not set" when
  // the part has no statement.
  virtual void CheckOwnerStatement();
  // Undoes what a started, unfinished parse registered: removes the part from the statement's
  // part stack.
  virtual void ReleaseParseResults();
  // Whether the part may end at the current token (true here). Statements switch clause only
  // when every part on their stack can end.
  virtual bool CanParseEnd();
  // Anchors the window at the statement's current token (strict start, open end); clears
  // IsInvalid and ParseComplete.
  virtual void InitializeParse();
  // Closes the window at the cursor (strict end) and pops the part from the statement's stack.
  virtual void DoParseComplete();
  // Moves the window's start onto its last token and pushes the part on the statement's stack.
  virtual void DoParseStarted();
  // The format of the refusal message ("%%s" left for the token text).
  virtual std::string GetInvalidTokenMessage(TSQLTokenObj* token);
  virtual bool IsTokenValidAfterStart(TSQLTokenObj* /*token*/) { return true; }
  virtual bool IsTokenValidAtStart(TSQLTokenObj* /*token*/) { return true; }
  // Completes the part with its last token left outside.
  virtual void CompleteParseAtPreviousToken();

  // Invalid or completed part: ESQLInvalidParseState. Then CheckTokenValid, the cursor onto the
  // token (which must lie in the window), and DoParseStarted on the first token.
  void ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) override;
  // CheckOwnerStatement, RestartParse, then the new text's tokens are appended and fed to this
  // part's ExecuteTokenAdded, so the part parses its new text in place; a part that had
  // completed completes again at its new last token, and a blank (a line break after a line
  // comment) goes between the new text and a neighbour it would run into.
  void SetAsString(std::string_view value) override;

  void CheckTokenValid(TSQLTokenObj* token);
  bool IsTokenValid(TSQLTokenObj* token);
  // Only for a started part: ReleaseParseResults, its tokens deleted from the chain, window
  // anchored where they were.
  void RestartParse();
  // With true on a part not yet complete: DoParseStarted when needed, then DoParseComplete.
  void SetParseComplete(bool value);

 protected:
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // SetAsString in two steps, for parts that add tokens of their own in between: the new text
  // parsed in place, then completion (when `wasComplete`) and the separation from neighbours.
  void ReplaceText(std::string_view value);
  void FinishEdit(bool wasComplete);

  bool FIsInvalid = false;
  bool FParseComplete = false;
  bool FParseStarted = false;
};

// A comma-separated list of parts of one class (owned), optionally between parentheses.
// Derive from it (the base class itself is not constructible).
class TSQLStatementPartList : public TListOfSQLTokenLists {
 public:
  ZN_SQLP_CLASS_NAME(TSQLStatementPartList)

  bool ParenEnclosedList() const { return FParenEnclosedList; }
  void SetParenEnclosedList(bool value) { FParenEnclosedList = value; }
  bool ParseComplete() const { return FParseComplete; }
  bool ParseStarted() const { return FParseStarted; }
  // The window on all tokens of the list, separators and parentheses included.
  TSQLTokenList* TokenList() const { return FTokenList.get(); }
  // The item being parsed, or nil.
  TSQLStatementPart* CurrentPart() const { return FCurrentPart; }
  TCustomSQLStatement* OwnerStatement() const { return FOwnerStatement; }
  const TSQLStatementPartClass* StatementPartType() const { return FStatementPartType; }

  // A new item of the list's part class (the list owns it once GetOrCreateCurrentPart adds it).
  virtual Owned<TSQLStatementPart> CreateNewPart(TSQLTokenObj* token);
  virtual void ResetParts() { Clear(); }
  // True without current item, else the current item's CanParseEnd.
  virtual bool CanParseEnd();
  // ParseComplete and the started flag false.
  virtual void InitializeParse();
  // Completes an unfinished current item at the list's current token; closes TokenList there.
  virtual void DoParseComplete();
  virtual bool IsPartSeparator(TSQLTokenObj* token) { return token->TokenType() == stComma; }
  // Delimiters, comments and placeholders go to no item.
  virtual bool IsIgnoredToken(TSQLTokenObj* token);
  // The text is tokenised (no token: one placeholder; else a blank is appended when the last
  // token is not one), the list restarts, and every token is appended to TokenList and fed to
  // the list.
  virtual void SetAsString(std::string_view value);
  virtual void CompleteParseAtPreviousToken();

  // Forgets the current item, frees all items, deletes the list's tokens from the chain.
  void Clear() override;
  // TokenList's text.
  std::string AsString() override;
  void ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) override;

  void RestartParse();
  TSQLStatementPart* GetOrCreateCurrentPart(TSQLTokenObj* token);
  void StartParse(TSQLTokenObj* token);
  void SetParseComplete(bool value);

 protected:
  TSQLStatementPartList(TMakeKey key, TCustomSQLStatement* ownerStatement,
                        const TSQLStatementPartClass& statementPartType)
      : TListOfSQLTokenLists(key), FOwnerStatement(ownerStatement),
        FStatementPartType(&statementPartType) {}
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TCustomSQLStatement* FOwnerStatement;
  bool FParenEnclosedList = false;
  bool FParseComplete = false;
  bool FParseStarted = false;
  const TSQLStatementPartClass* FStatementPartType;
  Owned<TSQLTokenList> FTokenList;
  TSQLStatementPart* FCurrentPart = nullptr;
};

}  // namespace zn::sqlp
