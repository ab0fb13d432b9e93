/*
 * Stores the tokens of SQL statements, routes each new token to the statement's parts and picks
 * the statement class by keyword. The parser's DoTokenParsed calls the current statement, which
 * appends the token to its list and passes it on through DoTokenAdded. A text that opens with
 * something other than a symbol starts as a TNoSQLStatement, which hands its lists to a statement
 * of the registered class at the first symbol. A replaced statement waits in retired_ until the
 * outermost dispatch ends, since its own method is still running. Sub-statements are windows on
 * their owner's chain, and their fields, references and tables are listed in the enclosing
 * statements too.
 */
#include "sqlparser/sql_statement.h"

#include <algorithm>
#include <iostream>
#include <iterator>
#include <memory>

#include "rtl/sys_utils.h"
#include "sqlparser/sql_parser_consts.h"

namespace zn::sqlp {

// ---------------------------------------------------------------------------------------------
// Statement classes

Owned<TCustomSQLStatement> TSQLSTatementClass::Create(TAdvancedSQLParser* parser) const {
  // The record only says which way to build the statement; AfterConstruction reads it and sets up
  // the lists accordingly.
  TStatementInit init;
  init.kind = TStatementInit::kCreate;
  init.parser = parser;
  return Make(init);
}

Owned<TCustomSQLStatement> TSQLSTatementClass::CreateFromStatement(
    TAdvancedSQLParser* parser, TNoSQLStatement* statement) const {
  TStatementInit init;
  init.kind = TStatementInit::kCreateFromStatement;
  init.parser = parser;
  init.statement = statement;
  return Make(init);
}

Owned<TCustomSQLStatement> TSQLSTatementClass::CreateOwned(
    TCustomSQLStatement* ownerStatement) const {
  TStatementInit init;
  init.kind = TStatementInit::kCreateOwned;
  init.ownerStatement = ownerStatement;
  return Make(init);
}

// ---------------------------------------------------------------------------------------------
// TCustomSQLStatement

std::ostream* TCustomSQLStatement::DiagnosticStream = &std::cout;

static Owned<TListOfSQLTokenLists> NewRegistry() {
  auto registry = Make<TListOfSQLTokenLists>();
  // The listed parts belong to others, so clearing or freeing a registry must not free them.
  registry->SetOwnsLists(false);
  return registry;
}

void TCustomSQLStatement::AfterConstruction() {
  TSqlpObject::AfterConstruction();
  FStatusCode = 0;
  FStatementPartStack.clear();
  switch (init_.kind) {
    case TStatementInit::kCreate:
      FOwnerParser = init_.parser;
      FAllFieldReferences = NewRegistry();
      FAllFields = NewRegistry();
      FAllTables = NewRegistry();
      FCurrentSQL = Make<TSQLTokenHolderList>(this);
      FCurrentSQL->SetOwnsAll(true);
      originalPending_ = true;  // the original copy is built on demand (OriginalSQL)
      break;
    case TStatementInit::kCreateFromStatement: {
      TNoSQLStatement* from = init_.statement;
      ZN_SQLP_ASSERT(from != nullptr, "No statement to take over");
      FOwnerParser = init_.parser;
      // Stays valid because the list holding this token is moved over below, not copied.
      FCurrentToken = from->FCurrentToken;
      FAllFieldReferences = std::move(from->FAllFieldReferences);
      FAllFields = std::move(from->FAllFields);
      FAllTables = std::move(from->FAllTables);
      FCurrentSQL = std::move(from->FCurrentSQL);
      FOriginalSQL = std::move(from->FOriginalSQL);
      originalPending_ = from->originalPending_;
      parsed_ = std::move(from->parsed_);
      parsedText_ = std::move(from->parsedText_);
      // `from` is still inside its own method and is destroyed later, so it must keep no hold on
      // what was taken.
      from->ReleaseOwnedItems();
      // The lists still name `from` as their owner, which will be freed before them. FOriginalSQL
      // is null while the original copy is pending.
      if (FCurrentSQL) FCurrentSQL->SetOwner(this);
      if (FOriginalSQL) FOriginalSQL->SetOwner(this);
      break;
    }
    case TStatementInit::kCreateOwned: {
      TCustomSQLStatement* owner = init_.ownerStatement;
      ZN_SQLP_ASSERT(owner != nullptr, "Owned statement without owner statement");
      FOwnerStm = owner;
      FOwnerParser = owner->FOwnerParser;
      FAllFieldReferences = NewRegistry();
      FAllFields = NewRegistry();
      FAllTables = NewRegistry();
      // Windows on the owner's chain, from its current token on; they own no token.
      FCurrentSQL = Make<TSQLTokenHolderList>(this, owner->CurrentSQL());
      // A sub-statement's original is a window on the owner's current list too, not a separate
      // copy of the text.
      FOriginalSQL = Make<TSQLTokenHolderList>(this, owner->CurrentSQL());
      break;
    }
  }
}

bool TCustomSQLStatement::ReleasesAhead() const {
  // About 600 bytes per token: from here on a statement outgrows a 1 MiB cache.
  constexpr int kReleaseAheadTokens = 2000;
  // Sub-statements are excluded because they own no tokens. At about 600 bytes each, 2000 tokens
  // take some 1,200,000 bytes, just over the 1,048,576 of the cache; the test is strict, so 2001
  // is the first count that qualifies.
  return !FOwnerStm && FCurrentSQL && FCurrentSQL->Count() > kReleaseAheadTokens;
}

void TCustomSQLStatement::BeforeDestruction() {
  // The count has to be read before Clear empties the list.
  TReleaseAheadScope ahead(ReleasesAhead());
  // Set before Clear, which reads it to leave the owner's chain alone.
  releasing_ = true;
  Clear();
  FAllFieldReferences.reset();
  FAllFields.reset();
  FAllTables.reset();
  FCurrentSQL.reset();
  FOriginalSQL.reset();
  originalPending_ = false;
  FStatementPartStack.clear();
  TSqlpObject::BeforeDestruction();
}

void TCustomSQLStatement::Clear() {
  // A sub-statement owns no token: released, it leaves the owner's chain as it is (its tokens
  // go with the part or statement that holds them).
  if (!(releasing_ && FOwnerStm)) {
    if (FCurrentSQL) FCurrentSQL->Clear();
    if (FOriginalSQL) FOriginalSQL->Clear();
    parsed_.clear();
    parsedText_.clear();
  }
  if (FAllTables) FAllTables->Clear();
  if (FAllFields) FAllFields->Clear();
  if (FAllFieldReferences) FAllFieldReferences->Clear();
}

void TCustomSQLStatement::ReleaseOwnedItems() {
  // Gives up ownership without freeing anything. In a take-over the lists have already been moved
  // out, so the release calls find null pointers.
  FCurrentToken = nullptr;
  (void)FAllFieldReferences.release();
  (void)FAllFields.release();
  (void)FAllTables.release();
  (void)FCurrentSQL.release();
  (void)FOriginalSQL.release();
  originalPending_ = false;
  // A moved-from vector or string is valid but not guaranteed empty, so both are cleared
  // explicitly.
  parsed_.clear();
  parsedText_.clear();
}

// Cuts the recorded text back into tokens by their end offsets. For `a = 1` the ends are 1, 2, 3,
// 4 and 5, so the third token is substr(2, 1), the `=`. Token order and text come out as they were
// parsed, whatever has been changed in FCurrentSQL since.
void TCustomSQLStatement::MakeOriginalSQL() const {
  auto list = Make<TSQLTokenHolderList>(const_cast<TCustomSQLStatement*>(this));
  list->SetOwnsAll(true);
  size_t start = 0;
  for (const std::vector<TParsedToken>& chunk : parsed_) {
    for (const TParsedToken& t : chunk) {
      list->NewToken()->SetTokenInfo(parsedText_.substr(start, t.textEnd - start),
                                     TSQLToken(t.tokenType), t.quoted, t.startQuote, t.endQuote);
      start = t.textEnd;
    }
  }
  FOriginalSQL = std::move(list);
  originalPending_ = false;
  // Swapping with an empty temporary gives the memory back, which clear() need not do.
  std::vector<std::vector<TParsedToken>>().swap(parsed_);
  std::string().swap(parsedText_);
}

void TCustomSQLStatement::NotifyStatementComplete() {
  if (FOwnerParser) FOwnerParser->DoStatementComplete();
}

std::string TCustomSQLStatement::AsString() const {
  return FCurrentSQL ? FCurrentSQL->AsString() : std::string();
}

// A semicolon counts only as a token of its own of type stOther; one inside a string literal is
// part of an stString token and does not end the statement.
bool TCustomSQLStatement::IsStatementEndToken(TSQLTokenObj* token) {
  switch (token->TokenType()) {
    case stOther:
      return token->TokenString() == ";";
    case stSubStatementEnd:
      ZN_SQLP_ASSERT(FOwnerStm != nullptr, "Sub-statement end in a top statement");
      return true;
    case stEnd:
      return true;
    default:
      return false;
  }
}

// A full chunk is not enlarged; a new one with twice its capacity, up to kParsedChunkMax, is
// opened instead. Records already written are therefore not copied as the statement grows.
void TCustomSQLStatement::RecordParsed(const TParsedToken& token) {
  if (parsed_.empty() || parsed_.back().size() == parsed_.back().capacity()) {
    const size_t capacity = parsed_.empty()
                                ? kParsedChunkMin
                                : std::min(parsed_.back().capacity() * 2, kParsedChunkMax);
    parsed_.emplace_back().reserve(capacity);
  }
  parsed_.back().push_back(token);
}

void TCustomSQLStatement::DoTokenParsed() {
  ZN_SQLP_ASSERT(FOwnerParser != nullptr, "Statement without parser");
  if (originalPending_) {
    const TBasicSQLParser& p = *FOwnerParser;
    // End offsets are stored in 32 bits. A token that would take the text past UINT32_MAX bytes
    // makes the real list be built now, and later tokens go straight into it.
    if (parsedText_.size() + p.TokenString().size() <= UINT32_MAX) {
      parsedText_ += p.TokenString();
      RecordParsed({uint32_t(parsedText_.size()), p.StartQuote(), p.EndQuote(),
                    uint8_t(p.TokenType()), p.TokenQuoted()});
    } else {
      MakeOriginalSQL();
    }
  }
  // A second test and not an else: MakeOriginalSQL may just have cleared the flag, and the list it
  // built does not hold this token yet.
  if (!originalPending_) FOriginalSQL->NewToken()->AssignTokenInfo(*FOwnerParser);
  TSQLTokenObj* token = FCurrentSQL->NewToken();
  token->AssignTokenInfo(*FOwnerParser);
  FCurrentToken = token;
  // Must stay the last step: a TNoSQLStatement may hand its lists to a replacement in this call,
  // leaving its own members empty.
  DoTokenAdded(this, token);
}

void TCustomSQLStatement::DoTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) {
  // Locate also makes the token current in this statement's window, so the parts find the cursor
  // on it. A token outside the window raises.
  if (!FCurrentSQL || !FCurrentSQL->Locate(token)) throw Exception(kTokenAddedNotFound);
  FCurrentToken = token;
  if (FStatusCode != 0) {
    DoTokenAddedInErrorState(sender, token);
  } else {
    DoTokenAddedInNormalState(sender, token);
  }
}

