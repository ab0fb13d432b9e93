// The embedded server over a real database: login, providers, members, properties and the data
// request.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>

#include "appserver/server_extensions.h"
#include "appserver/tools/incapacity_list_query.h"
#include "rtl/date_time.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"
#include "tests/appserver/server_fixture.h"

namespace zn::appserver::testing {
namespace {

// The name is matched without regard to case. A miss records a failure and gives -1 but does not
// end the test, so a caller that needs a real column checks the index with an ASSERT before it
// uses it, as the typed-column loop does.
int FieldIndex(const TDataPacket& p, const std::string& name) {
  for (size_t i = 0; i < p.Fields.size(); ++i) {
    if (SameText(p.Fields[i].Name, name)) return static_cast<int>(i);
  }
  ADD_FAILURE() << "no field " << name;
  return -1;
}

// Turns a raised EDatabaseError into its message and a normal return into "". A check such as
// find("No existe") != npos therefore also fails when nothing was raised. Exceptions of other
// types pass through and fail the test.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EDatabaseError& e) {
    return e.Message();
  }
  return "";
}

using LoginTest = ServerTest;
// The alias is enough to get a suite of its own: gtest takes the suite's name from the token
// LoginTest while the fixture class stays ServerTest. Each LoginTest case then runs once with
// GetParam() "SQLite" and once with "PostgreSQL".
ZN_SERVER_BACKENDS(LoginTest);

// The good login comes first, so that the refusals below can be put down to the changed user or
// password and not to a database that does not open at all.
TEST_P(LoginTest, RefusesWrongOrMissingCredentials) {
  EXPECT_NE(Connect(), nullptr);
  struct Case {
    const char* user;
    std::string password;
  } cases[] = {{"ADMIN", password_ + "x"},
               {"ADMIN", ""},
               {"NOBODY", password_},
               {"", password_},
               {"CONSULTA", password_}};  // CONSULTA has no password
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    TConnectionParams p = Params(c.user);
    p.Password = c.password;
    std::string msg = ErrorOf([&] { CreateAppServer(p); });
    // One text for a wrong password, an empty one, an unknown user and a user without password:
    // the answer must not tell the caller which user names exist.
    EXPECT_EQ(msg, "Usuario o contraseña no válidos");
    // The first case sends password_ + "x", which contains password_, so a message that echoed the
    // typed password would be caught here.
    EXPECT_EQ(msg.find(password_), std::string::npos);
  }
}

TEST_P(LoginTest, CredentialsAreHashedAndNeverReturned) {
  auto db = OpenRaw();
  TDbResult r = db->Query("SELECT COD_USUA, SAL_CLAV, HAS_CLAV FROM AS_CLAVE", {});
  // Only ADMIN has a row. CONSULTA, refused in the test above, has none.
  ASSERT_EQ(r.Rows.size(), 1u);
  EXPECT_EQ(r.Rows[0][0].AsString(), "ADMIN");
  EXPECT_EQ(r.Rows[0][2].AsString().find(password_), std::string::npos);
  EXPECT_EQ(r.Rows[0][2].AsString().size(), 64u);

  auto s = Connect();
  // The same table in upper case, in lower case, and quoted inside a subquery of a permitted
  // table. The refusal may not depend on spelling or on the table being the first one named.
  for (const char* sql :
       {"SELECT * FROM AS_CLAVE", "select has_clav from as_clave",
        "SELECT * FROM NM_INCAP WHERE 'x' IN (SELECT COD_USUA FROM \"as_clave\")"}) {
    SCOPED_TRACE(sql);
    EXPECT_THROW(s->AS_GetRecords("DtsPTemporal", sql, {}), EDatabaseError);
    // EjecutarSQL takes three arguments: the array with the statement and its values, the result,
    // and the error text. It reports a refusal by answering 1 and filling args[2], where
    // AS_GetRecords raises; both ways in are tried for each statement.
    std::vector<Variant> args = {VarArrayOf({sql}), Variant::Array({}), ""};
    EXPECT_EQ(s->Invoke("EjecutarSQL", args), Variant(1));
    EXPECT_FALSE(args[2].AsString().empty());
  }
  // The write path has to refuse the table too. Only the table name is set, in lower case, and no
  // change is put in the delta.
  TDelta d;
  d.TableName = "as_clave";
  EXPECT_THROW(s->AS_ApplyUpdates("DtsPTemporal", d), EDatabaseError);
}

