// Message texts of the SQL parser, kept exactly as the messages read (spelling included).
// Where a text holds %s or %d it is a Format pattern (rtl/format.h).
#pragma once

namespace zn::sqlp {

// Lists, windows and bookmarks.
inline constexpr const char* kCantDeleteHeadOrTail = "Can't delete Head or Tail node";
// In this header, inline gives each constant one definition shared by all files that include it,
// and constexpr makes the pointer itself const, so no code can redirect a message at run time.
inline constexpr const char* kNoHeadNode = "Invalid link list - no head node";
inline constexpr const char* kNoCurrentItem =
    "Either Bof or Eof is true - no current item for the operation";
inline constexpr const char* kNoItemsInList = "There is no items in the list";
inline constexpr const char* kCursorNotInList = "New cursor is not part of the list";
inline constexpr const char* kCantAddMasterList = "Can't add master list to the data users list";
// Takes one string argument, unlike the plain texts around it. Adding or removing a placeholder in
// a text means changing the arguments wherever it is formatted.
inline constexpr const char* kNotMirroringList = "List is not a mirroring list: %s";
inline constexpr const char* kListsDoNotShareData = "Lists do not share data: %s";
inline constexpr const char* kCantSetStartEnd = "Can't set the start or end postions";
inline constexpr const char* kInvalidBookmark = "Invalid bookmark: %s";
inline constexpr const char* kCantGetItem = "Can't get the item";
inline constexpr const char* kCantSetItem = "Can't set the item";
inline constexpr const char* kBookmarkNotUsable = "the bookmark is not usable for this list";
inline constexpr const char* kChangingHeadNotAllowed = "Changing Head node not allowed";
inline constexpr const char* kChangingTailNotAllowed = "Changing Tail node not allowed";

// Tokenizer.
inline constexpr const char* kUnknownSpecialChar =
    "Char \"%s\" is treated as speacial char but it's type is unknown";
// Takes two strings, the opening quote and then the closing one. The <text> between them is
// literal and stands for the quoted content, so [ and ] give "The type of quote [<text>] is
// unknown".
inline constexpr const char* kUnknownQuoteType = "The type of quote %s<text>%s is unknown";
// The end quote is the first argument and the start quote the second, the reverse of their order
// in SQL. Passing "]" and then "[" gives "No end quote (]) found in SQL text for start quote ([)".
// Swapped arguments would still format without error but mislead the reader.
inline constexpr const char* kNoEndQuote =
    "No end quote (%s) found in SQL text for start quote (%s)";

// Token lists.
inline constexpr const char* kListNotOwnerStatementList =
    "List to be mirrored is not the OwnerStatement list";
inline constexpr const char* kTokenNotInStatementPart =
    "Token beeing added is not part of the current statement part. Class: %s";
inline constexpr const char* kIncorrectParserVisitorClass = "Incorrect parser visitor class %s";

// Statement parts and part lists.
inline constexpr const char* kPartWithoutOwnerStatement =
    "Can't create statement part without owner statement";
inline constexpr const char* kPartEditWithoutOwnerStatement =
    "Statement part cannot be editied if owning statement not set";
// Differs from the parse finished text below only in the middle words, and both take the part
// parser class as their one argument.
inline constexpr const char* kPartInvalid =
    "Cant \"ExecuteTokeAdded\": stament part inavlid, part parser class: \"%s\"";
inline constexpr const char* kPartParseFinished =
    "Cant \"ExecuteTokeAdded\": stament part parse finished, part parser class: \"%s\"";
// Only the first %s takes an argument in a formatting pass, the part parser class. The doubled
// percent is an escape, so that pass leaves a literal %s where the token belongs, and the result
// is itself a pattern with one placeholder.
inline constexpr const char* kPartDoesNotAcceptToken =
    "Statement part parser \"%s\" does not accept token \"%%s\" in it's current state";
inline constexpr const char* kParenListMustStartWithParen =
    "Parenthes enclosed statement part list must start with \"(\"";
inline constexpr const char* kParseAlreadyCompleted = "Parse already completed";

// Statements.
inline constexpr const char* kTokenAddedNotFound = "Token added not found from CurrentSQL";

// Field references, ORDER BY and GROUP BY.
inline constexpr const char* kFieldRefFirstTokenNotSymbol =
    "Field reference parsing: First token must be symbol but %s found";
inline constexpr const char* kFieldRefWaitingForSymbol =
    "Field reference parsing: Waiting for symbol but %s found";
inline constexpr const char* kFieldRefWaitingForPeriod =
    "Field reference parsing: Waiting for period but %s found";
inline constexpr const char* kOrderByFirstNotOrder = "\"ORDER BY\": First symbol is not \"ORDER\"";
inline constexpr const char* kOrderNotFollowedByBy = "\"ORDER BY\": \"ORDER\" not followed by \"BY\"";
inline constexpr const char* kGroupByFirstNotGroup = "\"GROUP BY\": First symbol is not \"GROUP\"";
inline constexpr const char* kGroupNotFollowedByBy = "\"GROUP BY\": \"GROUP\" not followed by \"BY\"";
// The brackets and the bar are literal syntax notation for a choice of one keyword, not
// placeholders, so the text takes no arguments.
inline constexpr const char* kNullsNotFollowedByFirstOrLast =
    "\"ORDERY BY ... NULLS [FIRST|LAST]\": \"NULLS\" not followed by \"FIRST\" or \"LAST\"";
// Argument order is a string, then the expected count, then the actual count, both integers. With
// "Field name", 1 and 3 it reads "Wrong token count in argument for Field name: expected 1 actual
// 3".
inline constexpr const char* kWrongTokenCount =
    "Wrong token count in argument for %s: expected %d actual %d";
// A noun phrase and not a full message, worded to fit into a %s of another text. The other kArg
// constants have the same form.
inline constexpr const char* kArgFieldName = "Field name";
inline constexpr const char* kArgSortDescriptor = "Sort descriptor";

// Expressions.
inline constexpr const char* kWhereMustStartWithWhere = "Where clause must start with \"where\" keyword";
inline constexpr const char* kJoinOnMustStartWithOn = "JOIN ON predicate must start with \"ON\" keyword";
inline constexpr const char* kHavingMustStartWithHaving =
    "HAVING clause must start with \"HAVING\" keyword";
inline constexpr const char* kSubexpressionMustStartWithParen = "Subexpression must start with \"(\"";
inline constexpr const char* kExpressionScanDone = "Expression scan done, can't continue scanning";
inline constexpr const char* kUnimplementedScanState = "Unimplemented scan state";
inline constexpr const char* kArgFunctionName = "Function name";

// Tables and table lists.
inline constexpr const char* kNotTableReferenceName = "Not table refernce - can't change table name";
inline constexpr const char* kNotTableReferencePrefix =
    "Not table refernce - can't change table prefixies";
inline constexpr const char* kAliasNotAllowed = "Alias not allowed for table reference";
inline constexpr const char* kTableAliasNotAllowed = "Using table alias is not allowed";
inline constexpr const char* kArgTableName = "Table name";
inline constexpr const char* kArgStoredProcName = "Stored procedure name";
inline constexpr const char* kArgTableAlias = "Table alias";

// SELECT statement and select list.
inline constexpr const char* kStatementStatusCode = "Statement status code is %d";
// Two string arguments, first the text before the colon and then the state shown in quotes.
inline constexpr const char* kUnexpectedStatementState =
    "%s: Unexpected statement state \"%s\". Don't know how to modify it";
inline constexpr const char* kCantChangeFieldInExpression =
    "Can not change field attributes in expression";
inline constexpr const char* kArgFieldAlias = "Field alias";
inline constexpr const char* kWaitingForInsertColumnsOrValues =
    "Waiting for insert column list/insert values but %s found";
// The name is placed last, after the colon and without quotes, so an empty one leaves the message
// ending in a blank.
inline constexpr const char* kNotOneName = "Not a single name: %s";

}  // namespace zn::sqlp
