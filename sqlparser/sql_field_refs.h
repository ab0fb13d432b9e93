// Parts that name columns: field references ([prefix.]name, or "*"), the ORDER BY and GROUP BY
// items (a field reference, a column number or a function call) and three part lists: column
// lists (TSQLFieldList), ORDER BY and GROUP BY (which also take their two keywords).
//
// A field reference never decides on its own when it ends, except after "*": its container ends
// it at a comma, a keyword or an operator (CompleteParseAtPreviousToken); on completion it walks
// back over blanks and comments to its name; the prefix window runs up to the name, dot
// included. A field reference registers in its statement's AllFieldReferences while parsed.
//
// An ORDER BY item is an expression, optionally ASC or DESC, optionally NULLS FIRST or NULLS
// LAST; every completed item has a null-handling window (the NULLS tokens or one placeholder).
// A GROUP BY item completes as soon as its reference does, else at the list's next comma.
//
// Errors: ESQLInvalidTokenEncountered with the field-reference messages; ESQLParserException
// for lists not starting with their keywords and for NULLS not followed by FIRST or LAST;
// zn::Exception "Wrong token count in argument for %s: expected %d actual %d" from the setters.
#pragma once

#include <string>
#include <string_view>

#include "sqlparser/sql_expressions.h"

namespace zn::sqlp {

enum TSecondaryFieldReferenceType { sfrUnknown, sfrField, sfrFieldNumber, sfrFunction };
enum TOrderByNullHandling { onhNotSpecified, onhNullsFirst, onhNullLast };

class TSQLFieldReference : public TSQLExpressionPart {
 public:
  using TSQLExpressionPart::TSQLExpressionPart;
  ZN_SQLP_CLASS_NAME(TSQLFieldReference)
  TSQLExpressionPartType ExpressionType() const override { return eptFieldRef; }

  // The name token's text (quotes kept); empty without a name (before completion).
  std::string FieldName() const;
  // Replaces the name token by the one token of `value`; not re-parsed.
  void SetFieldName(std::string_view value);
  // The prefix tokens' text, its final dot included.
  std::string FieldPrefix() const;
  // A dot is appended unless the value ends with one; the prefix tokens are replaced. An empty
  // value removes the prefix.
  void SetFieldPrefix(std::string_view value);
  TSQLTokenListBookmark* FieldNameToken() const { return FFieldName.get(); }
  TSQLTokenList* FieldPrefixies() const { return FFieldPrefixies.get(); }

  void ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) override;
  void ReleaseParseResults() override;
  // False right after a dot.
  bool CanParseEnd() override { return !FLastWasPeriod; }
  void InitializeParse() override;
  void DoParseComplete() override;
  void DoParseStarted() override;
  std::string GetInvalidTokenMessage(TSQLTokenObj* token) override;
  bool IsTokenValidAfterStart(TSQLTokenObj* token) override;
  bool IsTokenValidAtStart(TSQLTokenObj* token) override { return CanStartWith(token); }
  // Whether a reference can start with the token: a name, a quoted name or "*".
  static bool CanStartWith(const TSQLTokenObj* token);

 private:
  Owned<TSQLTokenListBookmark> FFieldName;
  Owned<TSQLTokenList> FFieldPrefixies;
  bool FLastWasPeriod = false;  // a name is expected next
  bool registered_ = false;     // in the statement's AllFieldReferences
};

// Wraps a field reference, a column number (a constant) or a function call.
class TSecondaryFieldReference : public TSQLStatementPart {
 public:
  using TSQLStatementPart::TSQLStatementPart;
  ZN_SQLP_CLASS_NAME(TSecondaryFieldReference)
  TSQLStatementPart* Reference() const { return FReference.get(); }
  TSecondaryFieldReferenceType ReferenceType() const { return FReferenceType; }

  void ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) override;
  void ReleaseParseResults() override;
  bool CanParseEnd() override;
  void InitializeParse() override;
  void DoParseComplete() override;
  // The reference becomes a function, fed again from this part's first token.
  void SwitchToFunction();

 protected:
  Owned<TSQLStatementPart> FReference;
  TSecondaryFieldReferenceType FReferenceType = sfrUnknown;
};

