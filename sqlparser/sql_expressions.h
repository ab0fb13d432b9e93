// Expressions: select-list values, WHERE, HAVING and JOIN ON conditions, INSERT values and
// function arguments.
//
// An expression is parsed without operator precedence into a flat chain of typed sub-parts
// (operands and operators); an operand may itself be a parenthesised sub-expression, a function
// call with its argument list, or a sub-select parsed as a statement of its own (owned by the
// expression's statement, so its tables reach the enclosing statement's AllTables).
//
// The kind of each operand is decided by a small look-ahead scan (TSQLExpressionScan, also
// available as a part of its own, TSQLExpressionPartBuilder) that watches one to three tokens. Once it has decided, the expression creates the part of that
// kind and feeds it the scanned tokens again; the part usually refuses the token that made the
// decision (a blank and the next word, an operator), which then starts the next scan. At the end
// of the expression a scanner holding only a suggestion is still turned into a part.
//
// CASE ... END: an expression counts the CASE and END words it reads at its own level and cannot
// end while a CASE is open, so a clause keyword or a comma inside the CASE does not end it.
//
// Every class follows the statement-part protocol (sql_statement_part.h). Ownership: an
// expression owns its sub-parts (the chain) and the bookmark of its pending scan, a
// sub-expression its body, a function its argument list, a sub-select its statement.
//
// Errors: ESQLParserException when a WHERE, ON or HAVING clause does not start with its keyword;
// zn::Exception "Subexpression must start with \"(\"" and the token-count message of
// FunctionName; a closing parenthesis that no sub-part takes marks the expression invalid, a
// function name not followed by "(" marks the function invalid (further tokens raise).
#pragma once

#include <string>
#include <string_view>

#include "sqlparser/sql_statement_part.h"

namespace zn::sqlp {

enum TSQLExpressionPartType {
  eptUnknown,
  eptMultipart,
  eptFieldRef,
  eptConstant,
  eptFunction,
  eptOperator,
  eptSubSelect,
  eptUnrecognized,
};
enum TSQLExpressionBuilderState {
  ebsNoTokensParsed,
  ebsSymbolParsed,
  ebsLParenScanned,
  ebsAfterSymbolSequence,
  ebsScanDone,
};
enum TSQLExpressionBuilderDecision { ebdInsufficientInfo, ebdSuggestion, ebdFinaldecision };

class TSQLExpression;
class TSQLFunctionParamsList;

class TSQLExpressionBase : public TSQLStatementPart {
 public:
  using TSQLStatementPart::TSQLStatementPart;
  ZN_SQLP_CLASS_NAME(TSQLExpressionBase)
  virtual TSQLExpressionPartType ExpressionType() const = 0;
};

// A link of an expression's chain.
class TSQLExpressionPart : public TSQLExpressionBase {
 public:
  using TSQLExpressionBase::TSQLExpressionBase;
  ZN_SQLP_CLASS_NAME(TSQLExpressionPart)
  TSQLExpressionPart* NextExpressionPart() const { return FNextExpressionPart; }
  TSQLExpressionPart* PreviousExpressionPart() const { return FPreviousExpressionPart; }

 private:
  friend class TSQLMultipartExpression;
  TSQLExpressionPart* FNextExpressionPart = nullptr;
  TSQLExpressionPart* FPreviousExpressionPart = nullptr;
};

// The look-ahead scanner's decision on the tokens it has read: the state machine alone, with no
// window of its own. Blanks and comments before the first token are to be kept from it.
struct TSQLExpressionScan {
  TSQLExpressionBuilderDecision decision = ebdInsufficientInfo;
  TSQLExpressionPartType type = eptUnknown;
  TSQLExpressionBuilderState state = ebsNoTokensParsed;

  void Reset() { *this = TSQLExpressionScan(); }
  // False right after an opening parenthesis.
  bool CanParseEnd() const { return state != ebsLParenScanned; }
  // Reads the next token (`statement` tells the operators). A first token of a kind no operand
  // starts with and a token read after the final decision fail assertions.
  void Read(TCustomSQLStatement* statement, TSQLTokenObj* token);