// Ends a sub-statement with a token that is not in the source text. It is inserted after the
// current one and goes through DoTokenAdded like a parsed token, so the open parts see an ordinary
// end.
void TCustomSQLStatement::FinishSubStatement() {
  ZN_SQLP_ASSERT(FOwnerStm != nullptr, "FinishSubStatement on a top statement");
  std::unique_ptr<TSQLTokenObj> end = TSQLTokenObj::CreateSubStatementEnd();
  // The raw pointer is needed after release() has emptied `end`.
  TSQLTokenObj* token = end.get();
  FCurrentToken = token;
  FCurrentSQL->InsertAfterCurrent(end.release(), true);  // the owner's holder owns it now
  DoTokenAdded(this, token);
  // The sub-statement ends at its end token; later tokens of the owner stay out of it.
  if (FCurrentSQL->Locate(token)) {
    FCurrentSQL->SetEndPos(FCurrentSQL.get(), true);
    FOriginalSQL->SetEndPos(FCurrentSQL.get(), true);
  }
}

void TCustomSQLStatement::DoStatementPartStarted(TSQLStatementPart* part) {
  ZN_SQLP_ASSERT(TopStatementPart() != part, "Statement part is already on top of the stack");
  FStatementPartStack.push_back(part);
}

void TCustomSQLStatement::DoStatementPartComplete(TSQLStatementPart* part) {
  // Parts have to complete innermost first: with A below B on the stack, completing A before B
  // fails. The stack is dumped before the assertions, so the output exists even when they raise.
  if (FStatementPartStack.empty() || FStatementPartStack.back() != part) {
    DumpPartStack(part);
    ZN_SQLP_ASSERT(!FStatementPartStack.empty(), "Statement part stack is empty");
    ZN_SQLP_ASSERT(FStatementPartStack.back() == part, "Completed part is not on top of the stack");
  }
  FStatementPartStack.pop_back();
}

