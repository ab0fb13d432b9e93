// The join analyser's parser: a statement parser that parses a whole SELECT in one call and
// reads it as a caller needs it: the main table (the first table of the FROM list), the tables
// of the statement and its sub-statements, the selected field names, the statement cut into
// clause texts, and whether it joins; and it writes the statement back with its columns
// qualified and further tables joined (SQLParsed, with a table dictionary: zdicc_tables.h, and
// join descriptions: zsql_join_list.h).
//
// Use: put the text into SQLText() (it is normalised), call DoTotalParse(), then read
// CurrentStatement() (its AllTables with TSQLTableList::TableNameOf / TableAliasOf) or the
// readings below. Parse errors of the statement leave DoTotalParse as exceptions; the readings
// never raise for a missing table or a statement that is no SELECT (empty results, no change),
// but the main-table setters refuse a text that is not one name.
//
// Table names and aliases are those of the table parts (so "T AS A", "S.T A" and quoted names
// read right); clause texts are cut at the token positions of the parsed clauses (so a WHERE or
// a JOIN inside a sub-select or a CASE does not move a cut).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sqlanalysis/zdicc_tables.h"
#include "sqlanalysis/zsql_join_list.h"
#include "sqlparser/select_statement.h"

namespace zn::sqlp {

class TZSQLParser;

// The statement cut into clause texts; all empty when the statement is no SELECT. With the
// owner's CompleteFieldNames they are cut from its SQLParsed text (parsed again).
class TZSQLParserClauses {
 public:
  explicit TZSQLParserClauses(TZSQLParser* owner) : FOwner(owner) {}
  // "SELECT fields FROM tables" (up to the end of the FROM list), trimmed.
  std::string SelectFromString() const;
  // The text between SELECT and FROM (DISTINCT included), trimmed.
  std::string SelectFieldsString() const;
  // "FROM tables", trimmed.
  std::string FromString() const;
  // The join clauses, from the first join word to the end of the last ON condition, trimmed.
  std::string JoinString() const;
  // The WHERE condition without its keyword (the clause's own text, trailing blanks kept).
  std::string WhereString() const;
  // The GROUP BY and ORDER BY items without their keywords.
  std::string GroupByString() const;
  std::string OrderByString() const;
  // 1-based position of the WHERE keyword in the statement's text; -1 without condition.
  int WherePosition();

 private:
  // A reading of the clauses of the owner's SQLParsed text.
  template <class F>
  auto OfParsed(F reading) const;

  TZSQLParser* FOwner;
  int FWherePosition = -1;
};

struct TZSQLParserTablasItem {
  std::string Expresion;  // never filled here
  std::string TableName;
  std::string TableAlias;
  std::string TableNameAlias;  // the alias, or the name when there is no alias
};

class TZSQLParserTablasList {
 public:
  std::vector<TZSQLParserTablasItem> Items;
  // Some item's TableName equals `tableName` (trimmed, without case).
  bool Contains(std::string_view tableName) const;
  // The TableNameAlias of the first item named `tableName`; else `tableName` trimmed.
  std::string getTableNameAlias(std::string_view tableName) const;
};

class TZSQLParser : public TAdvancedSQLParser {
 public:
  // With a dictionary of its own (owned), or with `diccTablas` (the caller's) when given.
  TZSQLParser();
  explicit TZSQLParser(TZDiccTables* diccTablas);
  ~TZSQLParser() override;

  // The table dictionary. Writing frees the one the parser owns and holds the new one (the
  // caller's).
  TZDiccTables* DiccTablas() const { return FDiccTablas; }
  void SetDiccTablas(TZDiccTables* diccTablas);
  // The metadata connection of the dictionary (copied into the held dictionary).
  TZDiccConnection* Connection() const { return FConnection; }
  void SetConnection(TZDiccConnection* connection);

