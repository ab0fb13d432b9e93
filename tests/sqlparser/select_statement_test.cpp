// SELECT statements end to end: round trips of every form the module uses and of a table of
// SELECT forms, the parts each clause produces, the setters written back and re-parsed, and the
// errors of the clause order.
#include "sqlparser/select_statement.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "rtl/sys_utils.h"
#include "sqlparser/sql_parser_consts.h"
#include "tests/sqlparser/main_form_list_query.h"

namespace zn::sqlp {
namespace {

using testing::ListQuery;

// Parses the whole text; the parser keeps the statement.
struct Parse {
  // Statements, clauses and parts that tests take from here are raw pointers into what the parser
  // keeps, so a test holds its Parse in a local variable for as long as it reads them.
  TAdvancedSQLParser parser;
  // An error raised by NextToken leaves this constructor, and then no Parse exists. Tests that
  // look at the parser after an error therefore build a TAdvancedSQLParser themselves and run the
  // same loop.
  explicit Parse(std::string_view text) {
    parser.SetText(text);
    while (parser.TokenType() != stEnd) parser.NextToken();
  }
  // Gives null when the current statement is of another class. The round trip test asserts on that
  // for each of its texts; the other tests use the result directly, so their texts must parse as a
  // SELECT.
  TSelectSQLStatement* stm() {
    return dynamic_cast<TSelectSQLStatement*>(parser.CurrentStatement());
  }
  std::string back() { return parser.CurrentStatement()->AsString(); }
};

// Expected texts are written on one line, while the parser's text has line breaks before clauses
// such as FROM and WHERE. Passing the expected text through the parser's own normaliser lets the
// two be compared without spelling those breaks out.
std::string Norm(std::string_view text) {
  return TBasicSQLParser::FixSQLtext(text);
}

// The text with CR LF line breaks read as LF, trimmed.
std::string Lf(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Drops a CR only when an LF follows it, so "A\r\nFROM T" becomes "A\nFROM T" while a lone CR
    // stays in the text. The length is tested first, which keeps the look ahead inside the view.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return Trim(out);
}

// Reads the entries through the list's own cursor and so leaves the list at Eof. An entry that is
// not a T is kept as a null pointer, which means the size of the result is the count of all
// entries, not of the matching ones. A null list gives an empty vector.
template <class T>
std::vector<T*> Items(TListOfSQLTokenLists* list) {
  std::vector<T*> out;
  if (!list) return out;
  for (list->First(); !list->Eof(); list->Next()) {
    out.push_back(dynamic_cast<T*>(list->CurrentList()));
  }
  return out;
}

// Follows the node links rather than the cursor, so counting does not disturb a position the
// caller relies on. Head and Tail are end nodes without a token and are left out; in an empty list
// the first step already lands on Tail and the result is 0. The cast is unchecked, so the list
// must hold tokens.
int CountTokens(TSQLTokenList* list, TSQLToken kind) {
  int n = 0;
  for (PdllNode node = list->Head()->dllnNext; node != list->Tail(); node = node->dllnNext) {
    if (static_cast<TSQLTokenObj*>(node->dllnData)->TokenType() == kind) ++n;
  }
  return n;
}

struct SelectTest : ::testing::Test {
  // Runs before each test of the fixture, so within one process the registration is repeated as
  // many times as there are tests and has to tolerate that.
  void SetUp() override { RegisterDefaultStatementClasses(); }
};

// ---------------------------------------------------------------------------------------------
// Round trips

TEST_F(SelectTest, EveryFormRoundTripsAndReparsesToTheSameText) {
  // Each entry must parse to a complete SELECT without an error. A new statement form can be
  // covered by adding its text here, with no further code.
  const std::string forms[] = {
      ListQuery(),
      // pickers of the main form
      "SELECT C.NRO_CONT, E.COD_EMPL, E.APE_EMPL, E.NOM_EMPL, E.COD_INTE FROM BI_EMPLE E "
      "INNER JOIN NM_CONTR C ON C.COD_EMPR = E.COD_EMPR AND C.COD_EMPL = E.COD_EMPL "
      "WHERE E.COD_EMPR = :PCOD_EMPR AND C.IND_ACTI <> 'I'",
      "SELECT COD_DIAG, NOM_DIAG FROM SO_CODIA WHERE COD_EMPR = :PCOD_EMPR AND COD_DIAG NOT LIKE "
      "'0%'",
      "SELECT C.COD_CONC, C.NOM_CONC, P.TIP_INCA FROM NM_CONCE C, NM_PAINC P WHERE C.COD_EMPR = "
      "P.COD_EMPR AND C.COD_CONC = P.COD_CONC AND P.TIP_NOMI <> 'S' UNION SELECT C.COD_CONC, "
      "C.NOM_CONC, P.TIP_INCA FROM NM_CONCE C INNER JOIN NM_PAINC P ON P.COD_EMPR = C.COD_EMPR "
      "INNER JOIN NM_CONCN N ON N.COD_EMPR = P.COD_EMPR AND N.COD_CONC = P.COD_CONC INNER JOIN "
      "NM_DCONN D ON D.COD_EMPR = N.COD_EMPR WHERE P.TIP_NOMI = 'S' AND D.COD_TNOM = :PCOD_TNOM",
      "SELECT cod_coip, nom_coip FROM NM_COIPS WHERE cod_empr = :PCOD_EMPR",
      "SELECT COD_ENTI, NOM_ENTI FROM NM_ENTID WHERE COD_EMPR = :PCOD_EMPR AND TIP_ENTI IN ('EPS', "
      "'ARP') AND COD_SUCU = 0",
      // extension chain
      "SELECT I.RMT_INCA, I.FEC_DESD, I.FEC_HAST, I.NUM_DIAS FROM NM_INCAP I WHERE I.COD_EMPR = "
      ":PCOD_EMPR AND I.COD_EMPL = :PCOD_EMPL AND I.RMT_INCA <> :PRMT_INCA AND I.FEC_HAST = "
      ":PFEC_DESD - 1 ORDER BY I.FEC_DESD DESC",
      "SELECT MAX(FEC_HAST) AS FEC_HAST FROM NM_INCAP WHERE COD_EMPR = :P1 AND NUM_INPR = :P2",
      "SELECT NIT_EMPR FROM GN_EMPRE WHERE COD_EMPR = :PCOD_EMPR",
      "SELECT I.*\nFROM NM_INCAP I",
      // joins of every kind
      "SELECT * FROM A LEFT OUTER JOIN B ON A.X = B.X RIGHT JOIN C ON C.Y = A.Y FULL OUTER JOIN "
      "D ON D.Z = A.Z JOIN E ON E.K = A.K",
      "SELECT * FROM A X JOIN F(1, 'a') P ON P.A IN (1, 2)",
      "SELECT * FROM A JOIN (SELECT K, COUNT(*) N FROM B GROUP BY K) Q ON Q.K = A.K",
      // sub-selects in the select list, FROM and WHERE
      "SELECT A.X, (SELECT MAX(B.Y) FROM B WHERE B.K = A.K) AS M FROM A",
      "SELECT Q.X FROM (SELECT X FROM T WITH (NOLOCK) WHERE Y = 1) Q, U WITH (NOLOCK)",
      "SELECT * FROM T WHERE EXISTS (SELECT 1 FROM U WHERE U.K = T.K ORDER BY U.K) AND T.A IN "
      "(SELECT B FROM V UNION SELECT C FROM W)",
      // UNION, GROUP BY / HAVING, ORDER BY with NULLS
      "SELECT A FROM T UNION ALL SELECT B FROM U ORDER BY 1",
      "SELECT DISTINCT K, SUM(V) S FROM T GROUP BY K, 2 HAVING SUM(V) > 10 ORDER BY K DESC NULLS "
      "LAST, 2 ASC NULLS FIRST, UPPER(K)",
      // functions, parameters, quoted names, comments, CASE
      "SELECT COALESCE(T.A, 0) + 1 AS \"Total\", LEFT(T.B, 2), \"T\".\"C\" FROM \"My Table\" T "
      "WHERE T.D = :PD AND T.E LIKE 'x%' -- trailing\n",
      "/* head */ SELECT A /* a */, B -- b\n FROM T /* t */ WHERE A = 1",
      "SELECT CASE WHEN A = 1 THEN 'x' WHEN A = 2 THEN 'y' ELSE 'z' END AS C, B FROM T WHERE "
      "CASE WHEN A IS NULL THEN 0 ELSE A END > 0 ORDER BY B",
      "select a, b from t where a = 1 order by b",
      "SELECT * FROM T WHERE A = 1;",
  };
  for (const std::string& form : forms) {
    SCOPED_TRACE(form);
    Parse p(form);
    ASSERT_NE(p.stm(), nullptr);
    // The result is compared with the text the parser holds, not with the form itself, because the
    // parser may have changed spacing and line breaks when it took the text in.
    EXPECT_EQ(p.back(), p.parser.Text());
    EXPECT_EQ(p.stm()->StatusCode(), 0);
    EXPECT_EQ(p.stm()->StatementState(), sssStatementComplete);
    // Feeding the output in again must change nothing more. This catches a text that was written
    // back faithfully once but would drift a little with every further parse.
    Parse again(p.back());
    EXPECT_EQ(again.back(), p.back());
  }
}

// ---------------------------------------------------------------------------------------------
// Clauses and parts

TEST_F(SelectTest, StarSelectHasOneFieldOneTableAndPlaceholderClauses) {
  Parse p("SELECT * FROM NM_INCAP I");
  TSelectSQLStatement* s = p.stm();
  auto fields = Items<TSQLSelectField>(s->StatementFields());
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0]->FieldName(), "*");
  EXPECT_TRUE(fields[0]->ParseComplete());
  auto tables = Items<TSQLTable>(s->StatementTables());
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0]->TableName(), "NM_INCAP");
  EXPECT_EQ(tables[0]->TableAlias(), "I");
  // One placeholder for each absent clause: WHERE, GROUP BY, HAVING and ORDER BY. Each marks the
  // place in the token list where its clause would stand, and that is why the clause objects below
  // exist although the text has none of them.
  EXPECT_EQ(CountTokens(s->CurrentSQL(), stPlaceHolder), 4);
  ASSERT_NE(s->WhereClause(), nullptr);
  ASSERT_NE(s->GroupByClause(), nullptr);
  ASSERT_NE(s->HavingClause(), nullptr);
  ASSERT_NE(s->OrderByClause(), nullptr);
  // A placeholder adds nothing to the text, so an absent clause reads as an empty string. Callers
  // tell an absent clause by its text or its first token, not by a null pointer.
  EXPECT_EQ(s->WhereClause()->AsString(), "");
  EXPECT_EQ(s->OrderByClause()->AsString(), "");
  // Joins differ from the four clauses above: without a JOIN there is no list at all, and a caller
  // has to expect null here.
  EXPECT_EQ(s->JoinClauseList(), nullptr);
  EXPECT_EQ(s->StatementState(), sssStatementComplete);
  EXPECT_EQ(s->SelectType(), sstSelectAll);
  // The placeholders stand before the end of the text, WHERE first.
  EXPECT_EQ(s->WhereClause()->FirstToken()->TokenType(), stPlaceHolder);
  // An empty stack shows that every part opened during the parse was also closed.
  EXPECT_TRUE(s->StatementPartStack().empty());
}