void TCustomSQLStatement::DumpPartStack(TSQLStatementPart* removed) const {
  // A null stream turns the dump off.
  if (!DiagnosticStream) return;
  std::ostream& os = *DiagnosticStream;
  os << "RemovedPart\n" << removed->ClassName() << ": " << removed->AsString() << "\n";
  os << "StmStackList\n";
  for (size_t i = 0; i < FStatementPartStack.size(); ++i) {
    os << i << " -> " << FStatementPartStack[i]->ClassName() << ": "
       << FStatementPartStack[i]->AsString() << "\n";
  }
  // This can build the pending original list, so a dump may end the compact recording of tokens.
  TSQLTokenHolderList* original = OriginalSQL();
  os << (original ? original->AsString() : std::string()) << "\n";
}

// Takes a part out at any depth, unlike DoStatementPartComplete, which insists on the top. A part
// that is not on the stack is ignored.
void TCustomSQLStatement::RemoveFromPartStack(TSQLStatementPart* part) {
  for (size_t i = FStatementPartStack.size(); i-- > 0;) {
    if (FStatementPartStack[i] == part) {
      FStatementPartStack.erase(FStatementPartStack.begin() + long(i));
      return;
    }
  }
}

// One open part that cannot end is enough for false, and an empty stack gives true. Only this
// statement's parts are asked, not those of its owner.
bool TCustomSQLStatement::CanParseEnd() {
  for (size_t i = FStatementPartStack.size(); i-- > 0;) {
    if (!FStatementPartStack[i]->CanParseEnd()) return false;
  }
  return true;
}