  // ---- Parsed SQL (zsql_parsed.cpp)
  // With CompleteFieldNames (false after construction), SQLParsed qualifies bare columns and
  // injects Joins, and the clause texts are cut from SQLParsed instead of the statement text.
  bool CompleteFieldNames() const { return FCompleteFieldNames; }
  void SetCompleteFieldNames(bool value) { FCompleteFieldNames = value; }
  // The tables to join (empty after construction); writing replaces the held list.
  TZSQLParserJoinList& Joins() { return *FJoinList; }
  void SetJoins(std::unique_ptr<TZSQLParserJoinList> joins);
  // Loads every table of the statement into the dictionary; then, without CompleteFieldNames,
  // the statement's text trimmed. With it: the statement written back with every column the
  // dictionary places in a table of the statement (or a select field's name used bare)
  // qualified by its table's alias (the main table for select fields), except inside and after
  // a sub-select; then, when Joins holds items, their tables and conditions injected (after the
  // FROM list for a comma list, else after the join clauses; bracketed by comment markers
  // carrying Joins.SQLLabel when it is set); normalised and trimmed. Parse errors raise.
  std::string SQLParsed();
  // `aSQL` with its main table's alias replaced by the table's name (the alias dropped, columns
  // written with the alias or bare written with the name), runs of blank lines collapsed.
  static std::string TableAliasReplace(std::string_view aSQL);

  TZSQLParserClauses& SQLClauses() { return *FSQLClauses; }

  // Parses the whole text from its beginning (see LastToken).
  void DoTotalParse();
  // Reset, then NextToken until the end token; returns stEnd.
  TSQLToken LastToken();

  // The first table of the FROM list: its name, its alias, and the alias or else the name.
  std::string MainTableName();
  std::string MainTableAlias();
  std::string MainTable();
  // Rewrite the name or alias token in place. The text is tokenised: it must be one name (plain
  // or quoted, which then gives the token its kind and quotes), else zn::Exception (the
  // token-count message, or "Not a single name: ..."), and nothing changes; an empty alias
  // empties the alias token. A table without alias is left without one. MainTable writes the
  // alias, then the name.
  void SetMainTableName(std::string_view value);
  void SetMainTableAlias(std::string_view value);
  void SetMainTable(std::string_view value);

  // A new list of the tables of the statement and its sub-statements, in registry order; derived
  // tables are left out.
  TZSQLParserTablasList Tablas();
  // Every select field as prefix + name (the name alone without prefix; empty for an
  // expression), each once (without case), in order of first appearance.
  std::vector<std::string> FieldNames();
  // "key=value" per select field: key the alias (or the name), value as in FieldNames; the first
  // of each key (without case).
  std::vector<std::string> FieldNamesWithAlias();
  // The prefixed name of the first select field named `aFieldName` (trimmed, without case);
  // empty when none. `aTableName` plays no part.
  std::string GetFieldNameInSentence(std::string_view aFieldName, std::string_view aTableName);

  // The FROM list names more tables than the main one (a comma after it).
  bool HaveCrossJoin();
  // A JOIN follows the main table after FROM.
  bool HaveJoin();

  // Whole-word search in `text` for any of `words` (trimmed, without case). Separators: NUL,
  // TAB, LF, CR, blank, ( ) , - and the period. Forward: the 1-based position of the word's
  // first character (for a text that starts with a separator, one less); a word not followed by
  // a separator inside the range is not compared. Backward: from `limit` down, a word not
  // preceded by a separator is not compared. limit 0: the whole text. -1 when none matches.
  static int PosToken(std::string_view text, const std::vector<std::string>& words, int limit,
                      bool backward);
  // Trimmed, every CR, LF and TAB removed.
  static std::string CleanAndTrim(std::string_view value);
  static std::uint8_t BoolToInt(bool b, std::uint8_t falseValue, std::uint8_t trueValue) {
    return b ? trueValue : falseValue;
  }

  // The current statement as a SELECT, or nil.
  TSelectSQLStatement* SelectStatement();
  // The statement's text (the text the clause cuts are taken from).
  std::string StatementText();

 private:
  TSQLTable* MainTablePart();
  std::string GetMainTablePart(bool alias);
  void SetMainTablePart(std::string_view value, bool alias);

  std::unique_ptr<TZSQLParserClauses> FSQLClauses;
  TZDiccTables* FDiccTablas = nullptr;
  std::unique_ptr<TZDiccTables> ownDicc_;  // the dictionary the parser made (when it holds it)
  TZDiccConnection* FConnection = nullptr;
  bool FCompleteFieldNames = false;
  std::unique_ptr<TZSQLParserJoinList> FJoinList;
};

}  // namespace zn::sqlp