TEST_P(LoginTest, UnknownProtocolAndMissingFile) {
  TConnectionParams p = Params();
  p.Protocol = "oracle";
  EXPECT_THROW(CreateAppServer(p), EDatabaseError);
  // Only SQLite's target is a file path, so the missing file is tried on that backend alone.
  if (!IsPostgres()) {
    p = Params();
    p.Alias = target_ + ".missing";
    EXPECT_NE(ErrorOf([&] { CreateAppServer(p); }).find("No existe"), std::string::npos);
    // SQLite can create a file that is missing when it opens it. The failed login must not leave
    // an empty database behind, which a later login would find.
    EXPECT_FALSE(std::ifstream(p.Alias).good());
  }
}

TEST_P(LoginTest, DemoDataIsSeededOnceAndSchemaCreationRepeats) {
  // The fixture has already made the demo database, so this call answers false and adds nothing;
  // OTRO is refused at the end of the test for that reason. CreateServerDatabase on the same
  // target does add its user and leaves the data as it was.
  EXPECT_FALSE(CreateDemoDatabase(protocol_, target_, "OTRO", "otra-clave"));
  CreateServerDatabase(protocol_, target_, "SEGUNDO", "clave-del-segundo");
  auto db = OpenRaw();
  TDbResult r = db->Query("SELECT COD_EMPR, PAI_EMPR FROM GN_EMPRE ORDER BY COD_EMPR", {});
  ASSERT_EQ(r.Rows.size(), 5u);
  std::vector<int> countries;
  for (auto& row : r.Rows) countries.push_back(row[1].AsInteger());
  // The query orders by COD_EMPR, so the vector can be compared as a whole: the country of each of
  // the five companies, in company order.
  EXPECT_EQ(countries, (std::vector<int>{1, 2, 5, 6, 11}));
  // The 13 seeded rows are the base for other counts in this file: a second seeding would break
  // them as well.
  EXPECT_EQ(db->Query("SELECT * FROM NM_INCAP", {}).Rows.size(), 13u);
  // The second user logs in; the seeding did not run again.
  TConnectionParams p = Params("SEGUNDO");
  p.Password = "clave-del-segundo";
  EXPECT_NE(CreateAppServer(p), nullptr);
  p = Params("OTRO");
  p.Password = "otra-clave";
  EXPECT_THROW(CreateAppServer(p), EDatabaseError);
}

using ProviderTest = ServerTest;
ZN_SERVER_BACKENDS(ProviderTest);

