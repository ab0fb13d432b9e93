// Parts that stand for one table of a statement: the item of a FROM list, the table of a JOIN
// clause, the target table of DELETE, INSERT and UPDATE.
//
// A TSQLTable covers the whole item (reference plus optional alias) and owns a data reference
// that covers the reference alone: a plain table (TSQLTableReference: an optional prefix, then
// the name), a stored procedure with parameters (TSQLStoredProcReference: a name and a
// parenthesised list) or a derived table (TSQLSelectReference: a SELECT in parentheses, parsed as
// a sub-statement). A table starts as a plain table; the first "(" the plain table refuses
// switches the reference, and the item's tokens are fed again to the new one. A name after
// blanks ends the reference and becomes the alias (AS is passed over). Tables register in their
// statement's AllTables (and in every owner statement's).
//
// TSQLTableList is the comma-separated list of tables; TableName and TableAlias read its current
// item. For a table part they are the part's own TableName and TableAlias; for an item that is no
// table part, the item's symbol tokens are counted (the first is the name, the second the alias
// unless it is WITH or NOLOCK).
//
// Ownership: a table owns its reference and alias bookmark; a plain table its name bookmark and
// prefix window; a stored procedure its name bookmark and parameter list; a derived table its
// sub-statement. Tokens belong to the statement's holder list.
//
// Errors: ESQLParserException "Alias not allowed for table reference"; ESQLInvalidTokenEncountered
// when a reference switch finds no "(" or an unusable first token; zn::Exception from the setters
// ("Wrong token count ...", "Using table alias is not allowed", "Not table refernce - ..."). A
// setter that raises leaves the chain as it was.
#pragma once

#include <string>
#include <string_view>

#include "sqlparser/sql_expressions.h"

namespace zn::sqlp {

// WITH or NOLOCK as a symbol, without case and blanks around: the words of a table hint.
bool IsTableHintWord(const TSQLTokenObj* token);

class TSQLDataReference : public TSQLStatementPart {
 public:
  using TSQLStatementPart::TSQLStatementPart;
  ZN_SQLP_CLASS_NAME(TSQLDataReference)
};

class TSQLTableReference : public TSQLDataReference {
 public:
  using TSQLDataReference::TSQLDataReference;
  ZN_SQLP_CLASS_NAME(TSQLTableReference)

  // The name token's text (quotes kept); empty before completion.
  std::string TableName() const;
  void SetTableName(std::string_view value);
  // Everything before the name, periods included ("S." for S.T).
  std::string TablePrefix() const;
  // A period is appended unless the value ends with one; an empty value removes the prefix.
  void SetTablePrefix(std::string_view value);
  TSQLTokenListBookmark* TableNameToken() const { return FTableName.get(); }
  TSQLTokenList* TablePrefixies() const { return FTablePrefixies.get(); }

  void ReleaseParseResults() override;
  // False right after a period.
  bool CanParseEnd() override { return !FLastWasPeriod; }
  void DoParseComplete() override;
  void DoParseStarted() override;
  // Notes the last name token received (blanks and table hints the FROM list passes over lie
  // in the window too, but are never received).
  void ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) override;
  void InitializeParse() override;
  bool IsTokenValidAfterStart(TSQLTokenObj* token) override;
  bool IsTokenValidAtStart(TSQLTokenObj* token) override;

 private:
  bool FLastWasPeriod = false;  // never set: a plain table can always end
  TSQLTokenObj* lastName_ = nullptr;
  Owned<TSQLTokenListBookmark> FTableName;
  Owned<TSQLTokenList> FTablePrefixies;
};

class TSQLStoredProcReference : public TSQLDataReference {
 public:
  using TSQLDataReference::TSQLDataReference;
  ZN_SQLP_CLASS_NAME(TSQLStoredProcReference)

  std::string StoredProcedureName() const;
  void SetStoredProcedureName(std::string_view value);
  TSQLExpressionList* StoredProcedureParameters() const { return FStoredProcedureParameters.get(); }

  void ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) override;
  void ReleaseParseResults() override;
  // Ends only at its closing parenthesis.
  bool CanParseEnd() override { return false; }
  void InitializeParse() override;
  // Completed before its ")" (the text ended): the parameter list completes first.
  void DoParseComplete() override;

 private:
  bool FParameterParseStarted = false;
  Owned<TSQLTokenListBookmark> FStoredProcedureNameToken;
  Owned<TSQLExpressionList> FStoredProcedureParameters;
};

class TSQLSelectReference : public TSQLDataReference {
 public:
  using TSQLDataReference::TSQLDataReference;
  ZN_SQLP_CLASS_NAME(TSQLSelectReference)
  TCustomSQLStatement* SelectStm() const { return FSelectStm.get(); }

  void ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) override;
  void ReleaseParseResults() override;
  bool CanParseEnd() override { return false; }
  void InitializeParse() override;

 private:
  bool FFirstToken = true;
  Owned<TCustomSQLStatement> FSelectStm;
};

class TSQLTable : public TSQLStatementPart {
 public:
  using TSQLStatementPart::TSQLStatementPart;
  ZN_SQLP_CLASS_NAME(TSQLTable)

  TSQLDataReference* DataReference() const { return FDataReference.get(); }
  bool IsAliasAllowed() const { return FIsAliasAllowed; }
  void SetIsAliasAllowed(bool value) { FIsAliasAllowed = value; }
  // The alias token's text; empty without alias.
  std::string TableAlias() const;
  void SetTableAlias(std::string_view value);
  TSQLTokenListBookmark* TableAliasToken() const { return FTableAlias.get(); }
  // The plain table's name and prefix, a stored procedure's name; empty for a derived table
  // (writing raises for any reference but a plain table).
  std::string TableName() const;
  void SetTableName(std::string_view value);
  std::string TablePrefix() const;
  void SetTablePrefix(std::string_view value);
  // The reference as a plain table, or nil.
  TSQLTableReference* TableReference() const { return tableRef_; }

  void ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) override;
  void ReleaseParseResults() override;
  bool CanParseEnd() override;
  void DoParseComplete() override;
  void DoParseStarted() override;

 private:
  void ParseAlias(TSQLTokenObj* token);
  void SwitchDataReference();

  Owned<TSQLDataReference> FDataReference;
  bool FIsAliasAllowed = true;
  bool FLastWasDelmitier = false;
  Owned<TSQLTokenListBookmark> FTableAlias;
  bool FIgnoreToken = false;
  TSQLTableReference* tableRef_ = nullptr;  // the reference while it is a plain table
  bool registered_ = false;                 // in the statement's AllTables
};

class TSQLTableList : public TSQLStatementPartList {
 public:
  TSQLTableList(TMakeKey key, TCustomSQLStatement* ownerStatement)
      : TSQLStatementPartList(key, ownerStatement, PartClassOf<TSQLTable>()) {}
  ZN_SQLP_CLASS_NAME(TSQLTableList)

  // The name and alias of this list's current item.
  std::string TableName() { return TableNameOf(this); }
  std::string TableAlias() { return TableAliasOf(this); }
  // The same readings for any list of token lists whose current item is a table (a statement's
  // AllTables registry, for instance): trimmed, CR, LF and TAB removed; empty at Bof or Eof.
  static std::string TableNameOf(TListOfSQLTokenLists* list);
  static std::string TableAliasOf(TListOfSQLTokenLists* list);
  // The readings of one item.
  static std::string GetTableItemText(TSQLTokenList* item, bool alias);
};

}  // namespace zn::sqlp
