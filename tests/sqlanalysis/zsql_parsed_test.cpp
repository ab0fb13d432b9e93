// Join descriptions and the parsed SQL: join lists and their condition texts, SQLParsed over a
// table of join forms and on the module's own list query (with the dictionary loaded through the
// real server), and TableAliasReplace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/data/connection.h"
#include "rtl/sys_utils.h"
#include "sqlanalysis/zsql_parser.h"
#include "tests/appserver/server_fixture.h"
#include "tests/sqlparser/main_form_list_query.h"

namespace zn::sqlp {
namespace {

// Blank runs (line breaks included) read as one blank; trimmed.
std::string Flat(std::string_view text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (c == ' ' || c == '\r' || c == '\n' || c == '\t') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

TEST(ZSQLJoinListTest, ItemsAndTheirAliases) {
  TZSQLParserJoinList list;
  EXPECT_EQ(list.Add(" GN_EMPRE "), 0);
  EXPECT_EQ(list[0].TableName(), "GN_EMPRE");
  EXPECT_EQ(list[0].TableAlias(), "ZSPJOIN01");
  EXPECT_EQ(list[0].JoinType(), zspJTInner);
  EXPECT_EQ(list.Add("GN_EMPRE", "zspjoin01 "), 0);  // the same name: not added
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Add("BI_EMPLE", "E", zspJTLeftOuter), 1);
  EXPECT_EQ(list.Add("SO_CODIA", "C%d"), 2);
  EXPECT_EQ(list[2].TableAlias(), "C3");
  list.AliasTemplate = "J";
  EXPECT_EQ(list.Add("NM_CONCE"), 3);
  EXPECT_EQ(list[3].TableAlias(), "J4");
  list.AliasTemplate = "T%dX";
  EXPECT_EQ(list.Add("NM_PARES"), 4);
  EXPECT_EQ(list[4].TableAlias(), "T5X");
  EXPECT_EQ(list.GetItemByName(" e "), &list[1]);
  EXPECT_EQ(list.GetItemByName("BI_EMPLE"), nullptr);
  EXPECT_EQ(list.SQLStringFrom(),
            "GN_EMPRE ZSPJOIN01, BI_EMPLE E, SO_CODIA C3, NM_CONCE J4, NM_PARES T5X");
  TZSQLParserJoinItem bare;
  bare.SetTableName(" T ");
  EXPECT_EQ(bare.SQLStringFrom(), "T");
  EXPECT_EQ(bare.Name(), "T");
}

TEST(ZSQLJoinListTest, ConditionTexts) {
  TZSQLParserJoinList list;
  TZSQLParserJoinItem& e = list[list.Add("BI_EMPLE", "E", zspJTLeftOuter)];
  TZSQLParserJoinItemPartList& parts = e.Parts();
  EXPECT_EQ(parts.Add(" COD_EMPR ", "COD_EMPR"), 0);
  EXPECT_EQ(parts.Add("cod_empr", " COD_EMPR"), 0);
  EXPECT_EQ(parts.Add("E.IND_ACTI = 'S' "), 1);
  // Equal comparisons of one column and sub-group merge into an OR of their values.
  EXPECT_EQ(parts.Add("COD_EMPL", TFieldType::ftInteger, Variant(1), 0, 0, zspOCOr, zspOFEEqual),
            2);
  EXPECT_EQ(parts.Add("cod_empl", TFieldType::ftInteger, Variant(2), 0, 0, zspOCOr, zspOFEEqual),
            2);
  ASSERT_EQ(parts.Count(), 3);
  EXPECT_EQ(parts[2].ParamValue, VarArrayOf({1, 2}));
  EXPECT_EQ(e.SQLStringParts("", 0, 0),
            "COD_EMPR = E.COD_EMPR\r\n  AND E.IND_ACTI = 'S'\r\n"
            "  AND (E.COD_EMPL = 1 OR E.COD_EMPL = 2)");
  EXPECT_EQ(e.SQLStringParts("I", 0, 0).substr(0, 23), "I.COD_EMPR = E.COD_EMPR");
  EXPECT_EQ(e.SQLStringJoin("I"),
            "LEFT OUTER JOIN BI_EMPLE E\r\n  ON  I.COD_EMPR = E.COD_EMPR\r\n  AND E.IND_ACTI = "
            "'S'\r\n  AND (E.COD_EMPL = 1 OR E.COD_EMPL = 2)");

  // Texts are quoted with their quotes doubled; a non-number for a number column is refused.
  TZSQLParserJoinItem g;
  g.SetTableName("GN_EMPRE");
  g.SetTableAlias("G");
  g.Parts().Add("NOM_EMPR", TFieldType::ftString, Variant("O'Brien"), 0, 3, zspOCOr,
                zspOFEDiferent);
  g.Parts().Add("COD_EMPR", TFieldType::ftSmallint, Variant("7"), 0, 3, zspOCOr, zspOFEEqual);
  EXPECT_EQ(g.SQLStringParts("", 0, 3), "(  G.NOM_EMPR <> 'O''Brien'   AND G.COD_EMPR = 7)");
  g.Parts().Add("PAI_EMPR", TFieldType::ftInteger, Variant("1 OR 1=1"), 0, 4, zspOCOr, zspOFEEqual);
  EXPECT_THROW(g.SQLStringParts("", 0, 4), Exception);
  EXPECT_EQ(g.Parts().Groups().SubGroupsCount(), 2);

  // Groups: group 0 sub-group 0 first, then each group with its operator, sub-groups by OR.
  TZSQLParserJoinItem c;
  c.SetTableName("SO_CODIA");
  c.SetTableAlias("C");
  c.Parts().Add("COD_EMPR", "COD_EMPR");
  c.Parts().Add("TIP_CODI", TFieldType::ftString, Variant("A"), 1, 1, zspOCAnd, zspOFEEqual);
  c.Parts().Add("GRU_CODI", TFieldType::ftInteger, Variant(5), 1, 1, zspOCAnd, zspOFEEqual);
  c.Parts().Add("TIP_CODI", TFieldType::ftString, Variant("B"), 1, 2, zspOCAnd, zspOFEEqual);
  EXPECT_EQ(Flat(c.SQLStringWhere("")),
            "COD_EMPR = C.COD_EMPR AND (( C.TIP_CODI = 'A' AND C.GRU_CODI = 5) OR ( "
            "C.TIP_CODI = 'B'))");
  c.Parts().RecreateGroups();
  EXPECT_EQ(c.Parts().Groups().Count(), 2);
  EXPECT_EQ(c.Parts().Groups()[1].SubGroups, (std::vector<int>{1, 2}));
  // Without conditions of group 0 the first group stands alone.
  TZSQLParserJoinItem only;
  only.SetTableName("T");
  only.Parts().Add("A", TFieldType::ftInteger, Variant(1), 2, 1, zspOCAnd, zspOFEEqual);
  EXPECT_EQ(Flat(only.SQLStringWhere("")), "(( T.A = 1))");
  c.Parts().Clear();
  EXPECT_EQ(c.Parts().Count(), 0);
  EXPECT_EQ(c.Parts().Groups().Count(), 0);
}

// A parser on `sql` whose dictionary knows the columns given as "TABLE.COLUMN".
struct Analysed {
  TZSQLParser parser;
  Analysed(std::string_view sql, const std::vector<std::string>& columns) {
    for (const std::string& c : columns) {
      parser.DiccTablas()->Add(c.substr(0, c.find('.')), c.substr(c.find('.') + 1));
    }
    parser.SQLText().SetText(sql);
    parser.DoTotalParse();
  }
};

const std::vector<std::string> kColumns = {
    "NM_INCAP.COD_EMPR", "NM_INCAP.COD_EMPL", "NM_INCAP.FEC_DESD", "NM_INCAP.NUM_DIAS",
    "BI_EMPLE.COD_EMPR", "BI_EMPLE.COD_EMPL", "BI_EMPLE.NOM_EMPL"};

TEST(ZSQLParsedTest, WithoutCompleteFieldNamesTheTextStays) {
  Analysed a("SELECT COD_EMPL FROM NM_INCAP I WHERE NUM_DIAS > 1", kColumns);
  a.parser.Joins()[a.parser.Joins().Add("GN_EMPRE", "G")].Parts().Add("COD_EMPR", "COD_EMPR");
  EXPECT_EQ(a.parser.SQLParsed(), Trim(a.parser.CurrentStatement()->AsString()));
}

TEST(ZSQLParsedTest, TableOfJoinForms) {
  struct Case {
    const char* sql;
    const char* label;
    const char* expected;
  } cases[] = {
      // Bare columns take the alias of the table the dictionary places them in.
      {"SELECT COD_EMPL, NOM_EMPL, I.FEC_DESD, MAX(NUM_DIAS) M FROM NM_INCAP I "
       "JOIN BI_EMPLE E ON E.COD_EMPR = I.COD_EMPR WHERE COD_EMPR = :P ORDER BY COD_EMPL",
       "",
       "SELECT I.COD_EMPL, E.NOM_EMPL, I.FEC_DESD, MAX(I.NUM_DIAS) M FROM NM_INCAP I JOIN "
       "BI_EMPLE E ON E.COD_EMPR = I.COD_EMPR INNER JOIN GN_EMPRE G ON COD_EMPR = G.COD_EMPR "
       "WHERE I.COD_EMPR = :P ORDER BY I.COD_EMPL"},
      // With a label the injected joins stand between markers.
      {"SELECT COD_EMPL FROM NM_INCAP I LEFT JOIN BI_EMPLE E ON E.COD_EMPL = I.COD_EMPL", "FLT",
       "SELECT I.COD_EMPL FROM NM_INCAP I LEFT JOIN BI_EMPLE E ON E.COD_EMPL = I.COD_EMPL "
       "/*FLT-JON-IN*/ INNER JOIN GN_EMPRE G ON COD_EMPR = G.COD_EMPR /*FLT-JON-FN*/"},
      // A FROM list of two tables: the joined table after a comma in the FROM clause, its
      // conditions in the WHERE clause.
      {"SELECT COD_EMPL FROM NM_INCAP I, BI_EMPLE E WHERE I.COD_EMPR = E.COD_EMPR", "FLT",
       "SELECT I.COD_EMPL FROM NM_INCAP I, BI_EMPLE E, /*FLT-FRM-IN*/GN_EMPRE G/*FLT-FRM-FN*/ "
       "WHERE I.COD_EMPR = E.COD_EMPR /*FLT-WHR-IN*/ AND COD_EMPR = G.COD_EMPR /*FLT-WHR-FN*/"},
      {"SELECT COD_EMPL FROM NM_INCAP I, BI_EMPLE E GROUP BY COD_EMPL", "",
       "SELECT I.COD_EMPL FROM NM_INCAP I, BI_EMPLE E, GN_EMPRE G WHERE COD_EMPR = G.COD_EMPR "
       "GROUP BY I.COD_EMPL"},
      // After a sub-select has begun no column is qualified.
      {"SELECT COD_EMPL FROM NM_INCAP I WHERE COD_EMPL IN (SELECT COD_EMPL FROM BI_EMPLE) "
       "AND NUM_DIAS > 1",
       "",
       "SELECT I.COD_EMPL FROM NM_INCAP I INNER JOIN GN_EMPRE G ON COD_EMPR = G.COD_EMPR WHERE "
       "I.COD_EMPL IN (SELECT COD_EMPL FROM BI_EMPLE) AND NUM_DIAS > 1"},
      // No alias: the table's name qualifies.
      {"SELECT COD_EMPL, X FROM NM_INCAP", "",
       "SELECT NM_INCAP.COD_EMPL, NM_INCAP.X FROM NM_INCAP INNER JOIN GN_EMPRE G ON COD_EMPR = "
       "G.COD_EMPR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    Analysed a(c.sql, kColumns);
    a.parser.SetCompleteFieldNames(true);
    a.parser.Joins().SQLLabel = c.label;
    TZSQLParserJoinItem& g = a.parser.Joins()[a.parser.Joins().Add("GN_EMPRE", "G")];
    g.Parts().Add("COD_EMPR", "COD_EMPR");
    const std::string parsed = a.parser.SQLParsed();
    EXPECT_EQ(Flat(parsed), c.expected);
    // The result parses again, and the clause texts are cut from it.
    TZSQLParser again;
    again.SQLText().SetText(parsed);
    EXPECT_NO_THROW(again.DoTotalParse());
    EXPECT_EQ(Flat(a.parser.SQLClauses().WhereString()), Flat(again.SQLClauses().WhereString()));
  }
  Analysed bad("SELECT A FROM T", kColumns);
  bad.parser.SetCompleteFieldNames(true);
  bad.parser.Joins().SQLLabel = "x*/ DROP";
  bad.parser.Joins()[bad.parser.Joins().Add("U")].Parts().Add("A", "A");
  EXPECT_THROW(bad.parser.SQLParsed(), Exception);
}

TEST(ZSQLParsedTest, TableAliasReplace) {
  struct Case {
    const char* sql;
    const char* expected;
  } cases[] = {
      {"SELECT I.COD_EMPL, FEC_DESD FROM NM_INCAP I WHERE I.COD_EMPR = 1 ORDER BY I.FEC_DESD",
       "SELECT NM_INCAP.COD_EMPL, NM_INCAP.FEC_DESD FROM NM_INCAP WHERE NM_INCAP.COD_EMPR = 1 "
       "ORDER BY NM_INCAP.FEC_DESD"},
      // Only the alias as a qualifier is replaced, not the end of another name.
      {"SELECT I.A, XI.B FROM NM_INCAP I JOIN XT XI ON XI.K = I.K",
       "SELECT NM_INCAP.A, XI.B FROM NM_INCAP JOIN XT XI ON XI.K = NM_INCAP.K"},
      // Without alias the text keeps its periods; a name ending like the table is left alone.
      {"SELECT T.A, B FROM T", "SELECT T.A, T.B FROM T"},
      {"SELECT A FROM T T", "SELECT T.A FROM T"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(Flat(TZSQLParser::TableAliasReplace(c.sql)), c.expected);
  }
}

// The module's list query, its dictionary loaded through the server.
class ZSQLParsedServerTest : public appserver::testing::ServerTest {};

TEST_P(ZSQLParsedServerTest, ModuleListQueryWithAJoinInjected) {
  SDCOMConnection conn;
  conn.Attach(Connect());
  TZSQLParser parser;
  parser.DiccTablas()->SetDCOMConnection(&conn);
  const std::string sql =
      testing::ListQuery() + "\r\n WHERE I.COD_EMPR = :PCOD_EMPR\r\n ORDER BY I.FEC_DESD DESC";
  parser.SQLText().SetText(sql);
  parser.DoTotalParse();
  parser.SetCompleteFieldNames(true);
  TZSQLParserJoinItem& j = parser.Joins()[parser.Joins().Add("NM_EPARC", "EP", zspJTLeftOuter)];
  j.Parts().Add("I.COD_EMPR", "COD_EMPR");
  parser.Joins().SQLLabel = "LST";
  const std::string parsed = parser.SQLParsed();
  // Every table of the statement was loaded from the server's catalogue.
  EXPECT_TRUE(parser.DiccTablas()->Find("NM_INCAP")->isValid());
  EXPECT_TRUE(parser.DiccTablas()->Find("BI_EMPLE")->isValid());
  const std::string flat = Flat(parsed);
  EXPECT_NE(flat.find("/*LST-JON-IN*/ LEFT OUTER JOIN NM_EPARC EP ON I.COD_EMPR = EP.COD_EMPR "
                      "/*LST-JON-FN*/ WHERE I.COD_EMPR = :PCOD_EMPR ORDER BY I.FEC_DESD DESC"),
            std::string::npos)
      << flat;
  TZSQLParser again;
  again.SQLText().SetText(parsed);
  again.DoTotalParse();
  EXPECT_EQ(again.Tablas().Items.size(), parser.Tablas().Items.size() + 1);
  EXPECT_EQ(again.FieldNames().size(), parser.FieldNames().size());
  // The statement runs on the server's database.
  std::unique_ptr<appserver::TDatabase> db = OpenRaw();
  std::vector<TParamValue> params(1);
  params[0].Name = "PCOD_EMPR";
  params[0].Value = Variant(1);
  EXPECT_NO_THROW(db->Query(parsed, params));
}

ZN_SERVER_BACKENDS(ZSQLParsedServerTest);

}  // namespace
}  // namespace zn::sqlp