// A field of a sub-select is entered in the sub-statement's list and in that of each owner up to
// the top. RemoveField has to walk the same chain, or an outer list would keep a pointer to a
// freed part.
void TCustomSQLStatement::AddField(TSQLTokenList* part) {
  for (TCustomSQLStatement* s = this; s; s = s->FOwnerStm) {
    if (s->FAllFields) s->FAllFields->Add(part);
  }
}

void TCustomSQLStatement::AddFieldReference(TSQLTokenList* part) {
  for (TCustomSQLStatement* s = this; s; s = s->FOwnerStm) {
    if (s->FAllFieldReferences) s->FAllFieldReferences->Add(part);
  }
}

void TCustomSQLStatement::AddTable(TSQLTokenList* part) {
  for (TCustomSQLStatement* s = this; s; s = s->FOwnerStm) {
    if (s->FAllTables) s->FAllTables->Add(part);
  }
}

void TCustomSQLStatement::RemoveField(TSQLTokenList* part) {
  for (TCustomSQLStatement* s = this; s; s = s->FOwnerStm) {
    // The registry can be gone already, as BeforeDestruction frees it before the token lists.
    if (s->FAllFields) s->FAllFields->Remove(part);
  }
}

void TCustomSQLStatement::RemoveFieldReference(TSQLTokenList* part) {
  for (TCustomSQLStatement* s = this; s; s = s->FOwnerStm) {
    if (s->FAllFieldReferences) s->FAllFieldReferences->Remove(part);
  }
}

void TCustomSQLStatement::RemoveTable(TSQLTokenList* part) {
  for (TCustomSQLStatement* s = this; s; s = s->FOwnerStm) {
    if (s->FAllTables) s->FAllTables->Remove(part);
  }
}

bool TCustomSQLStatement::IsTokenOperator(TSQLTokenObj* token) const {
  return FOwnerParser && FOwnerParser->IsTokenOperator(token);
}

