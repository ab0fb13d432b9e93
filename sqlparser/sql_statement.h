// Statements, the statement-class registry and the statement parser.
//
// TAdvancedSQLParser turns the tokenizer's token stream into a statement object: on the first
// token it creates the statement of the class registered for the first keyword, hands it every
// token and keeps it as CurrentStatement. TCustomSQLStatement is the base of every statement
// class: it stores the tokens (CurrentSQL, the chain parts edit; OriginalSQL, a copy of every
// token as it arrived), dispatches each token to its state machine (DoTokenAddedInNormalState),
// keeps the stack of parts being parsed and the registries AllTables, AllFields and
// AllFieldReferences (of this statement and of every statement it owns).
//
// Statement classes are factory descriptors (TSQLSTatementClass, compared by identity) made by
// StatementClassOf<T>(). A statement class derives TCustomSQLStatement, inherits its
// constructors (`using TCustomSQLStatement::TCustomSQLStatement;`), and does its own set-up in
// AfterConstruction after calling the base's (create its part lists there), its own release in
// BeforeDestruction before calling the base's (free its parts there: their windows must go
// before the token chain does).
//
// The registry: one process-wide ordered list of (upper-case keyword, class); later entries win;
// duplicates are allowed. When it is missing or empty, a lookup first registers the default
// classes: SELECT, UPDATE, DELETE and INSERT, in this order (any program that parses gets them;
// SetDefaultStatementClasses replaces them, RegisterDefaultStatementClasses brings them back).
// Destroying any parser removes the defaults and frees the registry. One thread (no lock).
//
// A TNoSQLStatement (text starting with blanks, comments or punctuation) replaces itself by the
// class of the first symbol: the new statement takes over its tokens and registries, becomes the
// parser's CurrentStatement, and the old one is retired and freed once the parser's token
// dispatch has returned (never while its own call is on the stack).
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "sqlparser/sql_statement_part.h"
#include "sqlparser/sql_token_list.h"
#include "sqlparser/sql_tokenizer.h"

namespace zn::sqlp {

class TAdvancedSQLParser;
class TNoSQLStatement;

enum TSQLStatementType {
  sstSelect,
  sstInsert,
  sstUpdate,
  sstDelete,
  sstCreate,
  sstAlter,
  sstDrop,
  sstUnknown,
  sstNoStatementFound,
};

// How a statement is being made (the three constructors of a statement class).
struct TStatementInit {
  enum Kind { kCreate, kCreateFromStatement, kCreateOwned };
  Kind kind = kCreate;
  TAdvancedSQLParser* parser = nullptr;        // kCreate, kCreateFromStatement
  TNoSQLStatement* statement = nullptr;        // kCreateFromStatement: whose items are taken over
  TCustomSQLStatement* ownerStatement = nullptr;  // kCreateOwned
};

class TCustomSQLStatement;

// A statement class: factory descriptor compared by identity (&StatementClassOf<T>()).
struct TSQLSTatementClass {
  const char* Name;
  Owned<TCustomSQLStatement> (*Make)(const TStatementInit& init);
  // A top statement of the parser.
  Owned<TCustomSQLStatement> Create(TAdvancedSQLParser* parser) const;
  // Takes over `statement`'s current token, registries and token lists.
  Owned<TCustomSQLStatement> CreateFromStatement(TAdvancedSQLParser* parser,
                                                 TNoSQLStatement* statement) const;
  // A sub-statement of `ownerStatement`, on its chain from its current token on.
  Owned<TCustomSQLStatement> CreateOwned(TCustomSQLStatement* ownerStatement) const;
};
template <class T>
const TSQLSTatementClass& StatementClassOf() {
  static const TSQLSTatementClass cls{
      T::kClassName, [](const TStatementInit& init) -> Owned<TCustomSQLStatement> {
        return Owned<TCustomSQLStatement>(Make<T>(init).release());
      }};
  return cls;
}

class TCustomSQLStatement : public TSqlpObject {
 public:
  TCustomSQLStatement(TMakeKey key, const TStatementInit& init) : TSqlpObject(key), init_(init) {}
  ZN_SQLP_CLASS_NAME(TCustomSQLStatement)

