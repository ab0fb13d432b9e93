// The join analyser's parser on the main form's list query and on the statement forms its
// readings depend on.
#include "sqlanalysis/zsql_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/sys_utils.h"
#include "tests/sqlparser/main_form_list_query.h"

namespace zn::sqlp {
namespace {

using testing::ListQuery;

// Parses `text` as the report-filter description does: through SQLText, then DoTotalParse.
void Load(TZSQLParser& parser, std::string_view text) {
  // Setting a text replaces whatever the parser held before, so a test can call Load several times
  // on one parser and each reading starts from the new statement.
  parser.SQLText().SetText(text);
  parser.DoTotalParse();
}

// Drops each '\r' and keeps everything else, so "A\r\nB" compares equal to "A\nB". A '\r' without
// '\n' after it vanishes and leaves no line break behind.
std::string Lf(std::string text) {
  std::string out;
  for (char c : text) {
    if (c != '\r') out += c;
  }
  return out;
}

TEST(ZSQLParserTest, SimpleSelect) {
  TZSQLParser parser;
  Load(parser, "SELECT * FROM NM_INCAP I WHERE COD_EMPR = 1");
  EXPECT_EQ(parser.MainTableName(), "NM_INCAP");
  EXPECT_EQ(parser.MainTableAlias(), "I");
  // With an alias present MainTable gives the alias, "I", and not the table's name.
  EXPECT_EQ(parser.MainTable(), "I");
  TZSQLParserTablasList tables = parser.Tablas();
  ASSERT_EQ(tables.Items.size(), 1u);
  EXPECT_EQ(tables.Items[0].TableName, "NM_INCAP");
  EXPECT_EQ(tables.Items[0].TableAlias, "I");
  EXPECT_EQ(tables.Items[0].TableNameAlias, "I");
  // The lookup trims the name and ignores case, so " nm_incap " meets NM_INCAP.
  EXPECT_TRUE(tables.Contains(" nm_incap "));
  EXPECT_EQ(tables.getTableNameAlias("NM_INCAP"), "I");
  // A name that is not in the list comes back as itself, trimmed, so the caller gets a usable
  // qualifier either way.
  EXPECT_EQ(tables.getTableNameAlias(" OTHER "), "OTHER");
  // WhereString leaves out the word WHERE, and SelectFieldsString below leaves out SELECT, while
  // FromString and JoinString keep their keywords. Code that puts a statement together from these
  // pieces has to add the missing words itself.
  EXPECT_EQ(Trim(parser.SQLClauses().WhereString()), "COD_EMPR = 1");
  EXPECT_FALSE(parser.HaveJoin());
  EXPECT_FALSE(parser.HaveCrossJoin());
  // The parser lays the statement out anew, with a CR LF ahead of FROM where the input had a
  // blank. Expected texts must follow that layout.
  EXPECT_EQ(parser.SQLClauses().SelectFromString(), "SELECT *\r\nFROM NM_INCAP I");
  EXPECT_EQ(parser.SQLClauses().SelectFieldsString(), "*");
  EXPECT_EQ(parser.SQLClauses().FromString(), "FROM NM_INCAP I");
  EXPECT_EQ(parser.SQLClauses().JoinString(), "");
  // The position counts from 1 within StatementText, which is the laid out text and not the string
  // given to Load. That is why one is subtracted before substr.
  const int where = parser.SQLClauses().WherePosition();
  EXPECT_EQ(parser.StatementText().substr(size_t(where - 1), 5), "WHERE");
}

TEST(ZSQLParserTest, CrossJoinAndJoin) {
  TZSQLParser parser;
  // A comma between tables counts as a cross join and the JOIN keyword as a join; each statement
  // here sets one of the two flags and leaves the other off.
  Load(parser, "SELECT * FROM A X, B Y");
  EXPECT_TRUE(parser.HaveCrossJoin());
  EXPECT_FALSE(parser.HaveJoin());
  Load(parser, "SELECT * FROM A X INNER JOIN B Y ON X.COD = Y.COD");
  EXPECT_FALSE(parser.HaveCrossJoin());
  EXPECT_TRUE(parser.HaveJoin());
  EXPECT_EQ(parser.SQLClauses().JoinString(), "INNER JOIN B Y ON X.COD = Y.COD");
  // -1 stands for a statement without WHERE, so callers must test for it before using the position
  // as an index.
  EXPECT_EQ(parser.SQLClauses().WherePosition(), -1);
  // A name with regular-expression characters is matched as it stands.
  Load(parser, "SELECT * FROM A$B X, C");
  EXPECT_TRUE(parser.HaveCrossJoin());
}

TEST(ZSQLParserTest, PosTokenFindsWholeWordsOnly) {
  struct Case {
    const char* text;
    const char* word;
    // Zero sets no limit. Searching backward, a limit makes the search begin there: in "A FROM B
    // FROM C" the words stand at 3 and 10, and a limit of 8 passes over the second and gives 3.
    int limit;
    // A forward search wants a separator after the word, a backward search one before it. So the
    // last word is found only backward and the first only forward, as the rows for T and SELECT
    // show.
    bool backward;
    // Positions count from 1, and -1 means not found. In "SELECT * FROM T" the word SELECT takes 1
    // to 6 and the star 8, which puts FROM at 10.
    int expected;
  } cases[] = {
      {"SELECT * FROM NM_INCAP I", "FROM", 0, false, 10},
      {"SELECT * FROM NM_INCAP I", "FROM", 0, true, 10},
      {" SELECT * FROM T", "from", 0, false, 10},  // leading separator: one less
      {"SELECT * FROM T", "T", 0, false, -1},      // last word: never closed
      {"SELECT * FROM T", "SELECT", 0, true, -1},  // first word: never opened
      {"SELECT * FROM T", "SELECT", 0, false, 1},
      {"SELECT * FROM T", "T", 0, true, 15},
      {"SELECT X FROMAGE", "FROM", 0, false, -1},
      {"A-FROM-B", "FROM", 0, false, 3},
      {"A.FROM.B", "FROM", 0, true, 3},
      {"A FROM B FROM C", "FROM", 8, true, 3},
      {"", "FROM", 0, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.word);
    EXPECT_EQ(TZSQLParser::PosToken(c.text, {c.word}, c.limit, c.backward), c.expected);
  }
  // With several words the one that comes first in the text wins, not the first in the list: X
  // stands at 17 and WHERE at 19, so the answer is 17 although WHERE is listed first.
  EXPECT_EQ(TZSQLParser::PosToken("SELECT * FROM T X WHERE", {"WHERE", "X"}, 0, false), 17);
}

TEST(ZSQLParserTest, MainTableWritesRewriteTheTokensInPlace) {
  struct Case {
    const char* from;
    // Writing MainTable replaces both the name and the alias, and leaves the S. prefix, the word
    // AS and the table hint where they are. A table without an alias gets none added.
    const char* written;    // after MainTable := "X"
    const char* aliasOnly;  // after MainTableAlias := "Z" on the original text
  } cases[] = {
      {"NM_INCAP I", "X X", "NM_INCAP Z"},
      {"NM_INCAP AS I", "X AS X", "NM_INCAP AS Z"},
      {"S.NM_INCAP I", "S.X X", "S.NM_INCAP Z"},
      {"NM_INCAP", "X", "NM_INCAP"},
      {"NM_INCAP WITH (NOLOCK)", "X WITH (NOLOCK)", "NM_INCAP WITH (NOLOCK)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    const std::string text = std::string("SELECT * FROM ") + c.from + " WHERE 1 = 1";
    TZSQLParser parser;
    Load(parser, text);
    // The blank and the tab around the name must not reach the statement; the expected texts hold
    // a bare X.
    parser.SetMainTable(" X\t");
    // The expected text goes through FixSQLtext because StatementText returns the parser's own
    // layout; comparing with the raw string would fail on line breaks alone.
    EXPECT_EQ(parser.StatementText(), TBasicSQLParser::FixSQLtext(std::string("SELECT * FROM ") +
                                                                  c.written + " WHERE 1 = 1"));
    // The first write has changed the statement, so the original text is loaded again before the
    // alias is tried by itself.
    Load(parser, text);
    parser.SetMainTableAlias("Z");
    EXPECT_EQ(parser.StatementText(), TBasicSQLParser::FixSQLtext(std::string("SELECT * FROM ") +
                                                                  c.aliasOnly + " WHERE 1 = 1"));
  }
  TZSQLParser parser;
  Load(parser, "SELECT * FROM \"NM INCAP\" I");
  EXPECT_EQ(parser.MainTableName(), "\"NM INCAP\"");
  // The text given is read as SQL: a plain name is written plain, a quoted one quoted.
  parser.SetMainTableName("T2");
  EXPECT_EQ(parser.StatementText(), "SELECT *\r\nFROM T2 I");
  parser.SetMainTableName("\"T 3\"");
  EXPECT_EQ(parser.StatementText(), "SELECT *\r\nFROM \"T 3\" I");
  EXPECT_EQ(parser.MainTableName(), "\"T 3\"");
  // A text that is not one name changes nothing.
  const std::string before = parser.StatementText();
  // The rows are a second statement, two words, a string literal, a parenthesis and a number, none
  // of which reads as a single name.
  for (const char* bad : {"X; DROP TABLE T", "A B", "'x'", "(", "1"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(parser.SetMainTableName(bad), Exception);
    EXPECT_THROW(parser.SetMainTableAlias(bad), Exception);
    // Both setters have to refuse the text before they write anything, or a failed call would
    // leave a half changed statement behind.
    EXPECT_EQ(parser.StatementText(), before);
  }
  // A table name may not be empty, but an alias may. Clearing the alias removes only its own text,
  // so the blank that stood before it remains at the end of the statement.
  EXPECT_THROW(parser.SetMainTableName(""), Exception);
  parser.SetMainTableAlias("");
  EXPECT_EQ(parser.StatementText(), "SELECT *\r\nFROM \"T 3\" ");
}

TEST(ZSQLParserTest, FieldNamesAndTheirAliases) {
  TZSQLParser parser;
  Load(parser, "SELECT I.COD_EMPL, i.cod_empl, NOM AS N, X + 1 AS E, Y Z, Z FROM T I");
  // Repeats are dropped without regard to case, so i.cod_empl adds nothing to I.COD_EMPL. The
  // expression X + 1 has no field name and reads as an empty string, and Y is listed by its field
  // name although its alias is Z.
  EXPECT_EQ(parser.FieldNames(), (std::vector<std::string>{"I.COD_EMPL", "NOM", "", "Y", "Z"}));
  // Each pair is alias=field, with the bare field name as the key when there is no alias. "Y Z"
  // claims the key Z first, so the plain field Z that follows adds no second pair.
  EXPECT_EQ(parser.FieldNamesWithAlias(),
            (std::vector<std::string>{"COD_EMPL=I.COD_EMPL", "N=NOM", "E=", "Z=Y"}));
  EXPECT_EQ(parser.GetFieldNameInSentence(" cod_empl ", "ignored"), "I.COD_EMPL");
  // Y appears only on the right of a pair, Z=Y, and is still found by its field name. A name that
  // matches nothing gives an empty string.
  EXPECT_EQ(parser.GetFieldNameInSentence("Y", ""), "Y");
  EXPECT_EQ(parser.GetFieldNameInSentence("NONE", ""), "");
}

TEST(ZSQLParserTest, TablasLeavesOutDerivedTablesOnly) {
  TZSQLParser parser;
  Load(parser, "SELECT * FROM NM_SELECCION S JOIN (SELECT A FROM U) D ON D.A = S.A");
  TZSQLParserTablasList tables = parser.Tablas();
  // The derived table D is left out while U, inside it, is listed. U has no alias, so its
  // TableNameAlias falls back to its own name.
  ASSERT_EQ(tables.Items.size(), 2u);
  EXPECT_EQ(tables.Items[0].TableName, "NM_SELECCION");
  EXPECT_EQ(tables.Items[0].TableNameAlias, "S");
  EXPECT_EQ(tables.Items[1].TableName, "U");
  EXPECT_EQ(tables.Items[1].TableNameAlias, "U");
}

TEST(ZSQLParserTest, EmptyTextAndOtherStatements) {
  TZSQLParser parser;
  Load(parser, "");
  EXPECT_EQ(parser.TokenType(), stEnd);
  // The end token counts as a token, so an empty text has one and not zero.
  EXPECT_EQ(parser.TokenCount(), 1);
  EXPECT_EQ(parser.MainTable(), "");
  EXPECT_TRUE(parser.Tablas().Items.empty());
  EXPECT_EQ(parser.SQLClauses().SelectFromString(), "");
  Load(parser, "UPDATE T SET A = 1");
  EXPECT_EQ(parser.MainTableName(), "");
  // Only a SELECT has a main table here. On an UPDATE the write does nothing and raises nothing,
  // unlike a bad name given for a SELECT.
  parser.SetMainTable("X");
  EXPECT_EQ(parser.StatementText(), "UPDATE T SET A = 1");
  EXPECT_EQ(parser.SQLClauses().WhereString(), "");
}

TEST(ZSQLParserTest, CutsFollowTheParsedClauses) {
  TZSQLParser parser;
  Load(parser,
       "SELECT A, (SELECT MAX(B) FROM U WHERE U.K = T.K) M, CASE WHEN A = 1 THEN 2 END C "
       "FROM T INNER JOIN V ON V.K IN (SELECT K FROM W LEFT JOIN Q ON Q.K = W.K) WHERE "
       "T.X = 1 GROUP BY A ORDER BY A");
  // The subqueries carry their own FROM, WHERE and LEFT JOIN, so a cut made at the first matching
  // keyword would end too early. The field list has to run past the inner FROM, and the join text
  // has to keep the whole inner SELECT.
  TZSQLParserClauses& c = parser.SQLClauses();
  EXPECT_EQ(Lf(c.SelectFieldsString()),
            "A, (SELECT MAX(B)\nFROM U\nWHERE U.K = T.K) M, CASE WHEN A = 1 THEN 2 END C");
  EXPECT_EQ(Lf(c.FromString()), "FROM T");
  EXPECT_EQ(Lf(c.SelectFromString()).substr(0, 10), "SELECT A, ");
  EXPECT_EQ(Lf(c.SelectFromString()).substr(Lf(c.SelectFromString()).size() - 6), "FROM T");
  EXPECT_EQ(Lf(c.JoinString()),
            "INNER JOIN V ON V.K IN (SELECT K\nFROM W\nLEFT JOIN Q ON Q.K = W.K)");
  EXPECT_EQ(Trim(c.WhereString()), "T.X = 1");
  EXPECT_EQ(Trim(c.GroupByString()), "A");
  EXPECT_EQ(Trim(c.OrderByString()), "A");
  const std::string text = parser.StatementText();
  const int where = c.WherePosition();
  ASSERT_GT(where, 0);
  // The subquery in the field list has a WHERE too, earlier in the text. Comparing 13 characters
  // and not just the keyword shows that the position belongs to the outer clause.
  EXPECT_EQ(text.substr(size_t(where - 1), 13), "WHERE T.X = 1");
}

TEST(ZSQLParserTest, MainFormListQuery) {
  TZSQLParser parser;
  Load(parser, ListQuery() + "\r\n WHERE I.COD_EMPR = :PCOD_EMPR\r\n ORDER BY I.FEC_DESD DESC");
  EXPECT_EQ(parser.StatementText(), parser.Text());
  EXPECT_EQ(parser.MainTableName(), "NM_INCAP");
  EXPECT_EQ(parser.MainTableAlias(), "I");
  EXPECT_TRUE(parser.HaveJoin());
  EXPECT_FALSE(parser.HaveCrossJoin());

  std::vector<std::string> names;
  std::vector<std::string> aliases;
  // Names and aliases are gathered in parallel, one entry for each use of a table and in query
  // order. NM_ENTID therefore appears twice, told apart by ENTID and ENTIDARP.
  for (const auto& item : parser.Tablas().Items) {
    names.push_back(item.TableName);
    aliases.push_back(item.TableNameAlias);
  }
  EXPECT_EQ(names, (std::vector<std::string>{
                       "NM_INCAP", "BI_EMPLE", "NM_PAINC", "NM_CONCE", "NM_CONTR", "NM_GPROT",
                       "NM_PARES", "NM_COIPS", "SO_CODIA", "NM_ENTID", "NM_ENTID", "GN_EMPRE",
                       "SO_CODIA", "SO_CODIA", "SO_INARP", "SO_EPACT", "GN_CCOST", "SO_AREAS"}));
  EXPECT_EQ(aliases, (std::vector<std::string>{"I", "BI_EMPLE", "P", "CONCE", "NM_CONTR", "GPROT",
                                               "PARES", "COIPS", "CODIA", "ENTID", "ENTIDARP",
                                               "EMPRE", "SO", "SOCODIA_GRUP", "SO_INARP",
                                               "SO_EPACT", "GN_CCOST", "SO_AREAS"}));

  std::vector<std::string> fields = parser.FieldNames();
  ASSERT_EQ(fields.size(), 85u);  // the two expressions read as one empty name
  EXPECT_EQ(fields.front(), "I.COD_EMPR");
  EXPECT_EQ(fields[53], "BI_EMPLE.NOM_EMPL");
  EXPECT_EQ(fields.back(), "I.RET_HUSS");
  // The pairs are keyed by alias, so the two expressions keep an entry each, at 60 and 61, where
  // FieldNames folds them into one empty name. Beyond that point an index in one list need not
  // mean the same field in the other.
  std::vector<std::string> pairs = parser.FieldNamesWithAlias();
  EXPECT_EQ(pairs[53], "DTFNOMEMPL=BI_EMPLE.NOM_EMPL");
  EXPECT_EQ(pairs[60], "DTFNMBENTIDAD=");
  EXPECT_EQ(pairs[61], "DTFDIASANO=");
  EXPECT_EQ(parser.GetFieldNameInSentence("FEC_INGR", ""), "NM_CONTR.FEC_INGR");

  TZSQLParserClauses& c = parser.SQLClauses();
  EXPECT_EQ(c.FromString(), "FROM NM_INCAP I");
  EXPECT_EQ(Lf(c.SelectFieldsString()).substr(0, 11), "I.COD_EMPR,");
  const std::string fieldsText = Lf(c.SelectFieldsString());
  EXPECT_EQ(fieldsText.substr(fieldsText.size() - 10), "I.RET_HUSS");
  const std::string joins = Lf(c.JoinString());
  EXPECT_EQ(joins.substr(0, 20), "INNER JOIN BI_EMPLE ");
  EXPECT_EQ(joins.substr(joins.size() - 41), "AND SO_AREAS.COD_AREA = NM_CONTR.COD_AREA");
  EXPECT_EQ(Trim(c.WhereString()), "I.COD_EMPR = :PCOD_EMPR");
  EXPECT_EQ(Trim(c.OrderByString()), "I.FEC_DESD DESC");
  const int where = c.WherePosition();
  ASSERT_GT(where, 0);
  EXPECT_EQ(parser.StatementText().substr(size_t(where - 1), 5), "WHERE");
}

TEST(ZSQLParserTest, RegistryReadingsAsTheReportFilterDescriptionUsesThem) {
  TZSQLParser parser;
  Load(parser,
       "SELECT * FROM NM_INCAP AS I INNER JOIN S.BI_EMPLE E ON E.COD_EMPL = I.COD_EMPL "
       "WHERE I.COD_EMPL IN (SELECT \"COD_EMPL\" FROM \"NM_CONTR\")");
  std::vector<std::string> read;
  // The list has its own cursor, and TableNameOf and TableAliasOf read the item it stands on.
  // Anything else that moves the cursor inside the loop would disturb the walk.
  TListOfSQLTokenLists* all = parser.CurrentStatement()->AllTables();
  for (all->First(); !all->Eof(); all->Next()) {
    read.push_back(TSQLTableList::TableNameOf(all) + "/" + TSQLTableList::TableAliasOf(all));
  }
  // These readings drop the S. prefix, keep the quotes of a quoted name and leave a missing alias
  // empty, where Tablas would put the table's name instead. The table of the WHERE subquery is
  // included.
  EXPECT_EQ(read, (std::vector<std::string>{"NM_INCAP/I", "BI_EMPLE/E", "\"NM_CONTR\"/"}));
}

TEST(ZSQLParserTest, ParseErrorsLeaveDoTotalParse) {
  TZSQLParser parser;
  parser.SQLText().SetText("SELECT A");
  // A SELECT without FROM is a parse error. It leaves through DoTotalParse and not through
  // SetText, which stands outside the expectation.
  EXPECT_THROW(parser.DoTotalParse(), Exception);
  // The parser is usable again afterwards.
  Load(parser, "SELECT A FROM T");
  EXPECT_EQ(parser.MainTableName(), "T");
}

}  // namespace
}  // namespace zn::sqlp