 private:
  void Final(TSQLExpressionPartType decided);
};

// The look-ahead scanner as a part of its own. Blanks and comments before its first token are not
// even positioned on. (Expressions run the scan without a window, see TSQLMultipartExpression.)
class TSQLExpressionPartBuilder : public TSQLExpressionBase {
 public:
  using TSQLExpressionBase::TSQLExpressionBase;
  ZN_SQLP_CLASS_NAME(TSQLExpressionPartBuilder)

  TSQLExpressionBuilderDecision Decision() const { return FScan.decision; }
  TSQLExpressionBuilderState ScanState() const { return FScan.state; }
  // The decided type.
  TSQLExpressionPartType ExpressionType() const override { return FScan.type; }
  // False right after an opening parenthesis.
  bool CanParseEnd() override { return FScan.CanParseEnd(); }
  void InitializeParse() override;
  void ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) override;
  // Completes the scanner and returns a new part of the decided type, its window starting
  // (strictly) at the scanner's first token. The caller owns it.
  virtual Owned<TSQLExpressionPart> CreateExpressionPart();
  // The type a first token decides on its own (operators, constants, other single tokens);
  // eptUnknown when the scan needs more tokens.
  static TSQLExpressionPartType DecisiveType(TSQLStatementPart* part, TSQLTokenObj* token);
  // A new part of `type` for `statement`.
  static Owned<TSQLExpressionPart> NewPart(TSQLExpressionPartType type,
                                           TCustomSQLStatement* statement);

 private:
  TSQLExpressionScan FScan;
};

// A string, parameter or number; completes on its token.
class TSQLExpressionConstant : public TSQLExpressionPart {
 public:
  using TSQLExpressionPart::TSQLExpressionPart;
  ZN_SQLP_CLASS_NAME(TSQLExpressionConstant)
  TSQLExpressionPartType ExpressionType() const override { return eptConstant; }
  void ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) override;
};

// An operator word or sign; completes on its token.
class TSQLExpressionOperator : public TSQLExpressionPart {
 public:
  using TSQLExpressionPart::TSQLExpressionPart;
  ZN_SQLP_CLASS_NAME(TSQLExpressionOperator)
  TSQLExpressionPartType ExpressionType() const override { return eptOperator; }
  void ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) override;
};

// Any other single token (a comma, "=" sign variants the scanner does not know, ...).
class TSQLUnrecognizedExpression : public TSQLExpressionPart {
 public:
  using TSQLExpressionPart::TSQLExpressionPart;
  ZN_SQLP_CLASS_NAME(TSQLUnrecognizedExpression)
  TSQLExpressionPartType ExpressionType() const override { return eptUnrecognized; }
  void ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) override;
};

class TSQLMultipartExpression : public TSQLExpressionPart {
 public:
  using TSQLExpressionPart::TSQLExpressionPart;
  ZN_SQLP_CLASS_NAME(TSQLMultipartExpression)
  TSQLExpressionPartType ExpressionType() const override { return eptMultipart; }

  TSQLExpressionPart* FirstSubPart() const { return FFirstSubPart; }
  TSQLExpressionPart* LastSubPart() const { return FLastSubPart; }
  TSQLExpressionPart* ExpressionPartInParse() const { return FExpressionPartInParse; }
  // Number of CASE words read at this level and not yet closed by END.
  int OpenCaseCount() const { return openCase_; }

  void ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) override;
  void ReleaseParseResults() override;
  bool CanParseEnd() override;
  void DoParseComplete() override;
  void InitializeParse() override;

 protected:
  void CreatePartFromScanner();
  // Links `part` at the end of the chain and makes it the part in parse.
  TSQLExpressionPart* AppendSubPart(Owned<TSQLExpressionPart> part);
  void FreeSubParts();

  TSQLExpressionPart* FExpressionPartInParse = nullptr;
  // The operand being scanned: the scan's state and a bookmark on its first token (on the
  // chain's own list, so deleting that token moves it on like the start of a window). The scan
  // needs no window, and none of its own on the part stack: while it runs this expression's
  // CanParseEnd is the scan's (no sub-part is in parse then).
  bool FScanning = false;
  TSQLExpressionScan FScan;
  Owned<TDoubleListBookmark> FScanStart;
  TSQLExpressionPart* FFirstSubPart = nullptr;  // owned chain
  bool FInPartParse = false;
  TSQLExpressionPart* FLastSubPart = nullptr;

 private:
  int openCase_ = 0;
  int refeedDepth_ = 0;
};