  // Registries (not owning their parts).
  TListOfSQLTokenLists* AllFieldReferences() const { return FAllFieldReferences.get(); }
  TListOfSQLTokenLists* AllFields() const { return FAllFields.get(); }
  TListOfSQLTokenLists* AllTables() const { return FAllTables.get(); }
  // The token chain parts edit (a window on the owner's chain for a sub-statement).
  TSQLTokenHolderList* CurrentSQL() const { return FCurrentSQL.get(); }
  // A copy of every token as it arrived, never edited (top statements); a second window on the
  // owner's chain for a sub-statement. A top statement records its tokens compactly while it
  // parses and builds this list the first time it is asked for (from then on tokens go to it
  // directly).
  TSQLTokenHolderList* OriginalSQL() const {
    if (originalPending_) MakeOriginalSQL();
    return FOriginalSQL.get();
  }
  TSQLTokenObj* CurrentToken() const { return FCurrentToken; }
  TAdvancedSQLParser* OwnerParser() const { return FOwnerParser; }
  TCustomSQLStatement* OwnerStm() const { return FOwnerStm; }
  int StatusCode() const { return FStatusCode; }
  void SetStatusCode(int value) { FStatusCode = value; }
  // The last part of the stack, or nil.
  TSQLStatementPart* TopStatementPart() const {
    return FStatementPartStack.empty() ? nullptr : FStatementPartStack.back();
  }
  const std::vector<TSQLStatementPart*>& StatementPartStack() const { return FStatementPartStack; }
  int InternalStatementState() const { return FInternalStatementState; }
  void SetInternalStatementState(int value) { FInternalStatementState = value; }

  // Empty; derived statements create the part of the state just entered.
  virtual void DoAfterStatementStateChange() {}
  // Empty; derived statements complete the part of the state being left.
  virtual void DoBeforeStatementStateChange() {}
  // Tells the owner parser (DoStatementComplete) when there is one.
  virtual void NotifyStatementComplete();
  // CurrentSQL's text.
  virtual std::string AsString() const;
  virtual TSQLStatementType StatementType() const = 0;
  // ";" (stOther), stSubStatementEnd (only in a sub-statement: assertion) and stEnd.
  virtual bool IsStatementEndToken(TSQLTokenObj* token);
  virtual void DoTokenAddedInErrorState(TSqlpObject* /*sender*/, TSQLTokenObj* /*token*/) {}
  // The per-class state machine. Empty here.
  virtual void DoTokenAddedInNormalState(TSqlpObject* /*sender*/, TSQLTokenObj* /*token*/) {}
  // Pops the part (it must be on top: assertion, with a diagnostic dump).
  virtual void DoStatementPartComplete(TSQLStatementPart* part);
  // Pushes the part (it must not be on top already: assertion).
  virtual void DoStatementPartStarted(TSQLStatementPart* part);
  // True when every part on the stack, from the top down, can end.
  virtual bool CanParseEnd();
  // Clears CurrentSQL, the original copy and the three registries.
  virtual void Clear();
  // `token` must be in CurrentSQL (the cursor moves onto it; else zn::Exception "Token added not
  // found from CurrentSQL"); it becomes the current token; then the error-state or normal-state
  // step. Statements that own sub-statements feed them through here.
  virtual void DoTokenAdded(TSqlpObject* sender, TSQLTokenObj* token);

  // Registry upkeep, for this statement and every owner up to the top statement.
  void AddField(TSQLTokenList* part);
  void AddFieldReference(TSQLTokenList* part);
  void AddTable(TSQLTokenList* part);
  void RemoveField(TSQLTokenList* part);
  void RemoveFieldReference(TSQLTokenList* part);
  void RemoveTable(TSQLTokenList* part);
  // Called by the parser for each scanned token: a copy to the original copy (a record until
  // that list is built), another to CurrentSQL (it becomes the current token), then
  // DoTokenAdded(this, token).
  void DoTokenParsed();
  // Sub-statements only: inserts an stSubStatementEnd token after CurrentSQL's cursor (it renders
  // as nothing in the owner's chain), passes it to DoTokenAdded and closes the sub-statement's
  // windows there, so that it holds its own tokens only.
  void FinishSubStatement();
  // The parser's operator test; false without parser.
  bool IsTokenOperator(TSQLTokenObj* token) const;
  // Forgets the current token, registries and token lists without freeing them.
  void ReleaseOwnedItems();

  // Where the part-stack diagnostic dump goes (standard output by default; nil: none).
  static std::ostream* DiagnosticStream;

 protected:
  void AfterConstruction() override;
  void BeforeDestruction() override;
  // Whether the release of this statement is one of a statement too large for the caches, whose
  // releases ask for memory ahead (TReleaseAheadScope; a sub-statement's goes with its owner's).
  bool ReleasesAhead() const;

  Owned<TListOfSQLTokenLists> FAllFieldReferences;
  Owned<TListOfSQLTokenLists> FAllFields;
  Owned<TListOfSQLTokenLists> FAllTables;
  Owned<TSQLTokenHolderList> FCurrentSQL;
  TSQLTokenObj* FCurrentToken = nullptr;
  int FInternalStatementState = 0;
  // Nil while the original copy is still kept as records (see OriginalSQL).
  mutable Owned<TSQLTokenHolderList> FOriginalSQL;
  TAdvancedSQLParser* FOwnerParser = nullptr;
  TCustomSQLStatement* FOwnerStm = nullptr;
  std::vector<TSQLStatementPart*> FStatementPartStack;
  int FStatusCode = 0;