class TSQLGroupByReference : public TSecondaryFieldReference {
 public:
  using TSecondaryFieldReference::TSecondaryFieldReference;
  ZN_SQLP_CLASS_NAME(TSQLGroupByReference)
  void ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) override;
};

class TSQLOrderByReference : public TSecondaryFieldReference {
 public:
  using TSecondaryFieldReference::TSecondaryFieldReference;
  ZN_SQLP_CLASS_NAME(TSQLOrderByReference)

  TOrderByNullHandling NullHandling() const { return FNullHandling; }
  // Rewrites the null-handling window: a placeholder, then " NULLS FIRST" or " NULLS LAST".
  void SetNullHandling(TOrderByNullHandling value);
  // The ASC or DESC token's text; empty without.
  std::string OrderDescriptorStr() const;
  // Replaces the descriptor, or appends a blank and the new token after the item.
  void SetOrderDescriptorStr(std::string_view value);
  bool OrderedAscending() const;
  void SetOrderedAscending(bool value);
  // The reference as a field reference; nil unless ReferenceType is sfrField.
  TSQLFieldReference* OrderField() const;
  TSQLTokenList* NullHandlingTokens() const { return FNullHandlingTokens.get(); }

  void ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) override;
  void ReleaseParseResults() override;
  void InitializeParse() override;
  void DoParseComplete() override;

 private:
  TOrderByNullHandling FNullHandling = onhNotSpecified;
  Owned<TSQLTokenList> FNullHandlingTokens;
  Owned<TSQLTokenListBookmark> FOrderDescriptor;
};

// A comma-separated list of column names (INSERT's column list).
class TSQLFieldList : public TSQLStatementPartList {
 public:
  TSQLFieldList(TMakeKey key, TCustomSQLStatement* ownerStatement)
      : TSQLStatementPartList(key, ownerStatement, PartClassOf<TSQLFieldReference>()) {}
  ZN_SQLP_CLASS_NAME(TSQLFieldList)
};

// "<FIRST> BY item, item ...": ORDER BY and GROUP BY.
class TSQLKeywordPartList : public TSQLStatementPartList {
 public:
  ZN_SQLP_CLASS_NAME(TSQLKeywordPartList)
  // The list's text without its two keywords and the blanks after each.
  std::string AsString() override;
  // "order by " / "group by " is put in front unless the text starts with it. An empty or
  // blank text leaves an empty list standing on a placeholder.
  void SetAsString(std::string_view value) override;
  void ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) override;
  void InitializeParse() override;
  bool InItemList() const { return inItemList_; }

 protected:
  using TSQLStatementPartList::TSQLStatementPartList;
  virtual const char* FirstKeyword() const = 0;
  virtual const char* NotFirstMessage() const = 0;
  virtual const char* NoByMessage() const = 0;

 private:
  bool inItemList_ = false;
  bool keywordSeen_ = false;
};

class TSQLOrderByList : public TSQLKeywordPartList {
 public:
  TSQLOrderByList(TMakeKey key, TCustomSQLStatement* ownerStatement)
      : TSQLKeywordPartList(key, ownerStatement, PartClassOf<TSQLOrderByReference>()) {}
  ZN_SQLP_CLASS_NAME(TSQLOrderByList)
  // The typed current item (CurrentItem is the untyped one).
  TSQLOrderByReference* CurrentOrderByItem() const {
    return static_cast<TSQLOrderByReference*>(CurrentList());
  }

 protected:
  const char* FirstKeyword() const override { return "ORDER"; }
  const char* NotFirstMessage() const override;
  const char* NoByMessage() const override;
};

class TSQLGroupByList : public TSQLKeywordPartList {
 public:
  TSQLGroupByList(TMakeKey key, TCustomSQLStatement* ownerStatement)
      : TSQLKeywordPartList(key, ownerStatement, PartClassOf<TSQLGroupByReference>()) {}
  ZN_SQLP_CLASS_NAME(TSQLGroupByList)

 protected:
  const char* FirstKeyword() const override { return "GROUP"; }
  const char* NotFirstMessage() const override;
  const char* NoByMessage() const override;
};

}  // namespace zn::sqlp