TEST_F(SelectTest, DistinctIsNotPartOfTheSelectList) {
  Parse p("SELECT DISTINCT A FROM T");
  EXPECT_EQ(p.stm()->SelectType(), sstSelectDistinct);
  auto fields = Items<TSQLSelectField>(p.stm()->StatementFields());
  ASSERT_EQ(fields.size(), 1u);
  // The count alone would not prove the point: "DISTINCT A" misread as a field DISTINCT with the
  // alias A would also be one field. The name settles it.
  EXPECT_EQ(fields[0]->FieldName(), "A");
}

TEST_F(SelectTest, ClausesOutOfOrderRaiseStatusCode257) {
  // The three texts break the order in different ways: the text ends before any FROM, HAVING comes
  // without GROUP BY, and WHERE comes after ORDER BY.
  for (const char* text : {"SELECT A", "SELECT A FROM T HAVING COUNT(*) > 1",
                           "SELECT A FROM T ORDER BY A WHERE B = 1"}) {
    SCOPED_TRACE(text);
    TAdvancedSQLParser parser;
    parser.SetText(text);
    try {
      while (parser.TokenType() != stEnd) parser.NextToken();
      // ADD_FAILURE records the failure and goes on, so the remaining texts are still tried; FAIL
      // would return from the test at the first one.
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Statement status code is 257");
    }
    // The failed statement is still the parser's current one after the exception, so a caller can
    // read its status code from there.
    EXPECT_EQ(parser.CurrentStatement()->StatusCode(), 257);
  }
}