// An expression interpreted from its first token.
class TSQLExpression : public TSQLMultipartExpression {
 public:
  using TSQLMultipartExpression::TSQLMultipartExpression;
  ZN_SQLP_CLASS_NAME(TSQLExpression)
  void InitializeParse() override;
};

// A keyword ("WHERE", "ON", "HAVING"), then an expression. AsString reads without the keyword;
// writing puts the keyword in front unless the text starts with it.
class TSQLKeywordExpression : public TSQLMultipartExpression {
 public:
  using TSQLMultipartExpression::TSQLMultipartExpression;
  ZN_SQLP_CLASS_NAME(TSQLKeywordExpression)
  std::string AsString() const override;
  void SetAsString(std::string_view value) override;
  void ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) override;
  void InitializeParse() override;

 protected:
  virtual const char* Keyword() const = 0;
  virtual const char* StartMessage() const = 0;
};

class TSQLWhereExpression : public TSQLKeywordExpression {
 public:
  using TSQLKeywordExpression::TSQLKeywordExpression;
  ZN_SQLP_CLASS_NAME(TSQLWhereExpression)

 protected:
  const char* Keyword() const override { return "WHERE"; }
  const char* StartMessage() const override;
};

class TJoinOnPredicate : public TSQLKeywordExpression {
 public:
  using TSQLKeywordExpression::TSQLKeywordExpression;
  ZN_SQLP_CLASS_NAME(TJoinOnPredicate)

 protected:
  const char* Keyword() const override { return "ON"; }
  const char* StartMessage() const override;
};

class THavingClause : public TSQLKeywordExpression {
 public:
  using TSQLKeywordExpression::TSQLKeywordExpression;
  ZN_SQLP_CLASS_NAME(THavingClause)

 protected:
  const char* Keyword() const override { return "HAVING"; }
  const char* StartMessage() const override;
};

// "(" expression ")"; the parentheses belong to the sub-expression.
class TSQLSubExpression : public TSQLExpressionPart {
 public:
  using TSQLExpressionPart::TSQLExpressionPart;
  ZN_SQLP_CLASS_NAME(TSQLSubExpression)
  TSQLExpressionPartType ExpressionType() const override { return eptMultipart; }
  TSQLExpression* ExpressionBody() const { return FExpressionBody.get(); }

  void ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) override;
  void ReleaseParseResults() override;
  bool CanParseEnd() override { return false; }
  void InitializeParse() override;
  // Completed before its ")" (the text ended): the body completes first.
  void DoParseComplete() override;

 private:
  Owned<TSQLExpression> FExpressionBody;
};

// name "(" arguments ")"; the closing parenthesis belongs to the function.
class TSQLExpressionFunction : public TSQLExpressionPart {
 public:
  using TSQLExpressionPart::TSQLExpressionPart;
  ZN_SQLP_CLASS_NAME(TSQLExpressionFunction)
  TSQLExpressionPartType ExpressionType() const override { return eptFunction; }
  TSQLFunctionParamsList* FunctionParameters() const { return FFunctionParameters.get(); }
  TSQLTokenListBookmark* FunctionNameToken() const { return FFunctionNameToken.get(); }
  // The name token's text (quotes kept); empty without one.
  std::string FunctionName() const;
  // Replaces the name token by the one token of `value` (zn::Exception "Wrong token count ..."
  // with "Function name" otherwise). Not re-parsed.
  void SetFunctionName(std::string_view value);

  void ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) override;
  void ReleaseParseResults() override;
  bool CanParseEnd() override { return false; }
  void InitializeParse() override;
  // Completed before its ")" (the text ended): the argument list completes first.
  void DoParseComplete() override;

 private:
  Owned<TSQLTokenListBookmark> FFunctionNameToken;
  Owned<TSQLFunctionParamsList> FFunctionParameters;
  bool FParameterParseStarted = false;
};

// "(" SELECT ... ")": a statement of the class registered for SELECT, owned by the expression's
// statement; the parentheses belong to the sub-select part.
class TSQLExpressionSubselect : public TSQLExpressionPart {
 public:
  using TSQLExpressionPart::TSQLExpressionPart;
  ZN_SQLP_CLASS_NAME(TSQLExpressionSubselect)
  TSQLExpressionPartType ExpressionType() const override { return eptSubSelect; }
  TCustomSQLStatement* SelectStm() const { return FSelectStm.get(); }

