/*
 * Checks how SQL text turns into named parameters and how those parameters hold names, types and
 * values. The parser and the bare parameter objects are tested without a connection. The last test
 * goes through a client dataset over a fake server: adding SQL lines creates the parameters, the
 * test fills them by name, and opening sends text and values together, which the server's record
 * of its last request then confirms.
 */
#include "platform/data/params.h"

#include <gtest/gtest.h>

#include "tests/platform/data/test_support.h"

namespace zn::testing {
namespace {

// In the third row :x folds into :X and the first spelling is reported. The doubled quote in
// 'it''s :NOT' does not end the literal, and neither the :: cast nor 10:30 yields a name.
TEST(ParseParamNamesTest, FindsPlaceholdersOutsideQuotesCommentsAndCasts) {
  struct Case {
    const char* sql;
    std::vector<std::string> names;
  } cases[] = {
      {"select * from nm_painc where cod_empr = :pcodempr", {"pcodempr"}},
      {"where (PAI_VARI = :P_PAI_VARI or PAI_VARI = 0) and (EMP_VARI = :P_EMP_VARI)",
       {"P_PAI_VARI", "P_EMP_VARI"}},
      {"a = :X and b = :x and c = :Y", {"X", "Y"}},  // repeated names, any case, once
      {"a = ':NOTME' and b = \"col:NOR\" and c = :YES", {"YES"}},
      {"a = 'it''s :NOT' and b = :P1", {"P1"}},
      {"-- :COMMENT\n a = :A /* :B */ and c = :C", {"A", "C"}},
      {"x::text = :V and y = 10:30", {"V"}},
      {"tip_enti = UPPER('EPS') and f >= :P_FEC_INIC", {"P_FEC_INIC"}},
      {"no placeholders", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(ParseParamNames(c.sql), c.names);
  }
}

TEST(ParamsTest, ByNameIsCaseInsensitiveAndMissingNamesRaise) {
  TParams p;
  p.CreateParam(TFieldType::ftSmallint, "PSM_COD_EMPR");
  p.ParamByName("psm_cod_empr").SetAsSmallInt(3);
  EXPECT_EQ(p.ParamByName("Psm_Cod_Empr").AsInteger(), 3);
  EXPECT_EQ(p.FindParam("nope"), nullptr);
  try {
    p.ParamByName("P_NOPE");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Parameter 'P_NOPE' not found");
  }
  // 70000 is above 32767, the top of a 16-bit integer, so the setter raises instead of cutting the
  // value down.
  EXPECT_THROW(p.ParamByName("psm_cod_empr").SetAsSmallInt(70000), EConvertError);
  EXPECT_THROW(p.Items(1), Exception);
  // Declaring a name again returns the same parameter.
  EXPECT_EQ(&p.CreateParam(TFieldType::ftUnknown, "psm_COD_empr"), &p.Items(0));
  EXPECT_EQ(p.Count(), 1);
}

TEST(ParamsTest, UpdateFromSQLKeepsDeclaredOrderAndValuesAndDropsUnused) {
  TParams p;
  p.CreateParam(TFieldType::ftInteger, "B").SetAsInteger(2);
  p.CreateParam(TFieldType::ftInteger, "A").SetAsInteger(1);
  p.CreateParam(TFieldType::ftInteger, "OLD").SetAsInteger(9);
  // B and A stay in declared order although the text names a first. OLD has no placeholder and is
  // dropped, and the new c goes to the end without a value.
  p.UpdateFromSQL("select :a, :c, :b");
  ASSERT_EQ(p.Count(), 3);
  EXPECT_EQ(p[0].Name(), "B");
  EXPECT_EQ(p[0].AsInteger(), 2);
  EXPECT_EQ(p[1].Name(), "A");
  EXPECT_EQ(p[2].Name(), "c");
  EXPECT_TRUE(p[2].Value().IsEmpty());
  // A blank text (a provider with its own statement) leaves the parameters alone.
  p.UpdateFromSQL("   ");
  EXPECT_EQ(p.Count(), 3);

  p.AssignValues({Variant(5), Variant(6)});
  EXPECT_EQ(p[0].AsInteger(), 5);
  EXPECT_EQ(p[1].AsInteger(), 6);
  // Two values for three parameters were accepted above, but four exceed the count and raise.
  EXPECT_THROW(p.AssignValues({1, 2, 3, 4}), EDatabaseError);
}

TEST(ParamsTest, TypeFollowsTheFirstValue) {
  TParam p("X");
  p.SetValue(Variant::Date(45000));
  EXPECT_EQ(p.DataType(), TFieldType::ftDateTime);
  // SetValue sets the type while none is known and then leaves it alone, so text does not undo
  // ftDateTime. The typed setter below does change it.
  p.SetValue(Variant("text"));
  EXPECT_EQ(p.DataType(), TFieldType::ftDateTime);
  p.SetAsString("x");
  EXPECT_EQ(p.DataType(), TFieldType::ftString);
}

// The SQL text of the host's dataset creates its parameters and both travel on Open; a
// repeated placeholder is one parameter, so both places take the same value.
TEST(ParamsTest, SqlTextCreatesParametersThatTravelWithTheFetch) {
  FakeConnection conn(MakeDatabase());
  SClientDataSet q;
  q.SetRemoteServer(&conn.connection);
  q.SetProviderName("DtsPTemporal");
  q.SQL().Add("select * from nm_incap where cod_empr = :COD_EMPR");
  q.SQL().Add("  and (cod_empl = :cod_empl or :COD_EMPL = 0)");
  ASSERT_EQ(q.Params().Count(), 2);
  EXPECT_EQ(q.Params()[0].Name(), "COD_EMPR");
  q.ParamByName("cod_empr").SetAsSmallInt(1);
  q.ParamByName("COD_EMPL").SetAsFloat(100);
  q.Open();
  EXPECT_EQ(conn.server->LastCommandText, q.SQL().Text());
  ASSERT_EQ(conn.server->LastParams.size(), 2u);
  EXPECT_EQ(conn.server->LastParams[1].Name, "cod_empl");
  EXPECT_EQ(conn.server->LastParams[1].DataType, TFieldType::ftFloat);
  // Company 1 has three rows and two of them carry 100 in COD_EMPL, so both values must have
  // reached the filter.
  EXPECT_EQ(q.RecordCount(), 2);

  // Setting the command text replaces the SQL text and its parameters.
  q.Close();
  q.SetCommandText(" select cod_empr from nm_incap where cod_empr = :Cod_Empr ");
  EXPECT_EQ(q.SQL().Count(), 1);
  ASSERT_EQ(q.Params().Count(), 1);
  EXPECT_EQ(q.Params()[0].Name(), "COD_EMPR");  // declared before: keeps its name
  q.Params()[0].SetAsInteger(2);
  q.Open();
  EXPECT_EQ(conn.server->LastCommandText,
            " select cod_empr from nm_incap where cod_empr = :Cod_Empr ");
  EXPECT_EQ(q.RecordCount(), 1);
}

}  // namespace
}  // namespace zn::testing