TEST_F(SelectTest, TableHintsGoToNoTable) {
  // Both spellings of the hint are covered, with and without WITH. In the second, "U (NOLOCK)"
  // must not be read as a call of a procedure U, nor NOLOCK as an alias.
  Parse p("SELECT * FROM T WITH (NOLOCK), U (NOLOCK) WHERE A = 1");
  auto tables = Items<TSQLTable>(p.stm()->StatementTables());
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0]->TableName(), "T");
  EXPECT_EQ(tables[0]->TableAlias(), "");
  // The hint is outside the table part altogether, not just missing from its name and alias, so
  // rewriting the table's text does not touch it.
  EXPECT_EQ(tables[0]->AsString(), "T");
  EXPECT_EQ(tables[1]->TableName(), "U");
  EXPECT_EQ(tables[1]->TableAlias(), "");
  EXPECT_EQ(p.stm()->WhereClause()->AsString(), "A = 1");
}

TEST_F(SelectTest, JoinClausesTakeTheirTypesTablesAndConditions) {
  Parse p(
      "SELECT * FROM A LEFT OUTER JOIN B BB ON A.X = B.X INNER JOIN C ON C.Y IN (1, 2) "
      "RIGHT JOIN D ON D.Z = (SELECT MAX(Z) FROM E INNER JOIN F ON F.K = E.K) FULL JOIN G "
      "ON 1 = 1");
  auto joins = Items<TJoinClause>(p.stm()->JoinClauseList());
  ASSERT_EQ(joins.size(), 4u);
  EXPECT_EQ(joins[0]->JoinType(), jtLeftOuterJoin);
  EXPECT_EQ(joins[0]->JoinTable()->TableName(), "B");
  EXPECT_EQ(joins[0]->JoinTable()->TableAlias(), "BB");
  // Lf is needed because the statement's text has line breaks between its clauses and joins, and a
  // part may carry one at its edge. The trimming removes that one, the CR LF reading evens out
  // those inside, as in the sub-select further down.
  EXPECT_EQ(Lf(joins[0]->JoinOnPredicate()->AsString()), "A.X = B.X");
  EXPECT_EQ(joins[1]->JoinType(), jtInnerJoin);
  EXPECT_EQ(Lf(joins[1]->JoinOnPredicate()->AsString()), "C.Y IN (1, 2)");
  EXPECT_EQ(joins[2]->JoinType(), jtRightOuterJoin);
  // The join inside the sub-select belongs to the sub-select.
  EXPECT_EQ(Lf(joins[2]->JoinOnPredicate()->AsString()),
            "D.Z = (SELECT MAX(Z)\nFROM E\nINNER JOIN F ON F.K = E.K)");
  EXPECT_EQ(joins[3]->JoinType(), jtFullOuterJoin);
  std::vector<std::string> names;
  auto* all = p.stm()->AllTables();
  // TableNameOf reads the entry under the list's cursor, so the loop moves the list itself instead
  // of collecting the entries first.
  for (all->First(); !all->Eof(); all->Next()) names.push_back(TSQLTableList::TableNameOf(all));
  // The tables come in the order of the text, across levels: E and F of the sub-select stand
  // between D, whose condition contains them, and G, which follows.
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "G"}));
}

TEST_F(SelectTest, WrongJoinWordsMakeTheClauseInvalid) {
  TAdvancedSQLParser parser;
  // OUTER is accepted after LEFT, RIGHT or FULL, but not after INNER. The clause turns invalid at
  // that word, and the error comes when a further token is handed to it.
  parser.SetText("SELECT * FROM A INNER OUTER JOIN B ON A.X = B.X");
  try {
    while (parser.TokenType() != stEnd) parser.NextToken();
    ADD_FAILURE() << "no error";
  } catch (const ESQLInvalidParseState& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cant \"ExecuteTokeAdded\": stament part inavlid, part parser class: "
              "\"TJoinClause\"");
  }
}

TEST_F(SelectTest, KeywordsInsideSubSelectsAndCallsDoNotEndTheClause) {
  // Three words here could end a clause by mistake: LEFT before "(" is a function and not the
  // start of a join, FROM inside EXTRACT is not the FROM clause, and the WHERE and ORDER BY of the
  // sub-select belong to it alone.
  Parse p(
      "SELECT A, LEFT(B, 2) L, EXTRACT(YEAR FROM C) Y FROM T WHERE A IN (SELECT A FROM U "
      "WHERE U.B = 1 ORDER BY 1) ORDER BY A");
  TSelectSQLStatement* s = p.stm();
  auto fields = Items<TSQLSelectField>(s->StatementFields());
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[1]->FieldAlias(), "L");
  EXPECT_EQ(fields[2]->FieldAlias(), "Y");
  EXPECT_EQ(Lf(s->WhereClause()->AsString()), "A IN (SELECT A\nFROM U\nWHERE U.B = 1\nORDER BY 1)");
  EXPECT_EQ(s->OrderByClause()->AsString(), "A");
  // Fields of the sub-select are registered with the outer statement too.
  EXPECT_EQ(s->AllFields()->Count(), 4);
}