TEST_P(ProviderTest, ListQueryServesTheDemoDataWithTypedColumns) {
  auto s = Connect();
  TDataPacket p = s->AS_GetRecords("DtsPNmIncap", kIncapacityListQuery, {});
  // 64 is the number of columns of NM_INCAP, the same count that CamposTabla gives in
  // RemoteFunctionsAndStubs. The other 22 are added by the list query, 86 in all.
  EXPECT_EQ(p.Fields.size(), 64u + 22u);
  EXPECT_EQ(p.Rows.size(), 13u);
  // A size is expected for string columns only; the numeric and date columns carry 0.
  struct Case {
    const char* field;
    TFieldType type;
    int size;
  } cases[] = {
      {"COD_EMPR", TFieldType::ftSmallint, 0},   {"RMT_INCA", TFieldType::ftInteger, 0},
      {"COD_EMPL", TFieldType::ftFloat, 0},      {"NRO_CONT", TFieldType::ftString, 12},
      {"FEC_DESD", TFieldType::ftDateTime, 0},   {"ACT_HORA", TFieldType::ftDateTime, 0},
      {"OBS_ERVA", TFieldType::ftString, 255},   {"DTFNOMEMPL", TFieldType::ftString, 30},
      {"DTFFECINGR", TFieldType::ftDateTime, 0}, {"DTFCALNORM", TFieldType::ftSmallint, 0},
      {"NUM_LICP", TFieldType::ftSmallint, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    int i = FieldIndex(p, c.field);
    // ASSERT and not EXPECT: with -1 the two lines below would read outside the vector.
    ASSERT_GE(i, 0);
    EXPECT_EQ(p.Fields[i].DataType, c.type);
    EXPECT_EQ(p.Fields[i].Size, c.size);
  }
  // The chain's last link of company 1, with its display values.
  int seq = FieldIndex(p, "RMT_INCA"), comp = FieldIndex(p, "COD_EMPR");
  // Points into p.Rows, so p must not be assigned again while row is in use.
  const std::vector<Variant>* row = nullptr;
  for (const auto& r : p.Rows) {
    // Company and sequence are compared together, as the list holds the rows of several companies.
    if (r[comp] == Variant(1) && r[seq] == Variant(4)) row = &r;
  }
  // Ends the test here when the row is not in the list; the checks below dereference the pointer.
  ASSERT_NE(row, nullptr);
  EXPECT_EQ((*row)[FieldIndex(p, "NUM_INPR")], Variant("INC-0003"));
  EXPECT_EQ((*row)[FieldIndex(p, "FEC_DESD")], Variant::Date(EncodeDate(2025, 6, 27)));
  EXPECT_EQ((*row)[FieldIndex(p, "FEC_HAST")], Variant::Date(EncodeDate(2025, 7, 11)));
  // The sum works because a date counts whole days and a time is a fraction of a day: 9:30 adds
  // 9.5/24, about 0.396.
  EXPECT_EQ((*row)[FieldIndex(p, "ACT_HORA")],
            Variant::Date(EncodeDate(2025, 7, 14) + EncodeTime(9, 30, 0)));
  EXPECT_EQ((*row)[FieldIndex(p, "DTFNOMEMPL")], Variant("Ana María"));
  EXPECT_EQ((*row)[FieldIndex(p, "DTFNMBENTIDAD")], Variant("EPS Vida Plena"));
  EXPECT_EQ((*row)[FieldIndex(p, "DTFNOMPARE")], Variant("Personal administrativo"));
  // An empty display value is not the same everywhere: this column gives one blank, while the two
  // below give null. A change in the query that turned one into the other would show here.
  EXPECT_EQ((*row)[FieldIndex(p, "DTFDIASANO")], Variant(" "));
  EXPECT_TRUE((*row)[FieldIndex(p, "DTFRMTACCI")].IsNull());
  EXPECT_TRUE((*row)[FieldIndex(p, "RMT_DIAS")].IsNull());
}

TEST_P(ProviderTest, ListQueryDropsRowsWithoutEmployeeConceptOrCompany) {
  auto db = OpenRaw();
  const char* insert =
      "INSERT INTO NM_INCAP (COD_EMPR, RMT_INCA, COD_EMPL, NRO_CONT, COD_CONC, TIP_INCA) "
      "VALUES (:E, :R, :P, 'X-1', :C, 'IGE')";
  // Each case breaks one link and keeps the other two good: employee 9999, then concept 1, then
  // company 9.
  struct Case {
    int company;
    double employee;
    int conc;
  } orphans[] = {{1, 9999, 101}, {1, 1001, 1}, {9, 1001, 101}};
  // The loop uses up 100, 101 and 102, so seq is 103 afterwards. The row that must stay gets that
  // number and is looked up by it further down.
  int seq = 100;
  for (const Case& c : orphans) {
    // Written through the raw database, below the server, so the rows are there whatever the
    // server would say about them.
    db->Execute(insert, {{"E", TFieldType::ftSmallint, c.company},
                         {"R", TFieldType::ftInteger, seq++},
                         {"P", TFieldType::ftFloat, c.employee},
                         {"C", TFieldType::ftSmallint, c.conc}});
  }
  // A row without contract, entity or diagnosis stays, with empty display values.
  db->Execute(insert, {{"E", TFieldType::ftSmallint, 1},
                       {"R", TFieldType::ftInteger, seq},
                       {"P", TFieldType::ftFloat, 1002.0},
                       {"C", TFieldType::ftSmallint, 101}});
  auto s = Connect();
  TDataPacket p = s->AS_GetRecords("DtsPNmIncap", kIncapacityListQuery, {});
  // The table now has 13 + 3 + 1 = 17 rows. The three orphans fall out and the row without
  // contract stays: 14.
  EXPECT_EQ(p.Rows.size(), 14u);
  int r = FieldIndex(p, "RMT_INCA");
  bool found = false;
  for (const auto& row : p.Rows) {
    if (row[r] == Variant(seq)) {
      found = true;
      EXPECT_TRUE(row[FieldIndex(p, "DTFFECINGR")].IsNull());
      EXPECT_TRUE(row[FieldIndex(p, "DTFNMBENTIDAD")].IsNull());
      EXPECT_EQ(row[FieldIndex(p, "DTFNOMEMPL")], Variant("Carlos"));
    }
  }
  // Without this flag the test would pass when the row is missing, since the checks inside the
  // loop would not run.
  EXPECT_TRUE(found);
}

TEST_P(ProviderTest, ClientTextProvidersBindParameters) {
  auto s = Connect();
  // Repeated, case-insensitive names and a date parameter.
  TDataPacket p =
      s->AS_GetRecords("DtsPTemporal",
                       "SELECT NUM_RESO, FEC_DESD FROM NM_INCAP WHERE COD_EMPR = :P_COD_EMPR AND "
                       "COD_EMPL = :p_cod_empl AND FEC_DESD >= :P_FEC AND (NUM_INPR = ':P_FEC' OR "
                       "COD_EMPR = :p_cod_empr) ORDER BY FEC_DESD",
                       {{"P_COD_EMPR", TFieldType::ftSmallint, 1},
                        {"P_COD_EMPL", TFieldType::ftFloat, 1001.0},
                        {"P_FEC", TFieldType::ftDateTime, Variant::Date(EncodeDate(2025, 6, 12))}});
  // The quoted ':P_FEC' is text and must not be taken for a parameter. The other side of the OR
  // holds for every row of company 1, so the two rows are picked by company, employee and date
  // alone; ORDER BY makes INC-0003 the first.
  ASSERT_EQ(p.Rows.size(), 2u);
  EXPECT_EQ(p.Rows[0][0], Variant("INC-0003"));
  EXPECT_EQ(p.Fields[1].DataType, TFieldType::ftDateTime);

  // Expressions come out typed too.
  p = s->AS_GetRecords("DtsPTemporal",
                       "SELECT MAX(FEC_HAST) AS ULT, COUNT(*) AS N, SUM(NUM_DIAS) AS DIAS "
                       "FROM NM_INCAP WHERE COD_EMPR = :E",
                       {{"E", TFieldType::ftInteger, 1}});
  ASSERT_EQ(p.Rows.size(), 1u);
  // SQLite reports no declared type for an expression such as MAX(FEC_HAST), so the server has to
  // work out by itself that the result is a date.
  EXPECT_EQ(p.Fields[0].DataType, TFieldType::ftDateTime);
  EXPECT_EQ(p.Rows[0][0], Variant::Date(EncodeDate(2025, 9, 12)));
  EXPECT_EQ(p.Rows[0][1].AsInteger(), 7);
  EXPECT_DOUBLE_EQ(p.Rows[0][2].AsFloat(), 184.0);
}

TEST_P(ProviderTest, ServerHeldProvidersIgnoreTheClientText) {
  auto s = Connect();
  // The client text would give one row without a NUM_RESO column, and FieldIndex would then record
  // a failure. The column is there only if the provider ran its own statement.
  TDataPacket p = s->AS_GetRecords("DtsQryNmIncapC", "SELECT 1",
                                   {{"PSMCODEMPR", TFieldType::ftSmallint, 1},
                                    {"PINRMTINCA", TFieldType::ftInteger, 3},
                                    {"PFLCODEMPL", TFieldType::ftFloat, 1001.0},
                                    {"PSTNROCONT", TFieldType::ftString, "C-1001"}});
  ASSERT_EQ(p.Rows.size(), 1u);
  EXPECT_EQ(p.Rows[0][FieldIndex(p, "NUM_RESO")], Variant("INC-0003"));

  // Unnamed values follow the order the provider declares (date before initial here).
  p = s->AS_GetRecords("DtsPGnCalen", "",
                       {{"", TFieldType::ftSmallint, 1},
                        {"", TFieldType::ftSmallint, 1},
                        {"", TFieldType::ftDateTime, Variant::Date(EncodeDate(2026, 12, 25))},
                        {"", TFieldType::ftString, "cn"}});
  // The rows start at the date that was passed and go on day by day, so row 1 is 26 December 2026.
  // A date bound to the wrong placeholder would not give this start.
  ASSERT_EQ(p.Rows.size(), 7u);
  EXPECT_EQ(p.Rows[0][FieldIndex(p, "FEC_CALE")], Variant::Date(EncodeDate(2026, 12, 25)));
  EXPECT_EQ(p.Rows[0][FieldIndex(p, "IND_LABO")], Variant("S"));
  EXPECT_EQ(p.Rows[1][FieldIndex(p, "IND_LABO")], Variant("N"));  // a Saturday

  p = s->AS_GetRecords(
      "DtsPEmpleado", "",
      {{"PCODEMPR", TFieldType::ftSmallint, 1}, {"PCODEMPL", TFieldType::ftFloat, 1002.0}});
  ASSERT_EQ(p.Rows.size(), 1u);  // the closed contract is left out
  EXPECT_EQ(p.Rows[0][FieldIndex(p, "NRO_CONT")], Variant("C-1002"));

  p = s->AS_GetRecords("DtsPGnModul", "", {});
  ASSERT_EQ(p.Rows.size(), 1u);
  EXPECT_EQ(p.Rows[0][FieldIndex(p, "INS_MODU")], Variant("N"));

  std::vector<Variant> args = {"DtsPGnCalen"};
  Variant names = s->Invoke("ProviderParams", args);
  // Four names for the four unnamed values sent to DtsPGnCalen above. Index 2 is the date, which
  // is why the date went third in that call.
  ASSERT_EQ(names.ArrayLength(), 4u);
  EXPECT_EQ(names[2], Variant("PDT_FEC_CALE"));
}

TEST_P(ProviderTest, BadRequestsRaiseClearErrors) {
  auto s = Connect();
  // A path beside the test's own target. If the ATTACH case were run on SQLite it could create a
  // file there, which the last check of the test looks for.
  const std::string attached = target_ + ".otra";
  // The expected part is the piece a person needs to find the cause: the unknown table, the
  // parameter that got no value, or the provider whose statement was refused. It is not empty in
  // any case, so a request that passes, with "" as its message, fails the check.
  struct Case {
    const char* provider;
    const char* sql;
    std::vector<TParamValue> params;
    const char* expected;  // part of the message
  } cases[] = {
      {"QryNmIncap", "SELECT 1", {}, "Proveedor desconocido"},
      {"Nothing", "SELECT 1", {}, "Proveedor desconocido"},
      {"DtsPTemporal", "", {}, "no recibió sentencia"},
      {"DtsPTemporal", "SELECT * FROM NM_NOTABLE", {}, "NM_NOTABLE"},
      {"DtsPTemporal", "SELEC 1", {}, "DtsPTemporal"},
      {"DtsPTemporal", "SELECT * FROM NM_INCAP WHERE COD_EMPR = :P_COD_EMPR", {}, "P_COD_EMPR"},
      {"DtsPNmContr", "", {{"P_COD_EMPR", TFieldType::ftSmallint, 1}}, "P_COD_EMPL"},
      {"DtsPTemporal", "SELECT 1; DELETE FROM NM_INCAP", {}, "DtsPTemporal"},
      // Providers read; writing goes through an apply or EjecutarSQL.
      {"DtsPTemporal", "DELETE FROM NM_INCAP", {}, "DtsPTemporal"},
      {"DtsPTemporal",
       "UPDATE NM_INCAP SET OBS_ERVA = :X",
       {{"X", TFieldType::ftString, "x"}},
       "DtsPTemporal"},
      {"DtsPNmIncap",
       "ATTACH DATABASE :F AS OTRA",
       {{"F", TFieldType::ftString, attached}},
       "DtsPNmIncap"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.provider) + ": " + c.sql);
    std::string msg = ErrorOf([&] { s->AS_GetRecords(c.provider, c.sql, c.params); });
    EXPECT_NE(msg.find(c.expected), std::string::npos) << msg;
  }
  // Nothing was deleted or changed, no file was made.
  TDataPacket all = s->AS_GetRecords("DtsPTemporal", "SELECT OBS_ERVA FROM NM_INCAP", {});
  EXPECT_EQ(all.Rows.size(), 13u);
  // The refused UPDATE would have set this column to "x" in all rows. A null differs from "x" and
  // passes.
  for (auto& row : all.Rows) EXPECT_NE(row[0], Variant("x"));
  EXPECT_FALSE(std::ifstream(attached).good());
}