  void ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) override;
  void ReleaseParseResults() override;
  bool CanParseEnd() override { return false; }
  void InitializeParse() override;

 private:
  bool FFirstToken = true;
  Owned<TCustomSQLStatement> FSelectStm;
};

// A comma-separated list of expressions.
class TSQLExpressionList : public TSQLStatementPartList {
 public:
  TSQLExpressionList(TMakeKey key, TCustomSQLStatement* ownerStatement)
      : TSQLStatementPartList(key, ownerStatement, PartClassOf<TSQLExpression>()) {}
  ZN_SQLP_CLASS_NAME(TSQLExpressionList)
};

// A function's arguments; with AllowAsterixParam a "*" argument is a field reference "*".
class TSQLFunctionParamsList : public TSQLExpressionList {
 public:
  using TSQLExpressionList::TSQLExpressionList;
  ZN_SQLP_CLASS_NAME(TSQLFunctionParamsList)
  bool AllowAsterixParam() const { return FAllowAsterixParam; }
  void SetAllowAsterixParam(bool value) { FAllowAsterixParam = value; }
  Owned<TSQLStatementPart> CreateNewPart(TSQLTokenObj* token) override;

 private:
  bool FAllowAsterixParam = false;
};

// ---- Helpers shared by the part classes of this parser.

// A blank run or a comment.
inline bool IsBlankOrComment(const TSQLTokenObj* token) {
  return token->TokenType() == stDelimitier || token->TokenType() == stComment;
}
// Puts `list`'s cursor on its last token that is no blank, comment or placeholder (on its last
// token when there is none).
void LastTextToken(TSQLTokenList* list);
// Moves `part`'s window end (not strict) onto `owner`'s cursor token unless `token` already is
// the part's last token. `owner`'s cursor must be on `token`.
void ExtendWindowTo(TSQLTokenList* part, TSQLTokenList* owner, TSQLTokenObj* token);
// Tokenises `value` (normalised) and trims blanks at both ends.
std::vector<std::unique_ptr<TSQLTokenObj>> TokensOfArgument(std::string_view value);
// TokensOfArgument, raising the "Wrong token count" message unless exactly one token remains.
std::unique_ptr<TSQLTokenObj> SingleTokenArgument(std::string_view value, const char* what);
// Replaces the token under `bookmark` (in the chain) by `token`; the old one is freed by the
// chain's holder.
void ReplaceBookmarkedToken(TSQLTokenListBookmark* bookmark, std::unique_ptr<TSQLTokenObj> token);
// The argument list of a call, after its name: blanks and comments pass, then "(" opens the
// list (anything else marks `part` invalid); the list takes the tokens up to its ")", which
// completes `part`. `part` has already positioned on `token`.
void FeedCallArguments(TSQLStatementPart* part, TSQLStatementPartList* list, bool& listStarted,
                       TSQLTokenObj* token);
// A parenthesised sub-select, after its "(": the symbol SELECT makes `stm` (the class
// registered for SELECT, owned by `part`'s statement); later tokens go to it; the ")" that it
// can end at finishes it and completes `part`. Before SELECT only blanks and comments may come
// (anything else: ESQLInvalidTokenEncountered for `part`).
void FeedSubSelect(TSQLStatementPart* part, Owned<TCustomSQLStatement>& stm, TSQLTokenObj* token);
// Completes an unfinished argument list at `part`'s cursor (before `part` itself completes).
void CompleteArgumentsAtCursor(TSQLStatementPart* part, TSQLStatementPartList* list);
// Completes `part` with its window ending just before `token` (at its last token when `token`
// is not in it).
void CompletePartBefore(TSQLStatementPart* part, TSQLTokenObj* token);
// Completes a part list with its token window ending just before `token` (at its previous
// token when `token` is not in it).
void CompleteListBefore(TSQLStatementPartList* list, TSQLTokenObj* token);
// Feeds every token of `part` from its cursor on to `part`'s own ExecuteTokenAdded, following
// the part's cursor (a nested re-feed that moves it on is not repeated).
void RefeedFromCursor(TSQLStatementPart* part);

}  // namespace zn::sqlp
