#include <gtest/gtest.h>

#include "sqlparser/sql_tokenizer.h"

namespace zn::sqlp {
namespace {

using P = TBasicSQLParser;

TEST(SqlNormalizer, TableOfCases) {
  static const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"select a,b from t where x=1", "SELECT a, b\r\nFROM t\r\nWHERE x = 1"},
      {"", ""},
      {"   \r\n  ", ""},
      // Literals, quoted names and comments come through untouched.
      {"select 'select a,b  =  c' from t", "SELECT 'select a,b  =  c'\r\nFROM t"},
      {"select \"a ,b\" , c from t", "SELECT \"a ,b\", c\r\nFROM t"},
      {"select a /* from x=1 */ from t", "SELECT a /* from x=1 */\r\nFROM t"},
      // A clause word after a comment start gets no break; the code before the comment does.
      {"select a from t -- from here", "SELECT a\r\nFROM t -- from here"},
      // The break goes where the word was found, not into an earlier copy of the same text.
      {"-- select x from\nselect x from t", "-- select x from\nSELECT x\r\nFROM t"},
      // A line comment keeps the line break that ends it.
      {"select a -- c\n, b from t", "SELECT a -- c\r\n, b\r\nFROM t"},
      // A blank goes after ')' even before a comma (that step runs after the comma steps).
      {"select f( a ) , t . b from t", "SELECT f(a) , t.b\r\nFROM t"},
      {"select a\r\n \t \r\n\r\nfrom t", "SELECT a\r\nFROM t"},
      {"select a from t where x<=1 and y>=2 and z!=3 or w<>4",
       "SELECT a\r\nFROM t\r\nWHERE x <= 1 AND y >= 2 AND z != 3 OR w <> 4"},
      {"select a from t group by a order by a desc", "SELECT a\r\nFROM t\r\nGROUP BY a\r\nORDER BY a DESC"},
      {"select a from t inner join u on t.x=u.x left outer join v on 1=1",
       "SELECT a\r\nFROM t\r\nINNER JOIN u ON t.x = u.x\r\nLEFT OUTER JOIN v ON 1 = 1"},
      {"select a,  b from t", "SELECT a, b\r\nFROM t"},
      // Three or more blanks: a line break before the run, which stays.
      {"select a,   b from t", "SELECT a,\r\n   b\r\nFROM t"},
      {"x{IF a}y", "x {IF a} y"},
      {":p=:q", ":p = :q"},
      // Keywords are upper-cased as whole words only; a clause word also breaks before a name
      // that begins with it.
      {"select fromage, desc_x from t", "SELECT\r\nfromage, desc_x\r\nFROM t"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(P::FixSQLtext(c.in), c.out);
  }
}

TEST(SqlNormalizer, InvalidUtf8AndNulAreKept) {
  std::string in("select \xff\xfe x from t");
  EXPECT_EQ(P::FixSQLtext(in), std::string("SELECT \xff\xfe x\r\nFROM t"));
  std::string nul("select a\0b", 10);
  EXPECT_EQ(P::FixSQLtext(nul), nul.replace(0, 6, "SELECT"));
}

TEST(SqlNormalizer, Companions) {
  EXPECT_EQ(P::AgregarSaltoLineaEnToken("   FROM t", "FROM"), " \r\nFROM t");
  EXPECT_EQ(P::AgregarSaltoLineaEnToken("a  fromx b", "FROM"), "a\r\nfromx b");
  EXPECT_EQ(P::AgregarSaltoLineaEnToken(" FROM t", "FROM"), " FROM t");
  EXPECT_EQ(P::LimpiarSaltosDeLineaContinuos(" a\r\n  \r\n\r\nb\n\t\nc "), "a\r\nb\nc");
  EXPECT_EQ(P::LimpiarSaltoDeLineaInicioFinal("a\r\nb\r\n"), "a\r\nb");
  EXPECT_EQ(P::IdentificadoresEnMayusculas("select x as y order  by z order by w"),
            "SELECT x AS y order  by z ORDER BY w");
  EXPECT_EQ(P::IdentificadoresEnMayusculas("select 'select'"), "SELECT 'select'");
  EXPECT_TRUE(P::regexMatch("a\nFROM b", "^from"));
  EXPECT_EQ(P::regexReplace("a.b", "a.b", "x"), "x");
  EXPECT_EQ(P::regexUpperCase("Select selection", " select "), "SELECT selection");
}

TEST(SqlNormalizer, IsIdempotentOnItsOwnOutput) {
  const char* texts[] = {
      "select a,b from t where x=1 order by a",
      "select a -- c\n, b from t",
      "select x.y , ( select max( z ) from u ) as m from t left join w on t.a=w.a",
  };
  for (const char* t : texts) {
    SCOPED_TRACE(t);
    std::string once = P::FixSQLtext(t);
    EXPECT_EQ(P::FixSQLtext(once), once);
  }
}

}  // namespace
}  // namespace zn::sqlp
