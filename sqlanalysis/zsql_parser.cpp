/*
 * Runs a statement parser over a whole text in one pass and answers questions about the result:
 * main table, tables, select fields, clause texts and joins. DoTotalParse has to run first,
 * because most readings look at the statement object that its token loop leaves behind. Clause
 * texts are cut from a text that TTokenOffsets rebuilds from the tokens, so the cuts fall on token
 * borders. HaveCrossJoin, HaveJoin and PosToken work on plain text instead. With
 * CompleteFieldNames set, the clause methods hand over to OfParsed, which parses the SQLParsed
 * text with a second parser and asks that one.
 */
#include "sqlanalysis/zsql_parser.h"

#include <algorithm>
#include <unordered_map>

#include "rtl/format.h"
#include "rtl/regex.h"
#include "rtl/sys_utils.h"
#include "sqlparser/sql_parser_consts.h"

namespace zn::sqlp {

namespace {

bool IsPosTokenSeparator(char c) {
  switch (c) {
    case '\0':
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '(':
    case ')':
    case ',':
    case '-':
    case '.':
      return true;
    default:
      return false;
  }
}

bool WordMatches(const std::string& word, const std::vector<std::string>& words) {
  const std::string w = UpperCase(Trim(word));
  // Two separators in a row give an empty word, which must not match even when the caller's list
  // holds an empty candidate, such as the name of a missing main table.
  if (w.empty()) return false;
  for (const std::string& candidate : words) {
    if (UpperCase(Trim(candidate)) == w) return true;
  }
  return false;
}

TSQLTokenObj* TokenAt(PdllNode node) {
  return static_cast<TSQLTokenObj*>(node->dllnData);
}

// The statement's text with the byte offset of each of its tokens.
class TTokenOffsets {
 public:
  // Head and Tail are boundary nodes without a token of their own, so the walk runs strictly
  // between them. Tokens are keyed by address: a lookup succeeds only for token objects that are
  // in this statement's list. The map is a snapshot, so build a new one after a token's text has
  // changed.
  explicit TTokenOffsets(TCustomSQLStatement* stm) {
    TSQLTokenList* sql = stm->CurrentSQL();
    for (PdllNode n = sql->Head()->dllnNext; n != sql->Tail(); n = n->dllnNext) {
      TSQLTokenObj* token = TokenAt(n);
      offsets_[token] = text_.size();
      text_ += token->TokenAsString();
    }
  }
  const std::string& Text() const { return text_; }
  // Offset of the token's first byte, or npos.
  size_t Begin(const TSQLTokenObj* token) const {
    auto it = offsets_.find(token);
    return it == offsets_.end() ? std::string::npos : it->second;
  }
  // Offset just past the token, or npos.
  size_t End(const TSQLTokenObj* token) const {
    size_t b = Begin(token);
    return b == std::string::npos ? b : b + token->TokenAsString().size();
  }
  // [begin, end) of a window's tokens; false when it is empty or not in the text.
  bool Span(const TSQLTokenList* window, size_t& begin, size_t& end) const {
    // The end is exclusive, so the length of the window is end - begin. A window whose tokens
    // belong to another list yields npos and is reported as false.
    if (!window || window->IsEmpty()) return false;
    begin = Begin(window->FirstToken());
    end = End(window->LastToken());
    return begin != std::string::npos && end != std::string::npos && begin <= end;
  }
  std::string Cut(size_t begin, size_t end) const {
    // Callers pass the results of Begin and End unchecked; a token that was not found ends up here
    // as an empty text.
    if (begin == std::string::npos || end == std::string::npos || begin > end) return "";
    return Trim(std::string_view(text_).substr(begin, end - begin));
  }