using MemberTest = ServerTest;
ZN_SERVER_BACKENDS(MemberTest);

TEST_P(MemberTest, ServerDateComesFromTheInjectedClock) {
  auto s = Connect();
  TDateTime fixed = EncodeDate(2026, 2, 28) + EncodeTime(23, 59, 58);
  // The clock is set for the server as a whole and not through the connection s, so it is put back
  // right after the call; otherwise later tests in this process would see the fixed time. The
  // value has seconds, so an answer cut to the day or the minute does not match.
  SetServerClock([fixed] { return fixed; });
  std::vector<Variant> none;
  Variant v = s->Invoke("buscarfechaservidor", none);
  SetServerClock(nullptr);
  EXPECT_EQ(v, Variant::Date(fixed));
  EXPECT_GT(s->Invoke("BuscarFechaServidor", none).AsDateTime(), EncodeDate(2026, 1, 1));
  EXPECT_EQ(s->Invoke("DriverDB", none), Variant(GetParam()));
}

TEST_P(MemberTest, EjecutarSQLBindsValuesInPlaceholderOrder) {
  auto s = Connect();
  // The values follow the statement in the order of its placeholders, not by name: "C" goes to
  // :P_EST_INCA, 1 to :P_COD_EMPR, 2 to :P_RMT_INCA, 1001.0 to :P_COD_EMPL and "C-1001" to
  // :P_NRO_CONT.
  std::vector<Variant> args = {
      VarArrayOf({"UPDATE NM_INCAP SET EST_INCA = :P_EST_INCA WHERE COD_EMPR = :P_COD_EMPR    "
                  "AND RMT_INCA = :P_RMT_INCA    AND COD_EMPL = :P_COD_EMPL    AND NRO_CONT = "
                  ":P_NRO_CONT ",
                  "C", 1, 2, 1001.0, "C-1001"}),
      Variant::Array({}), ""};
  EXPECT_EQ(s->Invoke("EjecutarSQL", args), Variant(0));
  EXPECT_EQ(args[2], Variant(""));
  // A statement that returns no rows gives an array of one item, the number of rows changed. A
  // query gives one item per row instead, each an array of columns, as the next part shows.
  ASSERT_EQ(args[1].ArrayLength(), 1u);
  EXPECT_EQ(args[1][0].AsInteger(), 1);
  TDataPacket p = s->AS_GetRecords(
      "DtsPTemporal", "SELECT EST_INCA FROM NM_INCAP WHERE COD_EMPR = 1 AND RMT_INCA = 2", {});
  EXPECT_EQ(p.Rows.at(0).at(0), Variant("C"));

  // Positional placeholders, and a query's rows in the result.
  args = {VarArrayOf({"SELECT NUM_RESO FROM NM_INCAP WHERE COD_EMPR = ? AND NUM_DIAS > ? "
                      "ORDER BY RMT_INCA",
                      1, 10}),
          Variant::Array({}), ""};
  EXPECT_EQ(s->Invoke("EjecutarSQL", args), Variant(0));
  ASSERT_EQ(args[1].ArrayLength(), 3u);
  EXPECT_EQ(args[1][0][0], Variant("INC-0003"));

  // The first case has two placeholders and one value. The INSERT expects no particular text:
  // find("") matches anywhere, so for that case the check that the text is not empty is the one
  // that counts.
  struct Case {
    Variant statement;
    const char* expected;
  } failures[] = {
      {VarArrayOf({"UPDATE NM_INCAP SET EST_INCA = :A WHERE RMT_INCA = :B", "C"}), "parámetros"},
      {VarArrayOf({"UPDATE NM_NADA SET X = 1"}), "NM_NADA"},
      {VarArrayOf({"INSERT INTO NM_INCAP (COD_EMPR, RMT_INCA, COD_EMPL, NRO_CONT) "
                   "VALUES (1, 1, 1001, 'C-1001')"}),
       ""},
      {Variant("not an array"), "sentencia"},
  };
  for (const Case& c : failures) {
    std::vector<Variant> a = {c.statement, Variant::Array({}), ""};
    EXPECT_EQ(s->Invoke("EjecutarSQL", a), Variant(1));
    EXPECT_NE(a[2].AsString().find(c.expected), std::string::npos) << a[2].AsString();
    EXPECT_FALSE(a[2].AsString().empty());
  }
  std::vector<Variant> two = {VarArrayOf({"SELECT 1"}), ""};
  // All three arguments are required. With two there is no args[2] for the error text, and the
  // call raises instead of answering 1.
  EXPECT_THROW(s->Invoke("EjecutarSQL", two), EDatabaseError);
}