TEST_F(SelectTest, UnionPartIsOwnedAndItsTablesAreListedFirstStatementToo) {
  Parse p("SELECT A FROM T UNION SELECT B FROM U");
  TSelectSQLStatement* s = p.stm();
  ASSERT_NE(s->NextUnionPart(), nullptr);
  EXPECT_EQ(s->NextUnionPart()->OwnerStm(), s);
  // The first statement lists the tables of the whole union, T and U, while the part after UNION
  // keeps its own list with just U.
  EXPECT_EQ(s->AllTables()->Count(), 2);
  EXPECT_EQ(Items<TSQLTable>(s->NextUnionPart()->StatementTables())[0]->TableName(), "U");
}

TEST_F(SelectTest, DerivedTablesAndProceduresInFromAndJoin) {
  Parse p("SELECT * FROM (SELECT A FROM T) X JOIN P(1, :B) Q ON Q.A = X.A");
  TSelectSQLStatement* s = p.stm();
  auto* derived = Items<TSQLTable>(s->StatementTables())[0];
  auto* select = dynamic_cast<TSQLSelectReference*>(derived->DataReference());
  ASSERT_NE(select, nullptr);
  ASSERT_NE(select->SelectStm(), nullptr);
  EXPECT_EQ(select->SelectStm()->OwnerStm(), s);
  EXPECT_EQ(derived->TableAlias(), "X");
  // A derived table has no name of its own, only an alias. Code that looks tables up by name has
  // to cope with the empty string.
  EXPECT_EQ(derived->TableName(), "");
  auto* proc = Items<TJoinClause>(s->JoinClauseList())[0]->JoinTable();
  auto* ref = dynamic_cast<TSQLStoredProcReference*>(proc->DataReference());
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->StoredProcedureName(), "P");
  EXPECT_EQ(ref->StoredProcedureParameters()->Count(), 2);
  EXPECT_EQ(proc->TableAlias(), "Q");
  // The outer table is registered before the tables of its sub-statement.
  auto* all = s->AllTables();
  all->First();
  // The pointers are compared because the derived table has no name to compare. It also shows that
  // the registry refers to the same part object as StatementTables and not to a copy, so an edit
  // through either is seen through both.
  EXPECT_EQ(all->CurrentList(), derived);
  all->Next();
  EXPECT_EQ(TSQLTableList::TableNameOf(all), "T");
}

