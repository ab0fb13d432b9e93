/*
 * Checks BindParameters, which rewrites the placeholders of an SQL text into numbered SQLite or
 * PostgreSQL ones and lines the caller's values up with them. The table-driven test sends one text
 * per lexical case through both dialects and compares ParameterNames with the names the binding
 * returns. The other tests cover how values find their parameter, what a missing value reports,
 * and a text whose literal is not closed.
 */
#include "appserver/param_binder.h"

#include <gtest/gtest.h>

#include "rtl/exceptions.h"

namespace zn::appserver {
namespace {

TParamValue P(const char* name, Variant v) {
  return {name, TFieldType::ftUnknown, v};
}

TEST(ParamBinderTest, RewritesPlaceholdersPerDialect) {
  struct Case {
    const char* in;
    const char* sqlite;
    const char* postgres;
    std::vector<std::string> names;
  } cases[] = {
      {"SELECT * FROM T WHERE A = :A AND B = :b",
       "SELECT * FROM T WHERE A = ?1 AND B = ?2",
       "SELECT * FROM T WHERE A = $1 AND B = $2",
       {"A", "b"}},
      // Repeated and differently cased names are one parameter.
      {"WHERE X = :P_COD OR Y = :p_cod OR Z = :Q",
       "WHERE X = ?1 OR Y = ?1 OR Z = ?2",
       "WHERE X = $1 OR Y = $1 OR Z = $2",
       {"P_COD", "Q"}},
      // Colons inside literals, quoted names and comments are text.
      {"SELECT ':X', \"a:b\", 'it''s :Y' FROM T WHERE C = :Z -- :W\n",
       "SELECT ':X', \"a:b\", 'it''s :Y' FROM T WHERE C = ?1 -- :W\n",
       "SELECT ':X', \"a:b\", 'it''s :Y' FROM T WHERE C = $1 -- :W\n",
       {"Z"}},
      {"SELECT /* :A */ 1 WHERE B=:B",
       "SELECT /* :A */ 1 WHERE B=?1",
       "SELECT /* :A */ 1 WHERE B=$1",
       {"B"}},
      // PostgreSQL casts and a lone colon stay.
      {"SELECT :V::integer, A[1:2], 'x' || ':' FROM T",
       "SELECT ?1::integer, A[1:2], 'x' || ':' FROM T",
       "SELECT $1::integer, A[1:2], 'x' || ':' FROM T",
       {"V"}},
      // Positional placeholders each count.
      {"UPDATE T SET A = ? WHERE B = ?",
       "UPDATE T SET A = ?1 WHERE B = ?2",
       "UPDATE T SET A = $1 WHERE B = $2",
       {"?1", "?2"}},
      {"COD_EMPR =:CODEMPR", "COD_EMPR =?1", "COD_EMPR =$1", {"CODEMPR"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    std::vector<TParamValue> values;
    // One unnamed value per distinct name: they bind by position, so no case fails for a missing
    // value and only the rewriting is tested.
    for (size_t i = 0; i < c.names.size(); ++i) values.push_back(P("", int(i)));
    TBoundStatement s = BindParameters(c.in, values, TPlaceholderStyle::psSqlite);
    EXPECT_EQ(s.Sql, c.sqlite);
    EXPECT_EQ(s.Names, c.names);
    EXPECT_EQ(BindParameters(c.in, values, TPlaceholderStyle::psPostgres).Sql, c.postgres);
    EXPECT_EQ(ParameterNames(c.in), c.names);
  }
}

TEST(ParamBinderTest, MatchesValuesByNameThenPosition) {
  // ONE takes the value named ":one" (colon and case are ignored), three takes "Three", and TWO,
  // which no name matches, takes the first unnamed value, "second". The unnamed "x" is left over
  // without an error, and :one at the end reuses $1, hence three values for four placeholders.
  TBoundStatement s = BindParameters("A = :ONE AND B = :TWO AND C = :three AND D = :one",
                                     {P("", "second"), P("Three", 3), P(":one", 1), P("", "x")},
                                     TPlaceholderStyle::psPostgres);
  ASSERT_EQ(s.Values.size(), 3u);
  EXPECT_EQ(s.Values[0].Value, Variant(1));
  EXPECT_EQ(s.Values[1].Value, Variant("second"));
  EXPECT_EQ(s.Values[2].Value, Variant(3));
  // The name keeps the spelling of the statement, not that of the supplied value.
  EXPECT_EQ(s.Values[2].Name, "three");
}

TEST(ParamBinderTest, MissingValueNamesTheParameter) {
  try {
    BindParameters("SELECT * FROM T WHERE A = :A AND B = :P_FEC_INIC", {P("a", 1)},
                   TPlaceholderStyle::psSqlite);
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message().find("P_FEC_INIC"), std::string::npos) << e.Message();
  }
}

TEST(ParamBinderTest, UnterminatedLiteralIsLeftToTheServer) {
  // With no values given, counting :X as a parameter would raise the missing-value error.
  TBoundStatement s = BindParameters("SELECT 'abc :X", {}, TPlaceholderStyle::psSqlite);
  EXPECT_EQ(s.Sql, "SELECT 'abc :X");
  EXPECT_TRUE(s.Names.empty());
}

}  // namespace
}  // namespace zn::appserver