// ---------------------------------------------------------------------------------------------
// TNoSQLStatement

void TNoSQLStatement::DoTokenAddedInNormalState(TSqlpObject* sender, TSQLTokenObj* token) {
  TAdvancedSQLParser* parser = FOwnerParser;
  if (!parser) return;
  // Chosen from the parser's current token, which is the one just added. Classes are compared by
  // address.
  const TSQLSTatementClass* cls = parser->GetStatementClass();
  if (cls == &StatementClassOf<TNoSQLStatement>()) return;  // not a symbol: the token stays
  Owned<TCustomSQLStatement> next = cls->CreateFromStatement(parser, this);
  // Kept because `next` is empty once it has been moved into the parser.
  TCustomSQLStatement* replacement = next.get();
  parser->SetCurrentStatement(std::move(next));  // this statement is retired, not freed yet
  // The token already lies in the list that moved over, so the replacement only routes it and must
  // not append it again.
  replacement->DoTokenAddedInNormalState(sender, token);
}

// ---------------------------------------------------------------------------------------------
// TAdvancedSQLParser

namespace {

struct TRegistryEntry {
  std::string keyword;
  const TSQLSTatementClass* cls;
};

// One registry shared by all parsers. A null pointer means there is none, which
// RegisteredStatementClassCount reports as -1, as distinct from 0 for an empty one.
std::unique_ptr<std::vector<TRegistryEntry>>& Registry() {
  static std::unique_ptr<std::vector<TRegistryEntry>> registry;
  return registry;
}

std::vector<std::pair<std::string, const TSQLSTatementClass*>>& Defaults() {
  static std::vector<std::pair<std::string, const TSQLSTatementClass*>> defaults =
      BuiltInStatementClasses();
  return defaults;
}

}  // namespace

TAdvancedSQLParser::TAdvancedSQLParser() = default;

TAdvancedSQLParser::~TAdvancedSQLParser() {
  // The shared registry goes with this parser; the next keyword lookup fills a new one from
  // Defaults().
  auto& registry = Registry();
  if (registry && !registry->empty()) {
    for (const auto& [keyword, cls] : Defaults()) RemoveStatementClass(keyword, cls);
    registry.reset();
  }
  FCurrentStatement.reset();
  retired_.clear();
}

void RegisterDefaultStatementClasses() {
  TAdvancedSQLParser::SetDefaultStatementClasses(BuiltInStatementClasses());
}

void TAdvancedSQLParser::SetDefaultStatementClasses(
    std::vector<std::pair<std::string, const TSQLSTatementClass*>> defaults) {
  // Takes effect at the next fill; entries already in the registry stay as they are.
  Defaults() = std::move(defaults);
}

int TAdvancedSQLParser::RegisteredStatementClassCount() {
  return Registry() ? int(Registry()->size()) : -1;
}

int TAdvancedSQLParser::AddStatementClass(std::string_view tokenSymbol,
                                          const TSQLSTatementClass* cls) {
  auto& registry = Registry();
  if (!registry) registry = std::make_unique<std::vector<TRegistryEntry>>();
  // Stored in upper case, and lookups convert their argument too, so `select` and `SELECT` find
  // the same entry. The result is the new entry's index.
  registry->push_back({UpperCase(tokenSymbol), cls});
  return int(registry->size()) - 1;
}

const TSQLSTatementClass* TAdvancedSQLParser::GetStatementClassForToken(
    std::string_view tokenSymbol) {
  auto& registry = Registry();
  if (!registry || registry->empty()) {
    for (const auto& [keyword, cls] : Defaults()) AddStatementClass(keyword, cls);
  }
  if (registry) {
    const std::string keyword = UpperCase(tokenSymbol);
    // Searched from the newest entry back, so a later registration for a keyword takes precedence
    // over an earlier one.
    for (size_t i = registry->size(); i-- > 0;) {
      if ((*registry)[i].keyword == keyword) return (*registry)[i].cls;
    }
  }
  // A symbol with no registered keyword still gets a statement, of the class for unknown SQL.
  return &StatementClassOf<TUnkownSQLStatement>();
}