TEST_F(SelectTest, TableReadingsOfTheListUseTheTablePart) {
  // The last two rows hold text after the name that must not become an alias: the WITH of a hint,
  // and the Y between two brace groups.
  struct Case {
    const char* from;
    const char* name;
    const char* alias;
    const char* prefix;
  } cases[] = {
      {"NM_INCAP I", "NM_INCAP", "I", ""},
      {"NM_INCAP AS I", "NM_INCAP", "I", ""},
      {"S.NM_INCAP I", "NM_INCAP", "I", "S."},
      {"\"NM_INCAP\" I", "\"NM_INCAP\"", "I", ""},
      {"NM_INCAP", "NM_INCAP", "", ""},
      {"NM_INCAP WITH (NOLOCK)", "NM_INCAP", "", ""},
      {"NM_INCAP {IF X} Y {FI}", "NM_INCAP", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    Parse p(std::string("SELECT * FROM ") + c.from + " WHERE 1 = 1");
    TSQLTableList* list = p.stm()->StatementTables();
    // The list's TableName and TableAlias read the entry under its cursor, so the cursor is set
    // first. These reads also have to come before the call of Items, which leaves the list at Eof.
    list->First();
    EXPECT_EQ(list->TableName(), c.name);
    EXPECT_EQ(list->TableAlias(), c.alias);
    auto* table = Items<TSQLTable>(list)[0];
    EXPECT_EQ(table->TableName(), c.name);
    EXPECT_EQ(table->TableAlias(), c.alias);
    // The prefix is returned with its dot, so "S.NM_INCAP" splits into "S." and "NM_INCAP", and
    // joining the two gives the text back.
    EXPECT_EQ(table->TablePrefix(), c.prefix);
  }
}

TEST_F(SelectTest, ItemsThatAreNoTablePartAreReadByTheirSymbols) {
  // A window over the text of an item, as a caller may hold one.
  Parse p("SELECT * FROM NM_INCAP X");
  // NOLOCK is recognised in either case and without parentheses. WITH counts only as a whole word:
  // in "T WITHS" the second word is an ordinary alias.
  struct Case {
    const char* item;
    const char* name;
    const char* alias;
  } cases[] = {{"NM_INCAP I", "NM_INCAP", "I"},
               {"NM_INCAP", "NM_INCAP", ""},
               {"NM_INCAP WITH (NOLOCK)", "NM_INCAP", ""},
               {"T NOLOCK", "T", ""},
               {"T nolock", "T", ""},
               {"T WITHS", "T", "WITHS"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    auto holder = Make<TSQLTokenHolderList>(nullptr);
    holder->SetOwnsAll(true);
    ParseTextToTokenList(c.item, holder.get());
    // The flag chooses the reading: false gives the table's name, true its alias.
    EXPECT_EQ(TSQLTableList::GetTableItemText(holder.get(), false), c.name);
    EXPECT_EQ(TSQLTableList::GetTableItemText(holder.get(), true), c.alias);
  }
}

TEST_F(SelectTest, SelectFieldValuesAndAliases) {
  Parse p(
      "SELECT A.B, C D, E AS F, 'x' G, A.*, COUNT(*) AS N, X + 1 Y, CASE WHEN A = 1 THEN "
      "2 END Z FROM T");
  auto fields = Items<TSQLSelectField>(p.stm()->StatementFields());
  // An ASSERT, because the loop below uses the same index for fields and for the eight expected
  // rows; another count would read past one of them.
  ASSERT_EQ(fields.size(), 8u);
  // isRef is true for a plain column or a star, with or without prefix or alias. A literal, a
  // call, a sum or a CASE has no field reference, so its name and prefix are empty and only the
  // alias can be read.
  struct Expect {
    const char* prefix;
    const char* name;
    const char* alias;
    bool isRef;
  } expected[] = {{"A.", "B", "", true}, {"", "C", "D", true},  {"", "E", "F", true},
                  {"", "", "G", false},  {"A.", "*", "", true}, {"", "", "N", false},
                  {"", "", "Y", false},  {"", "", "Z", false}};
  for (size_t i = 0; i < fields.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(fields[i]->FieldPrefix(), expected[i].prefix);
    EXPECT_EQ(fields[i]->FieldName(), expected[i].name);
    EXPECT_EQ(fields[i]->FieldAlias(), expected[i].alias);
    EXPECT_EQ(fields[i]->FieldRef() != nullptr, expected[i].isRef);
  }
  auto* count = dynamic_cast<TSQLExpression*>(fields[5]->ValueExpression());
  ASSERT_NE(count, nullptr);
  auto* fn = dynamic_cast<TSQLExpressionFunction*>(count->FirstSubPart());
  ASSERT_NE(fn, nullptr);
  EXPECT_EQ(fn->FunctionName(), "COUNT");
  auto params = Items<TSQLStatementPart>(fn->FunctionParameters());
  ASSERT_EQ(params.size(), 1u);
  // The star in COUNT(*) is read as a field reference named "*", just like the star of a select
  // list, and counts as the call's one parameter.
  auto* star = dynamic_cast<TSQLFieldReference*>(params[0]);
  ASSERT_NE(star, nullptr);
  EXPECT_EQ(star->FieldName(), "*");
}

TEST_F(SelectTest, TextEndingInsideParenthesesStillCompletesEveryPart) {
  // The end of the text closes whatever is still open, at any depth, and no bracket is added: the
  // text written back is still the parser's text. The opposite case, a ")" too many, is an error
  // (see StrayClosingParenthesisMarksTheClauseInvalid).
  for (const char* text : {"SELECT * FROM T WHERE A IN ('X', ", "SELECT A FROM T WHERE F(A, ",
                           "SELECT * FROM T JOIN P(1, ", "SELECT se#ect a, b FROM t WHERE (a"}) {
    SCOPED_TRACE(text);
    Parse p(text);
    EXPECT_EQ(p.back(), p.parser.Text());
    EXPECT_TRUE(p.stm()->StatementPartStack().empty());
  }
}

TEST_F(SelectTest, InputThatNoPartCanReadGetsAParseError) {
  for (const char* text :
       {"SELECT * FROM T EXISTS (S ECT 1)", "SELECT * FROM T JOIN (A) X ON 1 = 1",
        "SELECT * FROM T ORDER BY 2 DESCX", "SELECT * FROM T ORDER BY (A)",
        "SELECT * FROM T ORDER BY 1(2)",
        // A name run into SELECT reads as a sub-select without its "(".
        "SELECT \"A\"SELECT 1 FROM T"}) {
    SCOPED_TRACE(text);
    TAdvancedSQLParser parser;
    parser.SetText(text);
    // The whole loop is wrapped because the token at which the error appears differs from text to
    // text. The type matters: this exception is for a token no part can read,
    // ESQLInvalidParseState for a part that has already become invalid.
    EXPECT_THROW(
        {
          while (parser.TokenType() != stEnd) parser.NextToken();
        },
        ESQLInvalidTokenEncountered);
  }
}

// ---------------------------------------------------------------------------------------------
// Expressions

std::vector<TSQLExpressionPartType> Kinds(TSQLMultipartExpression* e) {
  std::vector<TSQLExpressionPartType> out;
  // Follows one level of the chain. A parenthesised group or a call appears as a single entry, and
  // its inside has to be asked for separately.
  for (TSQLExpressionPart* p = e->FirstSubPart(); p; p = p->NextExpressionPart()) {
    out.push_back(p->ExpressionType());
  }
  return out;
}

TEST_F(SelectTest, WhereExpressionsSplitIntoTypedParts) {
  // Some kinds are not obvious: a parameter such as :P counts as a constant, IN is an operator,
  // and NOT EXISTS gives two operators in a row rather than one.
  struct Case {
    const char* where;
    std::vector<TSQLExpressionPartType> kinds;
  } cases[] = {
      {"A = 1", {eptFieldRef, eptOperator, eptConstant}},
      {"T.A AND B", {eptFieldRef, eptOperator, eptFieldRef}},
      {"F(A, 'x') > :P", {eptFunction, eptOperator, eptConstant}},
      {"(A + B) * 2", {eptMultipart, eptOperator, eptConstant}},
      {"A IN (SELECT B FROM U)", {eptFieldRef, eptOperator, eptSubSelect}},
      {"NOT EXISTS (SELECT 1 FROM U)", {eptOperator, eptOperator, eptSubSelect}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    Parse p(std::string("SELECT * FROM T WHERE ") + c.where);
    TSQLWhereExpression* where = p.stm()->WhereClause();
    EXPECT_EQ(Kinds(where), c.kinds);
    // Norm is applied to the expected side as well, since a sub-select inside the condition gets
    // line breaks that the one-line text of the table lacks.
    EXPECT_EQ(Lf(where->AsString()), Lf(Norm(c.where)));
  }
  Parse p("SELECT * FROM T WHERE T.A = F(X, Y + 1) AND (B - C) > 0");
  auto* ref = dynamic_cast<TSQLFieldReference*>(p.stm()->WhereClause()->FirstSubPart());
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->FieldPrefix(), "T.");
  EXPECT_EQ(ref->FieldName(), "A");
  // Two steps, because operators are parts of the chain too: from T.A the first step lands on "=",
  // the second on the call. In the same way the two steps from the call pass AND and reach the
  // group.
  auto* fn = dynamic_cast<TSQLExpressionFunction*>(ref->NextExpressionPart()->NextExpressionPart());
  ASSERT_NE(fn, nullptr);
  // The comma separates the parameters, so "Y + 1" is one parameter and the count is 2.
  EXPECT_EQ(fn->FunctionParameters()->Count(), 2);
  EXPECT_EQ(fn->AsString(), "F(X, Y + 1)");
  auto* sub = dynamic_cast<TSQLSubExpression*>(fn->NextExpressionPart()->NextExpressionPart());
  ASSERT_NE(sub, nullptr);
  // ExpressionBody is the expression between the parentheses: B, the minus and C.
  EXPECT_EQ(Kinds(sub->ExpressionBody()),
            (std::vector<TSQLExpressionPartType>{eptFieldRef, eptOperator, eptFieldRef}));
}

// An operand being scanned right after "(" cannot end, so a clause word there stays in the
// expression; once the operand is read the clause switches as usual.
TEST_F(SelectTest, ClauseWordRightAfterAnOpeningParenthesisStaysInTheExpression) {
  Parse p("SELECT A FROM T WHERE (ORDER BY X) ORDER BY A");
  TSQLWhereExpression* where = p.stm()->WhereClause();
  EXPECT_EQ(Lf(where->AsString()), "(ORDER BY X)");
  ASSERT_EQ(Kinds(where), (std::vector<TSQLExpressionPartType>{eptMultipart}));
  auto* sub = dynamic_cast<TSQLSubExpression*>(where->FirstSubPart());
  ASSERT_NE(sub, nullptr);
  // ORDER, BY and X are each read as a field name here, which gives three references with no
  // operator between them.
  EXPECT_EQ(Kinds(sub->ExpressionBody()),
            (std::vector<TSQLExpressionPartType>{eptFieldRef, eptFieldRef, eptFieldRef}));
  ASSERT_NE(p.stm()->OrderByClause(), nullptr);
  // The one item is the A after the closing parenthesis; the first ORDER BY has added nothing to
  // the clause.
  EXPECT_EQ(p.stm()->OrderByClause()->Count(), 1);
  EXPECT_EQ(p.stm()->StatementState(), sssStatementComplete);
  EXPECT_TRUE(p.stm()->StatementPartStack().empty());
}

// MoveStartPos / MoveEndPos leave out only the moves that change nothing: from every cursor
// position, a window ends up as SetStartPos / SetEndPos leaves its twin, and the same checks
// raise.
TEST_F(SelectTest, BoundMovesLeaveWindowsAsTheFullMoves) {
  Parse p("SELECT A, B FROM T");
  TCustomSQLStatement* stm = p.stm();
  TSQLTokenHolderList* sql = stm->CurrentSQL();
  std::vector<PdllNode> nodes;
  // Visits Head and Tail as well as the tokens between them, so that the moves are also tried from
  // a cursor at Bof and at Eof. The condition ends the walk after Tail instead of following Tail's
  // own link.
  for (PdllNode n = sql->Head(); n; n = n == sql->Tail() ? nullptr : n->dllnNext) {
    nodes.push_back(n);
  }
  // The cursor and both strict flags are compared along with the bounds, because a skipped move
  // that left one of them different would show up only later, at the next insertion or read.
  auto state = [](TSharedDoubleList* w) {
    return std::make_tuple(w->Head(), w->Tail(), w->CurrentNode(), w->StrictStartPos(),
                           w->StrictEndPos());
  };
  for (bool start : {true, false}) {
    for (size_t from = 0; from < nodes.size(); ++from) {
      for (size_t to = 0; to < nodes.size(); ++to) {
        for (bool strict : {false, true}) {
          SCOPED_TRACE(::testing::Message() << start << " " << from << " " << to << " " << strict);
          // Both windows are built with the statement's cursor at the same place, so the twins
          // start out equal and any difference comes from the moves.
          sql->First();
          auto full = Make<TSQLTokenList>(stm, sql);
          auto skipped = Make<TSQLTokenList>(stm, sql);
          sql->GotoNode(nodes[from]);
          // The first move uses the full setter for both windows. It puts the bound at a known
          // node, so the second move includes the case from == to, where nothing should need to
          // change.
          for (TSQLTokenList* w : {full.get(), skipped.get()}) {
            start ? w->SetStartPos(sql, strict) : w->SetEndPos(sql, strict);
          }
          sql->GotoNode(nodes[to]);
          if (start) {
            full->SetStartPos(sql, strict);
            MoveStartPos(skipped.get(), sql, strict);
          } else {
            full->SetEndPos(sql, strict);
            MoveEndPos(skipped.get(), sql, strict);
          }
          EXPECT_EQ(state(skipped.get()), state(full.get()));
        }
      }
    }
  }
  sql->Last();
  auto window = Make<TSQLTokenList>(stm, sql);
  // The roles are swapped here: the statement's own token list is asked to take a bound from a
  // window over it. The shortcut must not skip the check that refuses this.
  EXPECT_THROW(MoveStartPos(sql, window.get(), true), ELinkListError);
  EXPECT_THROW(MoveEndPos(sql, window.get(), true), ELinkListError);
}

TEST_F(SelectTest, FieldReferenceEndingOnADotIsInvalid) {
  Parse p("SELECT * FROM T WHERE A.");
  auto* ref = p.stm()->WhereClause()->FirstSubPart();
  ASSERT_NE(ref, nullptr);
  // The parse itself does not raise: with the text ended, the reference is merely marked invalid.
  // A caller that cares has to ask the part.
  EXPECT_TRUE(ref->IsInvalid());
}

TEST_F(SelectTest, StrayClosingParenthesisMarksTheClauseInvalid) {
  TAdvancedSQLParser parser;
  // No parenthesis is open when the ")" arrives, so the clause becomes invalid and the tokens
  // after it cannot be added.
  parser.SetText("SELECT * FROM T WHERE A = 1) AND B = 2");
  EXPECT_THROW(
      {
        while (parser.TokenType() != stEnd) parser.NextToken();
      },
      ESQLInvalidParseState);
}

TEST_F(SelectTest, ExpressionEndingOnAnOperatorCannotEnd) {
  TAdvancedSQLParser parser;
  parser.SetText("SELECT * FROM T WHERE A = 1 AND ");
  while (parser.TokenType() != stEnd) {
    auto* s = dynamic_cast<TSelectSQLStatement*>(parser.CurrentStatement());
    // The question is put between two NextToken calls, while AND is the current token. At that
    // moment the expression waits for its right operand, so no clause word may end it.
    if (s && s->WhereClause() && parser.TokenString() == "AND") {
      EXPECT_FALSE(s->WhereClause()->CanParseEnd());
    }
    parser.NextToken();
  }
}

// ---------------------------------------------------------------------------------------------
// ORDER BY and GROUP BY

TEST_F(SelectTest, OrderByItems) {
  Parse p("SELECT * FROM T ORDER BY 2 DESC, A, F(B) ASC, T.C NULLS FIRST, D DESC NULLS LAST");
  auto items = Items<TSQLOrderByReference>(p.stm()->OrderByClause());
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0]->ReferenceType(), sfrFieldNumber);
  EXPECT_EQ(items[0]->OrderDescriptorStr(), "DESC");
  EXPECT_FALSE(items[0]->OrderedAscending());
  EXPECT_EQ(items[1]->ReferenceType(), sfrField);
  // An item without ASC or DESC counts as ascending.
  EXPECT_TRUE(items[1]->OrderedAscending());
  EXPECT_EQ(items[1]->OrderField()->FieldName(), "A");
  EXPECT_EQ(items[2]->ReferenceType(), sfrFunction);
  // The cast is unchecked and relies on the reference type tested just above.
  EXPECT_EQ(static_cast<TSQLExpressionFunction*>(items[2]->Reference())->FunctionName(), "F");
  EXPECT_EQ(items[2]->OrderDescriptorStr(), "ASC");
  EXPECT_EQ(items[3]->OrderField()->FieldName(), "C");
  EXPECT_EQ(items[3]->OrderField()->FieldPrefix(), "T.");
  EXPECT_EQ(items[3]->NullHandling(), onhNullsFirst);
  EXPECT_EQ(items[4]->NullHandling(), onhNullLast);
  EXPECT_EQ(items[4]->OrderDescriptorStr(), "DESC");
  for (auto* item : items) {
    // Items without NULLS have this token window too, and it is not empty: a placeholder keeps the
    // place where SetNullHandling can later write the words.
    ASSERT_NE(item->NullHandlingTokens(), nullptr);
    EXPECT_FALSE(item->NullHandlingTokens()->IsEmpty());
  }
  EXPECT_EQ(p.stm()->OrderByClause()->AsString(),
            "2 DESC, A, F(B) ASC, T.C NULLS FIRST, D DESC NULLS LAST");
}