TEST_P(MemberTest, RemoteFunctionsAndStubs) {
  auto s = Connect();
  // Generic answers the error text, then the function's outputs.
  std::vector<Variant> args = {VarArrayOf({"CamposTabla", " nm_incap "}), Variant()};
  EXPECT_EQ(s->Invoke("Generic", args), Variant(0));
  ASSERT_EQ(args[1].ArrayLength(), 2u);
  EXPECT_EQ(args[1][0], Variant(""));
  ASSERT_EQ(args[1][1].ArrayLength(), 64u);
  EXPECT_EQ(args[1][1][0], Variant("COD_EMPR"));

  // The columns come from the database's catalogue: a table and a column the schema does not
  // list are read as the database has them.
  {
    // The table is made after s has connected, so a list of columns read at login would not have
    // it. The block closes this second connection before the server reads the catalogue.
    std::unique_ptr<TDatabase> db = OpenRaw();
    db->ExecScript("CREATE TABLE ZN_EXTRA (A INTEGER, B_COL VARCHAR(3))");
    db->ExecScript("ALTER TABLE ZN_EXTRA ADD COLUMN C_NEW INTEGER");
  }
  args = {VarArrayOf({"CamposTabla", "zn_extra"}), Variant()};
  EXPECT_EQ(s->Invoke("Generic", args), Variant(0));
  ASSERT_EQ(args[1].ArrayLength(), 2u);
  // The order is the table's own, with the column added later at the end. The names are in upper
  // case on both backends, although PostgreSQL stores unquoted names in lower case.
  EXPECT_EQ(args[1][1], VarArrayOf({"A", "B_COL", "C_NEW"}));

  // Unknown, reserved and internal tables: the error text alone.
  for (const char* table : {"AS_CLAVE", "NM_NADA", "", "sqlite_master", "pg_class", "pg_user"}) {
    SCOPED_TRACE(table);
    args = {VarArrayOf({"CamposTabla", table}), Variant()};
    // The credentials table gets the same text as a table that does not exist, and no second item,
    // so a caller cannot read columns that are not there.
    EXPECT_EQ(s->Invoke("Generic", args), Variant(1));
    ASSERT_EQ(args[1].ArrayLength(), 1u);
    EXPECT_NE(args[1][0].AsString().find("Tabla desconocida"), std::string::npos);
  }
  args = {VarArrayOf({"NoSuchFunction", 1}), Variant()};
  EXPECT_EQ(s->Invoke("Generic", args), Variant(1));
  ASSERT_EQ(args[1].ArrayLength(), 1u);
  EXPECT_FALSE(args[1][0].AsString().empty());

  for (const char* fn : {"BorrarRegistro", "DiasProrroga", "CalcularDiasTotalesPeru", "NoSuch"}) {
    // The arguments here are the name, the inputs, the outputs and the error text. A known name
    // and an unknown one are held to the same rule: some code other than 0 and a text in args[3].
    SCOPED_TRACE(fn);
    args = {fn, VarArrayOf({1, 2}), Variant::Array({}), ""};
    EXPECT_NE(s->Invoke("ExecRemoteFunction", args).AsInteger(), 0);
    EXPECT_FALSE(args[3].AsString().empty());
  }
  // Members called directly have no argument for an error text, so these raise.
  for (const char* m : {"CalculoValor", "CalculoBase", "NoSuchMember"}) {
    SCOPED_TRACE(m);
    std::vector<Variant> none;
    std::string msg = ErrorOf([&] { s->Invoke(m, none); });
    EXPECT_FALSE(msg.empty());
  }
}