void TAdvancedSQLParser::RemoveStatementClass(std::string_view tokenSymbol,
                                              const TSQLSTatementClass* cls) {
  auto& registry = Registry();
  if (!registry) return;
  const std::string keyword = UpperCase(tokenSymbol);
  for (size_t i = registry->size(); i-- > 0;) {
    // Class and keyword must both match, so removing one class leaves another registered under the
    // same keyword.
    if ((*registry)[i].keyword == keyword && (*registry)[i].cls == cls) {
      registry->erase(registry->begin() + long(i));
      return;
    }
  }
  if (registry->empty()) registry.reset();
}

const TSQLSTatementClass* TAdvancedSQLParser::GetStatementClass() const {
  if (TokenType() != stSymbol) return &StatementClassOf<TNoSQLStatement>();
  return GetStatementClassForToken(TokenString());
}

TCustomSQLStatement* TAdvancedSQLParser::CurrentStatement() {
  // The class depends on the token the parser holds at this first call. Later calls return the
  // same statement until it is replaced or reset.
  if (!FCurrentStatement) FCurrentStatement = GetStatementClass()->Create(this);
  return FCurrentStatement.get();
}

void TAdvancedSQLParser::SetCurrentStatement(Owned<TCustomSQLStatement> statement) {
  if (FCurrentStatement) retired_.push_back(std::move(FCurrentStatement));
  FCurrentStatement = std::move(statement);
}

bool TAdvancedSQLParser::IsTokenOperator(const TSQLTokenObj* token) const {
  if (!token) return false;
  TSQLToken k = token->TokenType();
  // The type rules out quoted names and strings, so a quoted "AND" is not an operator.
  if (k != stSymbol && k != stEQ && k != stOther) return false;
  return IsOperatorText(token->TokenString());
}

bool TAdvancedSQLParser::IsOperatorText(std::string_view text) {
  // The operator words and signs, grouped by length. Every one is ASCII, so comparing without
  // ASCII case gives the same answers as comparing the upper-cased texts.
  static constexpr std::string_view kByLength[8][10] = {
      {},
      {"+", "-", "*", "/", "=", ">", "<"},
      {"IN", "OR", ">=", "<=", "<>"},
      {"ALL", "AND", "ANY", "NOT"},
      {"LIKE", "SOME"},
      {},
      {"EXISTS"},
      {"BETWEEN"},
  };
  // The length is the row index, so 0 and anything from 8 up are refused before the table is read.
  // A longer operator needs a new row.
  if (text.empty() || text.size() >= std::size(kByLength)) return false;
  for (std::string_view op : kByLength[text.size()]) {
    // Unused slots are empty views and end the row. `not` has length 3 and is compared with ALL,
    // AND and ANY before NOT matches.
    if (op.empty()) break;
    if (SameText(text, op)) return true;
  }
  return false;
}

void TAdvancedSQLParser::DoTokenParsed() {
  // Counts nested calls, so that only the outermost one frees the retired statements while none of
  // their methods is running.
  ++dispatchDepth_;
  try {
    CurrentStatement()->DoTokenParsed();
  } catch (...) {
    // The count has to drop on an exception too, or a later Reset would take itself for a nested
    // call and only retire the statement.
    if (--dispatchDepth_ == 0) retired_.clear();
    throw;
  }
  // A statement that replaced itself (or was dropped by a Reset from an event handler) has
  // returned from its call once the outermost dispatch is over.
  if (--dispatchDepth_ == 0) retired_.clear();
  TBasicSQLParser::DoTokenParsed();
}

// FCurrentStatement ends up empty on both branches, so the next token creates a new statement of
// the class it calls for.
void TAdvancedSQLParser::Reset() {
  if (dispatchDepth_ > 0) {
    // Called from inside a statement's own call (an OnStatementComplete handler): retire it.
    if (FCurrentStatement) retired_.push_back(std::move(FCurrentStatement));
  } else {
    FCurrentStatement.reset();
    retired_.clear();
  }
  TBasicSQLParser::Reset();
}

void TAdvancedSQLParser::DoStatementComplete() {
  // Without a handler nothing happens. The handler gets this parser and may call Reset on it,
  // which then sees a depth above 0 during a dispatch.
  if (OnStatementComplete) OnStatementComplete(*this);
}

}  // namespace zn::sqlp