TEST_F(SelectTest, GroupByItems) {
  Parse p("SELECT K, COUNT(*) FROM T GROUP BY K, 2, F(X) HAVING COUNT(*) > 1");
  auto items = Items<TSQLGroupByReference>(p.stm()->GroupByClause());
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]->ReferenceType(), sfrField);
  EXPECT_EQ(items[1]->ReferenceType(), sfrFieldNumber);
  EXPECT_EQ(items[2]->ReferenceType(), sfrFunction);
  // HAVING ends the last GROUP BY item and opens its own clause. Its text comes without the
  // keyword, as with the other clauses.
  EXPECT_EQ(p.stm()->HavingClause()->AsString(), "COUNT(*) > 1");
}

TEST_F(SelectTest, ListsRefuseAMissingKeyword) {
  // Each text stops short of a required second word, and the token that stands in its place
  // triggers the message: BY must follow ORDER and GROUP, and FIRST or LAST must follow NULLS.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {{"SELECT * FROM T ORDER A", kOrderNotFollowedByBy},
               {"SELECT * FROM T GROUP A", kGroupNotFollowedByBy},
               {"SELECT * FROM T ORDER BY A NULLS B", kNullsNotFollowedByFirstOrLast}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TAdvancedSQLParser parser;
    parser.SetText(c.text);
    try {
      while (parser.TokenType() != stEnd) parser.NextToken();
      ADD_FAILURE() << "no error";
    } catch (const ESQLParserException& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Editing: written back and re-parsed

TEST_F(SelectTest, EditsAreWrittenBackAndReparse) {
  Parse p("SELECT A.B, C D FROM S.T A JOIN U ON U.K = A.K WHERE A.X = 1 ORDER BY A.B");
  TSelectSQLStatement* s = p.stm();
  auto fields = Items<TSQLSelectField>(s->StatementFields());
  fields[0]->SetFieldName("Z");
  // A prefix is given without its dot, which the setter adds: "Q" is written as "Q.Z" and reads
  // back with the dot, as the "P." below shows.
  fields[0]->SetFieldPrefix("Q");
  fields[0]->SetFieldAlias("ZZ");
  // An empty alias removes the old one, so "C D" becomes "C". An empty prefix works the same way
  // and takes the dot along: "S.T" ends as "T2" after the edits of the table.
  fields[1]->SetFieldAlias("");
  fields[1]->SetFieldPrefix("P");
  auto* table = Items<TSQLTable>(s->StatementTables())[0];
  table->SetTableName("T2");
  table->SetTablePrefix("");
  table->SetTableAlias("B");
  auto* joined = Items<TJoinClause>(s->JoinClauseList())[0]->JoinTable();
  joined->SetTableAlias("V");
  joined->SetTablePrefix("DBO");
  s->WhereClause()->SetAsString("B.Y = :P");
  auto* order = Items<TSQLOrderByReference>(s->OrderByClause())[0];
  order->SetOrderedAscending(false);
  order->SetNullHandling(onhNullsFirst);

  // Only the edited parts change. References elsewhere are not renamed along with an alias: the
  // join still says "U.K = A.K" and the order "A.B", although the tables are now called B and V.
  const std::string expected = Norm(
      "SELECT Q.Z ZZ, P.C FROM T2 B JOIN DBO.U V ON U.K = A.K WHERE B.Y = :P ORDER BY A.B "
      "DESC NULLS FIRST");
  Parse again(s->AsString());
  EXPECT_EQ(Norm(s->AsString()), expected);
  auto againFields = Items<TSQLSelectField>(again.stm()->StatementFields());
  EXPECT_EQ(againFields[0]->FieldName(), "Z");
  EXPECT_EQ(againFields[0]->FieldAlias(), "ZZ");
  EXPECT_EQ(againFields[1]->FieldPrefix(), "P.");
  EXPECT_EQ(againFields[1]->FieldAlias(), "");
  auto* againTable = Items<TSQLTable>(again.stm()->StatementTables())[0];
  EXPECT_EQ(againTable->TableName(), "T2");
  EXPECT_EQ(againTable->TablePrefix(), "");
  EXPECT_EQ(againTable->TableAlias(), "B");
  EXPECT_EQ(Lf(again.stm()->WhereClause()->AsString()), "B.Y = :P");
  auto* againOrder = Items<TSQLOrderByReference>(again.stm()->OrderByClause())[0];
  EXPECT_EQ(againOrder->NullHandling(), onhNullsFirst);
  EXPECT_FALSE(againOrder->OrderedAscending());

  // Back to no null handling: the NULLS tokens go, the placeholder stays.
  order->SetNullHandling(onhNotSpecified);
  EXPECT_EQ(order->NullHandlingTokens()->AsString(), "");
  EXPECT_EQ(order->NullHandlingTokens()->FirstToken()->TokenType(), stPlaceHolder);
}

TEST_F(SelectTest, ClauseTextsWrittenThroughTheClauses) {
  Parse p("SELECT A FROM T GROUP BY A ORDER BY A");
  TSelectSQLStatement* s = p.stm();
  s->OrderByClause()->SetAsString("B, C");
  // The clause's text may be given with its keyword, in any case, or without it as for ORDER BY
  // above. Either way the keyword stands once in the statement, and the clause reads back as "A,
  // B".
  s->GroupByClause()->SetAsString("group by A, B");
  // The parsed text had no WHERE. The clause object stands on a placeholder, so it can be written
  // to, and the keyword is added with the condition.
  s->WhereClause()->SetAsString("X = 1");
  Parse again(s->AsString());
  EXPECT_EQ(Lf(again.stm()->WhereClause()->AsString()), "X = 1");
  EXPECT_EQ(Lf(again.stm()->GroupByClause()->AsString()), "A, B");
  EXPECT_EQ(Lf(again.stm()->OrderByClause()->AsString()), "B, C");
  // Asked of the edited statement, not of the re-parsed one: writing a clause also rebuilds its
  // items.
  EXPECT_EQ(Items<TSQLOrderByReference>(s->OrderByClause()).size(), 2u);
}

TEST_F(SelectTest, RewritingAClauseUpdatesTheRegistries) {
  Parse p("SELECT A FROM T WHERE A IN (SELECT B FROM U JOIN V ON V.K = U.K)");
  TSelectSQLStatement* s = p.stm();
  // The tables are T, U and V; the fields are A of the outer list and B of the sub-select.
  EXPECT_EQ(s->AllTables()->Count(), 3);
  EXPECT_EQ(s->AllFields()->Count(), 2);
  s->WhereClause()->SetAsString("A IN (SELECT C FROM W)");
  EXPECT_EQ(s->AllTables()->Count(), 2);
  // The count stays at 2 although the content changed: B left with the old sub-select and C came
  // with the new one. For the tables, U and V left and W came, hence 2.
  EXPECT_EQ(s->AllFields()->Count(), 2);
  std::vector<std::string> names;
  auto* all = s->AllTables();
  for (all->First(); !all->Eof(); all->Next()) names.push_back(TSQLTableList::TableNameOf(all));
  EXPECT_EQ(names, (std::vector<std::string>{"T", "W"}));
  s->WhereClause()->SetAsString("A = 1");
  // Without a sub-select only T and A of the outer statement remain. Entries left behind here
  // would refer to parts that are no longer in the statement.
  EXPECT_EQ(s->AllTables()->Count(), 1);
  EXPECT_EQ(s->AllFields()->Count(), 1);
  Parse again(s->AsString());
  EXPECT_EQ(Lf(again.stm()->WhereClause()->AsString()), "A = 1");
}

TEST_F(SelectTest, SettersRefuseWrongArgumentsAndLeaveTheTextAsItWas) {
  Parse p("SELECT A.B, X + 1 Y FROM T WHERE F(A) = 1 ORDER BY A DESC");
  TSelectSQLStatement* s = p.stm();
  const std::string before = s->AsString();
  auto fields = Items<TSQLSelectField>(s->StatementFields());
  // The spaces count as tokens, so "P Q" is 3 and not 2. An empty text is 0 tokens, which a table
  // name or a sort descriptor refuses, whereas an alias accepts it as a removal.
  struct Case {
    std::function<void()> edit;
    std::string message;
  } cases[] = {
      {[&] { fields[0]->SetFieldName("P Q"); },
       "Wrong token count in argument for Field name: expected 1 actual 3"},
      {[&] { fields[0]->SetFieldAlias("P Q"); },
       "Wrong token count in argument for Field alias: expected 1 actual 3"},
      {[&] { fields[1]->SetFieldName("Z"); }, "Can not change field attributes in expression"},
      {[&] { Items<TSQLTable>(s->StatementTables())[0]->SetTableName(""); },
       "Wrong token count in argument for Table name: expected 1 actual 0"},
      {[&] { Items<TSQLTable>(s->StatementTables())[0]->SetTableAlias("A B"); },
       "Wrong token count in argument for Table alias: expected 1 actual 3"},
      {[&] {
         static_cast<TSQLExpressionFunction*>(s->WhereClause()->FirstSubPart())
             ->SetFunctionName("G H");
       },
       "Wrong token count in argument for Function name: expected 1 actual 3"},
      {[&] { Items<TSQLOrderByReference>(s->OrderByClause())[0]->SetOrderDescriptorStr(""); },
       "Wrong token count in argument for Sort descriptor: expected 1 actual 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      c.edit();
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    // All cases work on the same statement, so the text is compared after each one; an edit
    // refused halfway would otherwise also spoil the cases after it.
    EXPECT_EQ(s->AsString(), before);
  }
}

}  // namespace
}  // namespace zn::sqlp