TEST_P(MemberTest, PropertiesAndDataRequestAreKeptPerConnection) {
  // Two connections to the same database: each value set through a is read back through b, which
  // must still have its own default.
  auto a = Connect();
  auto b = Connect();
  for (const char* name : {"CambioDatos", "Modificar", "AuEps180", "LiqProrro100", "Dia31Pagos"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(a->GetProperty(name), Variant(false));
    a->SetProperty(name, Variant(true));
    // Property names are matched without regard to case. The number 0 set below is read back as
    // the boolean false, so values are converted when stored or read; a text that is no boolean is
    // refused.
    EXPECT_EQ(a->GetProperty(UpperCase(name)), Variant(true));
    EXPECT_EQ(b->GetProperty(name), Variant(false));
    a->SetProperty(name, Variant(0));
    EXPECT_EQ(a->GetProperty(name), Variant(false));
  }
  EXPECT_THROW(a->GetProperty("Otra"), EDatabaseError);
  EXPECT_THROW(a->SetProperty("Otra", true), EDatabaseError);
  EXPECT_THROW(a->SetProperty("Modificar", Variant("quizá")), EDatabaseError);

  // The request is an array of five booleans and "" means accepted. A wrong length, a value that
  // is no array or an item that is no boolean comes back as a text, while a provider that takes no
  // request raises.
  EXPECT_EQ(a->AS_DataRequest("DtsPNmIncap", VarArrayOf({true, false, false, true, false})),
            Variant(""));
  for (const Variant& bad :
       {VarArrayOf({true, false}), Variant("x"), VarArrayOf({true, false, "S", true, false})}) {
    EXPECT_FALSE(a->AS_DataRequest("DtsPNmIncap", bad).AsString().empty());
  }
  EXPECT_THROW(a->AS_DataRequest("DtsPTemporal", VarArrayOf({true})), EDatabaseError);
  EXPECT_THROW(a->AS_DataRequest("Nada", VarArrayOf({true})), EDatabaseError);
}

TEST_P(MemberTest, RegisteredMembersSeeTheirConnection) {
  RegisterServerMember("PruebaMiembro",
                       [](TServerContext&, std::vector<Variant>&) { return Variant("primera"); });
  // The second registration under the same name replaces the first; "primera" must not come back.
  // This one writes into its argument as well as returning a value, so both ways out are tested.
  RegisterServerMember("PruebaMiembro", [](TServerContext& c, std::vector<Variant>& a) {
    a.at(0) = Variant(c.User());
    return VarArrayOf({c.BoolProperty("AuEps180"), c.RequestFlags()[3], c.Db().DriverName()});
  });
  RegisterRemoteFunction("PruebaFuncion",
                         [](TServerContext&, const Variant& in, Variant& out, std::string&) {
                           out = VarArrayOf({in[0].AsInteger() * 2});
                           return 0;
                         });
  auto a = Connect();
  auto b = Connect();
  a->SetProperty("AuEps180", true);
  // Only the fourth flag is true, which is RequestFlags()[3] in the member above. Connection b
  // sends no request and still reads false at that index.
  a->AS_DataRequest("DtsPNmIncap", VarArrayOf({false, false, false, true, false}));
  std::vector<Variant> args = {Variant()};
  // Registered in mixed case and called in lower case: the lookup ignores case for added members
  // too.
  Variant r = a->Invoke("pruebamiembro", args);
  EXPECT_EQ(args[0], Variant("ADMIN"));
  EXPECT_EQ(r, VarArrayOf({true, true, GetParam()}));
  EXPECT_EQ(b->Invoke("PruebaMiembro", args), VarArrayOf({false, false, GetParam()}));

  // The input 21 arrives as in[0], and the function's output, 21 * 2 = 42, comes back in args[2].
  args = {"PruebaFuncion", VarArrayOf({21}), Variant(), ""};
  EXPECT_EQ(a->Invoke("ExecRemoteFunction", args), Variant(0));
  EXPECT_EQ(args[2], VarArrayOf({42}));
}

}  // namespace
}  // namespace zn::appserver::testing