 private:
  friend class TSQLStatementPart;
  friend class TSQLTokenList;
  // One parsed token of the original copy not yet built: its text is
  // parsedText_[previous textEnd, textEnd).
  // 16 bytes a token: a statement's text up to 4 GiB is kept this way (past it, the copy is
  // built as a list at once).
  struct TParsedToken {
    uint32_t textEnd;
    char32_t startQuote;
    char32_t endQuote;
    uint8_t tokenType;
    bool quoted;
  };
  static_assert(sizeof(TParsedToken) == 16);
  void MakeOriginalSQL() const;
  // The original list when it exists already (no list can mirror one that does not).
  TSQLTokenHolderList* BuiltOriginalSQL() const { return FOriginalSQL.get(); }
  void RemoveFromPartStack(TSQLStatementPart* part);
  void DumpPartStack(TSQLStatementPart* removed) const;
  TStatementInit init_;
  bool releasing_ = false;
  // True while the original copy is kept in parsed_ / parsedText_ instead of FOriginalSQL.
  mutable bool originalPending_ = false;
  // In chunks of growing size (to kParsedChunkMax records): a long statement's records are
  // never copied to grow.
  static constexpr size_t kParsedChunkMin = 64;
  static constexpr size_t kParsedChunkMax = 4096;
  void RecordParsed(const TParsedToken& token);
  mutable std::vector<std::vector<TParsedToken>> parsed_;
  mutable std::string parsedText_;
};

// Holds the tokens before the first symbol; replaces itself by the class of that symbol.
class TNoSQLStatement : public TCustomSQLStatement {
 public:
  using TCustomSQLStatement::TCustomSQLStatement;
  ZN_SQLP_CLASS_NAME(TNoSQLStatement)
  TSQLStatementType StatementType() const override { return sstNoStatementFound; }
  void DoTokenAddedInNormalState(TSqlpObject* sender, TSQLTokenObj* token) override;
};

// A statement whose first keyword has no class: it collects its tokens without parsing them.
class TUnkownSQLStatement : public TCustomSQLStatement {
 public:
  using TCustomSQLStatement::TCustomSQLStatement;
  ZN_SQLP_CLASS_NAME(TUnkownSQLStatement)
  TSQLStatementType StatementType() const override { return sstUnknown; }
};

class TAdvancedSQLParser : public TBasicSQLParser {
 public:
  TAdvancedSQLParser();
  ~TAdvancedSQLParser() override;

  // The statement of the pass, made on demand from the current token's class.
  TCustomSQLStatement* CurrentStatement();
  std::function<void(TAdvancedSQLParser&)> OnStatementComplete;

  // Drops the current statement, then restarts the tokenizer (which reads the first token, so
  // the first statement is made at once). Called while a token is being dispatched (from an
  // event handler), the dropped statement is freed when that dispatch has returned.
  void Reset() override;
  // Fires OnStatementComplete.
  virtual void DoStatementComplete();

  // TNoSQLStatement unless the current token is a symbol; for a symbol the registered class.
  const TSQLSTatementClass* GetStatementClass() const;
  // A symbol, stEQ or stOther token whose text is in the operator list (without case).
  bool IsTokenOperator(const TSQLTokenObj* token) const;
  // Whether `text` is one of the operator words and signs (ALL, AND, ANY, BETWEEN, EXISTS, IN,
  // LIKE, NOT, OR, SOME, +, -, *, /, =, >, <, >=, <=, <>), without case.
  static bool IsOperatorText(std::string_view text);
  // Replaces the kept statement. The previous one is not freed at once: it is retired and
  // freed when the current token's dispatch has returned (or at the next Reset).
  void SetCurrentStatement(Owned<TCustomSQLStatement> statement);

  // Registry (process-wide).
  static int AddStatementClass(std::string_view tokenSymbol, const TSQLSTatementClass* cls);
  static const TSQLSTatementClass* GetStatementClassForToken(std::string_view tokenSymbol);
  static void RemoveStatementClass(std::string_view tokenSymbol, const TSQLSTatementClass* cls);
  // The classes registered first when the registry is missing or empty, in this order.
  static void SetDefaultStatementClasses(
      std::vector<std::pair<std::string, const TSQLSTatementClass*>> defaults);
  // Number of registry entries (-1 when there is no registry).
  static int RegisteredStatementClassCount();

 protected:
  // The statement takes the token, then the tokenizer's count and event.
  void DoTokenParsed() override;

 private:
  Owned<TCustomSQLStatement> FCurrentStatement;
  std::vector<Owned<TCustomSQLStatement>> retired_;
  int dispatchDepth_ = 0;
};

// The built-in default classes: "SELECT", "UPDATE", "DELETE", "INSERT" (default_statements.cpp).
std::vector<std::pair<std::string, const TSQLSTatementClass*>> BuiltInStatementClasses();
// Makes the built-in classes the defaults again (after SetDefaultStatementClasses).
void RegisterDefaultStatementClasses();

}  // namespace zn::sqlp