 private:
  std::string text_;
  std::unordered_map<const TSQLTokenObj*, size_t> offsets_;
};

// The first symbol `word` of the window from `from` on (nil when none).
TSQLTokenObj* FindSymbol(TSQLTokenList* window, PdllNode from, const char* word) {
  for (PdllNode n = from; n && n != window->Tail(); n = n->dllnNext) {
    if (TokenAt(n)->TokenSymbolIs(word)) return TokenAt(n);
  }
  return nullptr;
}

// The FROM keyword and the end of the FROM list of a SELECT.
struct TFromBounds {
  TSQLTokenObj* select = nullptr;  // the SELECT keyword
  TSQLTokenObj* from = nullptr;    // the FROM keyword
  // Just past the last table, or just past the FROM keyword when the list is empty; npos when
  // there is neither.
  size_t listEnd = std::string::npos;
};

TFromBounds FromBounds(TSelectSQLStatement* s, const TTokenOffsets& map) {
  TFromBounds b;
  TSQLTokenList* sql = s->CurrentSQL();
  b.select = FindSymbol(sql, sql->Head()->dllnNext, "SELECT");
  TSQLTokenList* fields = s->StatementFields()->TokenList();
  // The search for FROM starts where the field list ends, so a FROM inside a selected sub-query is
  // passed over. In "SELECT (SELECT X FROM U) Y FROM T" the match is the FROM before T. This works
  // because the field window shares its nodes with the statement's list.
  PdllNode after = fields->IsEmpty() ? sql->Head()->dllnNext : fields->Tail();
  if (b.select && fields->IsEmpty()) {
    // No field: look after the SELECT keyword.
    for (PdllNode n = sql->Head()->dllnNext; n != sql->Tail(); n = n->dllnNext) {
      if (TokenAt(n) == b.select) {
        after = n->dllnNext;
        break;
      }
    }
  }
  // Stays nil for a SELECT without FROM; the callers test for that before they cut.
  b.from = FindSymbol(sql, after, "FROM");
  size_t begin = 0;
  size_t end = 0;
  if (map.Span(s->StatementTables()->TokenList(), begin, end)) {
    b.listEnd = end;
  } else if (b.from) {
    b.listEnd = map.End(b.from);
  }
  return b;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TZSQLParser

TZSQLParser::TZSQLParser()
    : FSQLClauses(std::make_unique<TZSQLParserClauses>(this)),
      ownDicc_(std::make_unique<TZDiccTables>(this)),
      FJoinList(std::make_unique<TZSQLParserJoinList>()) {
  // FDiccTablas is the pointer that is used, while ownDicc_ only carries ownership. They are equal
  // until a caller supplies another dictionary.
  FDiccTablas = ownDicc_.get();
}

void TZSQLParser::SetJoins(std::unique_ptr<TZSQLParserJoinList> joins) {
  // A null argument becomes an empty list, because Joins() dereferences FJoinList without a test.
  FJoinList = joins ? std::move(joins) : std::make_unique<TZSQLParserJoinList>();
}

TZSQLParser::TZSQLParser(TZDiccTables* diccTablas) : TZSQLParser() {
  // The delegated constructor has already made an own dictionary; SetDiccTablas frees it again
  // when the caller brings one.
  if (diccTablas) SetDiccTablas(diccTablas);
}

void TZSQLParser::SetDiccTablas(TZDiccTables* diccTablas) {
  // Passing the parser's own dictionary back in must not free it, hence the last comparison. After
  // the reset ownDicc_ is null, so later calls just swap the pointer and the caller's dictionaries
  // are never deleted here.
  if (ownDicc_ && FDiccTablas == ownDicc_.get() && diccTablas != ownDicc_.get()) ownDicc_.reset();
  FDiccTablas = diccTablas;
}

void TZSQLParser::SetConnection(TZDiccConnection* connection) {
  FConnection = connection;
  // The connection reaches the dictionary held at this moment. SetDiccTablas does not forward
  // FConnection, so a dictionary that is set later gets it from another call of this method.
  if (FDiccTablas) FDiccTablas->SetConnection(connection);
}

TZSQLParser::~TZSQLParser() = default;

void TZSQLParser::DoTotalParse() {
  (void)LastToken();
}

TSQLToken TZSQLParser::LastToken() {
  // Starting over makes repeated calls possible. The loop ends at stEnd or by an exception from
  // NextToken, which passes through to the caller.
  Reset();
  while (TokenType() != stEnd) NextToken();
  return TokenType();
}

TSelectSQLStatement* TZSQLParser::SelectStatement() {
  return dynamic_cast<TSelectSQLStatement*>(CurrentStatement());
}

std::string TZSQLParser::StatementText() {
  return CurrentStatement()->AsString();
}

TSQLTable* TZSQLParser::MainTablePart() {
  TSelectSQLStatement* s = SelectStatement();
  if (!s || s->StatementTables()->IsEmpty()) return nullptr;
  // The item is first cast to the list type it is stored as; the dynamic_cast can then check for a
  // real table and gives nil for anything else.
  return dynamic_cast<TSQLTable*>(static_cast<TSQLTokenList*>(s->StatementTables()->FirstItem()));
}

std::string TZSQLParser::GetMainTablePart(bool alias) {
  TSQLTable* table = MainTablePart();
  return table ? TSQLTableList::GetTableItemText(table, alias) : std::string();
}

void TZSQLParser::SetMainTablePart(std::string_view value, bool alias) {
  const std::string text = CleanAndTrim(value);
  TSQLTable* table = MainTablePart();
  // Without a table, or below without a token for the wanted part, the method leaves before the
  // text is checked. A text that is not one name therefore raises only when there is a token to
  // write to.
  if (!table) return;
  TSQLTokenObj* token = nullptr;
  if (alias) {
    if (table->TableAliasToken()) token = table->TableAliasToken()->TokenObj();
  } else if (TSQLTableReference* ref = table->TableReference()) {
    if (ref->TableNameToken()) token = ref->TableNameToken()->TokenObj();
  }
  if (!token) return;
  // The alias may be emptied (its token then renders as nothing); anything else must read as
  // one name, and takes that name's kind and quotes.
  if (text.empty() && alias) {
    token->SetTokenInfo(text, token->TokenType(), false, 0, 0);
    return;
  }
  // The new name is tokenised and checked in full before the statement's token is touched, so an
  // exception leaves the statement as it was.
  std::unique_ptr<TSQLTokenObj> name =
      SingleTokenArgument(text, alias ? kArgTableAlias : kArgTableName);
  if (name->TokenType() != stSymbol && name->TokenType() != stQuotedSymbol) {
    throw Exception(Format(kNotOneName, {text}));
  }
  token->SetTokenInfo(name->TokenString(), name->TokenType(), name->TokenQuoted(),
                      name->StartQuote(), name->EndQuote());
}

std::string TZSQLParser::MainTableName() {
  return GetMainTablePart(false);
}
std::string TZSQLParser::MainTableAlias() {
  return GetMainTablePart(true);
}

std::string TZSQLParser::MainTable() {
  std::string alias = MainTableAlias();
  // A blank alias counts as none. "FROM ORDERS O" gives "O", "FROM ORDERS" gives "ORDERS".
  return Trim(alias).empty() ? MainTableName() : alias;
}

void TZSQLParser::SetMainTableName(std::string_view value) {
  SetMainTablePart(value, false);
}
void TZSQLParser::SetMainTableAlias(std::string_view value) {
  SetMainTablePart(value, true);
}

void TZSQLParser::SetMainTable(std::string_view value) {
  // Both parts get the same text: with "X", "FROM ORDERS O" becomes "FROM X X". Without an alias
  // token the first call changes nothing and the result is "FROM X".
  SetMainTableAlias(value);
  SetMainTableName(value);
}

TZSQLParserTablasList TZSQLParser::Tablas() {
  TZSQLParserTablasList list;
  TListOfSQLTokenLists* all = CurrentStatement()->AllTables();
  // The position is kept in the list itself, and TableNameOf and TableAliasOf read the entry it
  // stands on. Nothing in this loop may move it.
  for (all->First(); !all->Eof(); all->Next()) {
    auto* table = dynamic_cast<TSQLTable*>(all->CurrentList());
    // A sub-select in the FROM list has no table name of its own; the tables inside it have their
    // own entries in the list.
    if (table && dynamic_cast<TSQLSelectReference*>(table->DataReference())) continue;
    TZSQLParserTablasItem item;
    item.TableName = TSQLTableList::TableNameOf(all);
    item.TableAlias = TSQLTableList::TableAliasOf(all);
    item.TableNameAlias = Trim(item.TableAlias).empty() ? item.TableName : Trim(item.TableAlias);
    // Duplicates are kept, so a table joined to itself appears once per use, each with its alias.
    list.Items.push_back(std::move(item));
  }
  return list;
}

namespace {

std::string PrefixedName(TSQLSelectField* field) {
  std::string prefix = field->FieldPrefix();
  // No period is added here; the prefix is expected to bring its own separator.
  return Trim(prefix).empty() ? field->FieldName() : prefix + field->FieldName();
}

template <class F>
void ForEachSelectField(TCustomSQLStatement* stm, F f) {
  TListOfSQLTokenLists* all = stm->AllFields();
  for (all->First(); !all->Eof(); all->Next()) {
    if (auto* field = dynamic_cast<TSQLSelectField*>(all->CurrentList())) {
      if (!f(field)) return;
    }
  }
}

}  // namespace

std::vector<std::string> TZSQLParser::FieldNames() {
  std::vector<std::string> out;
  std::vector<std::string> seen;
  ForEachSelectField(CurrentStatement(), [&](TSQLSelectField* field) {
    std::string name = PrefixedName(field);
    // The comparison ignores case but the first spelling is returned: "ID, id, Name" gives "ID"
    // and "Name". Expressions share the empty name, so several of them leave one empty entry.
    std::string key = UpperCase(name);
    for (const std::string& s : seen) {
      if (s == key) return true;
    }
    seen.push_back(key);
    out.push_back(name);
    return true;
  });
  return out;
}

std::vector<std::string> TZSQLParser::FieldNamesWithAlias() {
  std::vector<std::string> out;
  std::vector<std::string> keys;
  ForEachSelectField(CurrentStatement(), [&](TSQLSelectField* field) {
    std::string key = field->FieldAlias();
    // Fields are told apart by this key, not by their prefixed name. "A.ID, B.ID, C.ID X" gives
    // "ID=A.ID" and "X=C.ID"; B.ID is dropped because the key ID is taken.
    if (Trim(key).empty()) key = field->FieldName();
    std::string upper = UpperCase(key);
    for (const std::string& k : keys) {
      if (k == upper) return true;
    }
    keys.push_back(upper);
    out.push_back(key + "=" + PrefixedName(field));
    return true;
  });
  return out;
}

std::string TZSQLParser::GetFieldNameInSentence(std::string_view aFieldName,
                                                std::string_view /*aTableName*/) {
  const std::string wanted = UpperCase(Trim(aFieldName));
  std::string result;
  ForEachSelectField(CurrentStatement(), [&](TSQLSelectField* field) {
    if (UpperCase(Trim(field->FieldName())) == wanted) result = PrefixedName(field);
    // Goes on while the result is blank, so the first match with a non-blank name ends the walk.
    // Aliases are not compared.
    return Trim(result).empty();
  });
  return result;
}

bool TZSQLParser::HaveCrossJoin() {
  const std::string name = MainTableName();
  const std::string alias = MainTableAlias();
  std::string pattern;
  // Name and alias are escaped so that characters with a meaning in a regular expression are taken
  // literally. "FROM ORDERS O, ITEMS" matches at the comma after O, while "FROM ORDERS O JOIN
  // ITEMS" does not.
  if (Trim(alias).empty()) {
    pattern = "\\bFROM\\b\\s+\\b" + TRegEx::Escape(name) + "\\b\\s*[,]";
  } else {
    pattern = "\\bFROM\\b\\s+\\b" + TRegEx::Escape(name) + "\\b\\s+\\b" + TRegEx::Escape(alias) +
              "\\b\\s*[,]";
  }
  return regexMatch(Text(), pattern);
}

bool TZSQLParser::HaveJoin() {
  std::string text = Trim(Text());
  int pos = PosToken(text, {"FROM"}, 0, false);
  if (pos <= 0) return false;
  // The text is cut down step by step, first to FROM and then to the main table, so that a JOIN
  // standing earlier, for instance in a selected sub-query, is not counted. PosToken is 1-based,
  // hence the - 1.
  text = text.substr(size_t(pos - 1));
  pos = PosToken(text, {MainTableName()}, 0, false);
  if (pos <= 0) return false;
  text = text.substr(size_t(pos - 1));
  return PosToken(text, {"JOIN"}, 0, false) > 0;
}

int TZSQLParser::PosToken(std::string_view value, const std::vector<std::string>& words, int limit,
                          bool backward) {
  std::string text(value);
  if (limit <= 0) limit = int(text.size());
  if (!backward) {
    if (!text.empty() && !IsPosTokenSeparator(text[0])) {
      // The added blank gives the first word a separator in front, without which it would not be
      // compared. It also shifts the text by one, so the separator's index in the padded text
      // equals the word's first character in the original: in "SELECT A FROM T" FROM is found at
      // 10. The limit moves along to cover the same characters.
      text.insert(text.begin(), ' ');
      ++limit;
    }
    const int last = std::min<int>(limit, int(text.size()));
    int open = -1;
    std::string word;
    for (int i = 1; i <= last; ++i) {
      char c = text[size_t(i - 1)];
      if (IsPosTokenSeparator(c)) {
        // `open` is the separator before the word, and a word is compared only when the next
        // separator is reached. Looking for FROM in "A FROM" therefore gives -1.
        if (open >= 0 && WordMatches(word, words)) return open;
        open = i;
        word.clear();
      } else if (open >= 0) {
        word += c;
      }
    }
    return -1;
  }
  if (!text.empty() && limit <= int(text.size()) && !IsPosTokenSeparator(text[size_t(limit - 1)])) {
    // Moves the start one character to the right, so that a word ending exactly at the limit has a
    // closing separator and is compared. The blank supplies that separator when the limit is the
    // end of the text.
    text += ' ';
    ++limit;
  }
  const int first = std::min<int>(limit, int(text.size()));
  int close = -1;
  std::string word;
  for (int i = first; i >= 1; --i) {
    char c = text[size_t(i - 1)];
    if (IsPosTokenSeparator(c)) {
      // Scanning from the right finds the last occurrence: JOIN in "A JOIN B JOIN C" gives 10.
      // Here `i` is the separator before the word, so i + 1 is its first character, whether or not
      // the text starts with a separator.
      if (close >= 0 && WordMatches(word, words)) return i + 1;
      close = i;
      word.clear();
    } else if (close >= 0) {
      word.insert(word.begin(), c);
    }
  }
  return -1;
}

std::string TZSQLParser::CleanAndTrim(std::string_view value) {
  return TListOfSQLTokenLists::CleanAndTrim(value);
}

// ---------------------------------------------------------------------------------------------
// TZSQLParserClauses

template <class F>
auto TZSQLParserClauses::OfParsed(F reading) const {
  // The new parser has CompleteFieldNames off, so the same reading called on it takes the direct
  // path and does not come back here. It is destroyed on return, so `reading` has to return a
  // value and no reference into it. Every call costs a full parse.
  TZSQLParser parsed;
  parsed.SQLText().SetText(FOwner->SQLParsed());
  parsed.DoTotalParse();
  return reading(parsed.SQLClauses());
}

std::string TZSQLParserClauses::WhereString() const {
  if (FOwner->CompleteFieldNames()) {
    return OfParsed([](TZSQLParserClauses& c) { return c.WhereString(); });
  }
  TSelectSQLStatement* s = FOwner->SelectStatement();
  return s && s->WhereClause() ? s->WhereClause()->AsString() : std::string();
}

std::string TZSQLParserClauses::GroupByString() const {
  if (FOwner->CompleteFieldNames()) {
    return OfParsed([](TZSQLParserClauses& c) { return c.GroupByString(); });
  }
  TSelectSQLStatement* s = FOwner->SelectStatement();
  return s && s->GroupByClause() ? s->GroupByClause()->AsString() : std::string();
}

std::string TZSQLParserClauses::OrderByString() const {
  if (FOwner->CompleteFieldNames()) {
    return OfParsed([](TZSQLParserClauses& c) { return c.OrderByString(); });
  }
  TSelectSQLStatement* s = FOwner->SelectStatement();
  return s && s->OrderByClause() ? s->OrderByClause()->AsString() : std::string();
}

std::string TZSQLParserClauses::SelectFromString() const {
  if (FOwner->CompleteFieldNames()) {
    return OfParsed([](TZSQLParserClauses& c) { return c.SelectFromString(); });
  }
  TSelectSQLStatement* s = FOwner->SelectStatement();
  if (!s) return "";
  TTokenOffsets map(s);
  TFromBounds b = FromBounds(s, map);
  // With neither tables nor FROM, as in "SELECT 1", the whole statement is the result.
  if (b.listEnd == std::string::npos) return Trim(map.Text());
  return map.Cut(0, b.listEnd);
}

std::string TZSQLParserClauses::SelectFieldsString() const {
  if (FOwner->CompleteFieldNames()) {
    return OfParsed([](TZSQLParserClauses& c) { return c.SelectFieldsString(); });
  }
  TSelectSQLStatement* s = FOwner->SelectStatement();
  if (!s) return "";
  TTokenOffsets map(s);
  TFromBounds b = FromBounds(s, map);
  if (!b.select || !b.from) return "";
  // Cutting between the keywords, and not around the field list, keeps words such as DISTINCT that
  // stand before the first field.
  return map.Cut(map.End(b.select), map.Begin(b.from));
}

std::string TZSQLParserClauses::FromString() const {
  if (FOwner->CompleteFieldNames()) {
    return OfParsed([](TZSQLParserClauses& c) { return c.FromString(); });
  }
  TSelectSQLStatement* s = FOwner->SelectStatement();
  if (!s) return "";
  TTokenOffsets map(s);
  TFromBounds b = FromBounds(s, map);
  if (!b.from) return "";
  // With a FROM but no tables, listEnd is the end of the keyword and the result is just "FROM".
  return map.Cut(map.Begin(b.from), b.listEnd);
}

std::string TZSQLParserClauses::JoinString() const {
  if (FOwner->CompleteFieldNames()) {
    return OfParsed([](TZSQLParserClauses& c) { return c.JoinString(); });
  }
  TSelectSQLStatement* s = FOwner->SelectStatement();
  if (!s || !s->JoinClauseList()) return "";
  TTokenOffsets map(s);
  size_t begin = 0;
  size_t end = 0;
  if (!map.Span(s->JoinClauseList()->TokenList(), begin, end)) return "";
  return map.Cut(begin, end);
}

int TZSQLParserClauses::WherePosition() {
  if (FOwner->CompleteFieldNames()) {
    // This position counts in the SQLParsed text and must not be applied to the owner's own
    // statement text.
    FWherePosition = OfParsed([](TZSQLParserClauses& c) { return c.WherePosition(); });
    return FWherePosition;
  }
  FWherePosition = -1;
  TSelectSQLStatement* s = FOwner->SelectStatement();
  if (s && s->WhereClause() && !Trim(WhereString()).empty()) {
    TTokenOffsets map(s);
    size_t begin = map.Begin(s->WhereClause()->FirstToken());
    // Offsets are 0-based, the result is 1-based: in "SELECT A FROM T WHERE X=1" WHERE has offset
    // 16 and the result is 17.
    if (begin != std::string::npos) FWherePosition = int(begin) + 1;
  }
  return FWherePosition;
}

// ---------------------------------------------------------------------------------------------
// TZSQLParserTablasList

bool TZSQLParserTablasList::Contains(std::string_view tableName) const {
  const std::string wanted = UpperCase(Trim(tableName));
  for (const TZSQLParserTablasItem& item : Items) {
    if (UpperCase(Trim(item.TableName)) == wanted) return true;
  }
  return false;
}

std::string TZSQLParserTablasList::getTableNameAlias(std::string_view tableName) const {
  const std::string wanted = UpperCase(Trim(tableName));
  for (const TZSQLParserTablasItem& item : Items) {
    // With the same table listed twice the first entry wins: "EMP A, EMP B" gives "A" for EMP.
    if (UpperCase(Trim(item.TableName)) == wanted) return item.TableNameAlias;
  }
  // An unknown table falls back to its own name, so a caller gets a usable qualifier without
  // calling Contains first.
  return Trim(tableName);
}

}  // namespace zn::sqlp
