/*
 * Checks the incapacity list query twice: as plain SQL text, and as the rows it returns through
 * the client dataset on SQLite and PostgreSQL. The database tests keep two paths to one demo
 * database: direct_ inserts rows and reads reference values, while conn_ serves the dataset under
 * test. A test adds its rows first, then calls Connect() and OpenList(), and compares the listed
 * rows with what the direct path knows. SetUp builds a separate database for each test and
 * TearDown drops it, so added rows never leak into the next test.
 */
#include "screens/list_query.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "appserver/embedded_server.h"
#include "platform/data/client_dataset.h"
#include "platform/data/connection.h"
#include "rtl/sys_utils.h"
#include "tests/screens/test_db.h"

namespace zn {
namespace {

using testing::TTestDb;

TEST(ListQueryTest, ConstantTextInCrLfLines) {
  const std::string sql = ArmarSqlIncapacidades();
  // The base form appends " WHERE <first column> = :company", so the first item is the company.
  EXPECT_EQ(sql.rfind("SELECT I.COD_EMPR,", 0), 0u);
  // A second call must give the same text, so the function may keep no state between calls.
  EXPECT_EQ(sql, ArmarSqlIncapacidades());
  // A line feed at index 0 fails too, since no carriage return can stand before it.
  for (size_t i = 0; i < sql.size(); ++i) {
    if (sql[i] == '\n') {
      ASSERT_TRUE(i > 0 && sql[i - 1] == '\r') << "bare LF at " << i;
    }
  }
  // Upper-casing first catches keywords in any case. A WHERE already in the text would clash with
  // the one the base form appends, and an ORDER BY would end up in front of it.
  const std::string upper = UpperCase(sql);
  EXPECT_EQ(upper.find("WHERE"), std::string::npos);
  EXPECT_EQ(upper.find("ORDER BY"), std::string::npos);
  // The search covers the whole text, so even a colon inside a quoted literal would fail here.
  EXPECT_EQ(sql.find(':'), std::string::npos) << "the list query binds no parameter";
}

// Runs the list query through the data layer on a demo database, with a few rows of our own:
// two companies (countries 1 and 2) with an employee, a concept and both entities, and orphan
// incapacities whose employee, concept parameters or company row is missing.
class ListQueryDbTest : public ::testing::TestWithParam<const char*> {
 protected:
  // FAIL and GTEST_SKIP return from SetUp at once, leaving direct_ null. The test body then does
  // not run, but TearDown still does.
  void SetUp() override {
    appserver::RegisterEmbeddedServers();
    const std::string protocol = GetParam();
    if (protocol == "sqlite") {
      db_ = testing::SqliteDemoDb("list_query");
    } else {
      db_ = testing::PostgresDemoDb("zn_screens_list");
      // An empty Protocol means no PostgreSQL server is configured. That skips the test unless
      // ZN_REQUIRE_PG is exactly "1", which turns a silently missing server into a failure.
      if (db_.Protocol.empty()) {
        const char* req = std::getenv("ZN_REQUIRE_PG");
        if (req && std::string(req) == "1")
          FAIL() << "ZN_PG_CONNINFO is required (ZN_REQUIRE_PG=1)";
        GTEST_SKIP() << "ZN_PG_CONNINFO is not set: PostgreSQL list query test skipped";
      }
    }
    direct_ = db_.Open();
  }

  // Both connections go before the database does: an open session could hold locks that make DROP
  // SCHEMA wait. After a skip Protocol is empty and there is nothing to drop.
  void TearDown() override {
    conn_.Close();
    direct_.reset();
    if (!db_.Protocol.empty()) db_.Drop();
  }

  void Exec(const std::string& sql, std::vector<TParamValue> params = {}) {
    direct_->Execute(sql, params);
  }
  static TParamValue P(const char* name, Variant v) { return {name, TFieldType::ftUnknown, v}; }

  void AddCompany(int empr, int country) {
    Exec(
        "INSERT INTO GN_EMPRE (COD_EMPR, INI_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR) "
        "VALUES (:E, 'T', :N, '900', :C)",
        {P("E", empr), P("N", "Empresa " + std::to_string(empr)), P("C", country)});
  }
  // The concept needs two rows, its parameters in NM_PAINC and its name in NM_CONCE. No company
  // row is added, which lets a test build an employee whose company is missing.
  void AddEmployeeAndConcept(int empr, double empl, int conc) {
    Exec(
        "INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, COD_INTE) "
        "VALUES (:E, :L, 'Nombre', 'Apellido', 'INT')",
        {P("E", empr), P("L", empl)});
    Exec(
        "INSERT INTO NM_PAINC (COD_EMPR, COD_CONC, TIP_INCA, RES_ATEP) VALUES (:E, :C, 'IGE', 'N')",
        {P("E", empr), P("C", conc)});
    Exec("INSERT INTO NM_CONCE (COD_EMPR, COD_CONC, NOM_CONC) VALUES (:E, :C, 'Concepto T')",
         {P("E", empr), P("C", conc)});
  }
  // Both entity types share one code and differ only in name, such as "EPS-901" and "ARP-901", so
  // the name in the list shows which type and company the join picked.
  void AddEntities(int empr, int enti) {
    for (const char* tip : {"EPS", "ARP"})
      Exec(
          "INSERT INTO NM_ENTID (COD_EMPR, TIP_ENTI, COD_ENTI, COD_SUCU, NOM_ENTI) "
          "VALUES (:E, :T, :C, 0, :N)",
          {P("E", empr), P("T", tip), P("C", enti),
           P("N", std::string(tip) + "-" + std::to_string(empr))});
  }
  // Nothing checks that the employee, concept or company exists, so orphan rows can be made on
  // purpose.
  void AddIncap(int empr, int rmt, double empl, int conc, const char* tip, int enti = 1) {
    Exec(
        "INSERT INTO NM_INCAP (COD_EMPR, RMT_INCA, COD_EMPL, NRO_CONT, COD_CONC, TIP_INCA, "
        "COD_ENTI, EST_INCA) VALUES (:E, :R, :L, 'NOCONT', :C, :T, :N, 'A')",
        {P("E", empr), P("R", rmt), P("L", empl), P("C", conc), P("T", tip), P("N", enti)});
  }
  // Counts the bare table over the direct connection, independently of the joins under test.
  int64_t CountIncap() {
    auto r = direct_->Query("SELECT COUNT(*) AS N FROM NM_INCAP", {});
    return r.Rows.at(0).at(0).AsInteger();
  }

  // Opens the list query as the main form's list dataset does.
  std::unique_ptr<SClientDataSet> OpenList() {
    auto ds = std::make_unique<SClientDataSet>();
    ds->SetName("QryNmIncap");
    ds->SetProviderName("DtsPNmIncap");
    // The dataset keeps working through the fixture's conn_, which needs its parameters from
    // Connect() first. Tests hold the dataset in a local, so it is gone before TearDown closes the
    // connection.
    ds->SetRemoteServer(&conn_);
    ds->SetCommandText(ArmarSqlIncapacidades());
    ds->Open();
    return ds;
  }

  TTestDb db_;
  std::unique_ptr<appserver::TDatabase> direct_;
  SDCOMConnection conn_;

  void Connect() { conn_.SetConnectionParams(db_.Params()); }
};

TEST_P(ListQueryDbTest, ColumnsOfTheRecordAndItsDisplayValues) {
  Connect();
  auto ds = OpenList();
  // The 64 columns of NM_INCAP and the display columns, as the record's fields name them.
  const char* expected[] = {
      "COD_EMPR",      "RMT_INCA",       "RMT_DIAS",      "NRO_CONT",   "COD_EMPL",
      "COD_CONC",      "TIP_INCA",       "IND_PRGA",      "IND_PAGO",   "NUM_RESO",
      "NUM_INPR",      "NUM_DIAS",       "NUM_DIAT",      "FEC_DESD",   "FEC_HAST",
      "BAS_LIQU",      "VAL_INCA",       "COD_ENTI",      "COD_DIAG",   "FEC_INIC",
      "FEC_RADI",      "NUM_RADI",       "DES_DI31",      "LIQ_100P",   "OBS_ERVA",
      "ACT_USUA",      "ACT_HORA",       "ACT_ESTA",      "COD_DIAR",   "IND_IREC",
      "NUM_IREC",      "GRU_ENFE",       "SUS_PATR",      "COD_COIP",   "CAS_CONT",
      "EST_INCA",      "DIA_ATRA",       "VAL_ATRA",      "BAS_LIQC",   "IND_CORR",
      "VAL_CORR",      "DIF_BALI",       "DIF_VALI",      "FEC_FLAC",   "FEC_D180",
      "FEC_CUMP",      "ADJ_GUID",       "FEC_RESO",      "NRO_RESO",   "CAM_GRUE",
      "TRA_CRIP",      "REQ_HOSP",       "NRO_INTR",      "DtfNomEmpl", "DtfApeEmpl",
      "DtfCodInte",    "DtfNmbConce",    "DtfCodPare",    "DtfNomPare", "DtfNmbIPS",
      "DtfNmbEntidad", "DtfDiasAno",     "DtfNmbEmpresa", "DtfFecIngr", "DtfNmbDiagnostico",
      "DtfCodCcos",    "DtfRmtAcci",     "DtfCalNorm",    "DtfIniCaln", "DtfFecAtep",
      "DtfNumForm",    "NmbCentroCosto", "DtfNmbGruEnfe", "DtfCodArea", "DtfNomArea",
      "TIP_LICP",      "NUM_LICP",       "OBS_SOLI",      "CON_TING",   "TIP_AMED",
      "ENT_PART",      "RUC_CASI",       "DES_CASI",      "COL_MEPE",   "FEC_EMID",
      "RET_HUSS"};
  // Must be an assertion that stops the test: the loop below indexes expected by field number and
  // would read past its end if the query had more columns.
  ASSERT_EQ(ds->FieldCount(), int(std::size(expected)));
  for (int i = 0; i < ds->FieldCount(); ++i)
    EXPECT_TRUE(SameText(ds->Fields()[i].FieldName(), expected[i]))
        << i << ": " << ds->Fields()[i].FieldName() << " vs " << expected[i];

  // Every demo incapacity has its employee, concept and company: all are listed, with the
  // employee's names beside them.
  ASSERT_GT(ds->RecordCount(), 0);
  // Equal counts show that the joins neither lose demo rows nor multiply them. The check above
  // keeps the loop from passing on an empty list.
  EXPECT_EQ(ds->RecordCount(), CountIncap());
  for (ds->First(); !ds->Eof(); ds->Next()) {
    auto emp = direct_->Query(
        "SELECT NOM_EMPL FROM BI_EMPLE WHERE COD_EMPR = :E AND COD_EMPL = :L",
        {P("E", ds->FieldByName("COD_EMPR").Value()), P("L", ds->FieldByName("COD_EMPL").Value())});
    ASSERT_EQ(emp.Rows.size(), 1u);
    EXPECT_EQ(ds->FieldByName("DtfNomEmpl").AsString(), VarToStr(emp.Rows[0][0]));
    // This column holds a single space on every row, not an empty string.
    EXPECT_EQ(ds->FieldByName("DtfDiasAno").AsString(), " ");
  }
}

TEST_P(ListQueryDbTest, DropsRowsWithoutEmployeeConceptOrCompany) {
  AddCompany(901, 1);
  AddEmployeeAndConcept(901, 7001, 11);
  AddEmployeeAndConcept(909, 7009, 11);  // company 909 has no GN_EMPRE row
  // Taken before the four inserts, so the expected total is the demo rows plus the one complete
  // row.
  const int64_t before = CountIncap();
  AddIncap(901, 1, 7001, 11, "IGE");  // complete; its contract is missing (outer join)
  AddIncap(901, 2, 7999, 11, "IGE");  // no such employee
  AddIncap(901, 3, 7001, 99, "IGE");  // no NM_PAINC row for the concept
  AddIncap(909, 1, 7009, 11, "IGE");  // no company row
  Connect();
  auto ds = OpenList();
  EXPECT_EQ(ds->RecordCount(), before + 1);
  // Locate also moves the cursor, and the field checks below read the row it lands on.
  ASSERT_TRUE(ds->Locate("COD_EMPR;RMT_INCA", Variant::Array({901, 1})));
  EXPECT_EQ(ds->FieldByName("DtfNomEmpl").AsString(), "Nombre");
  EXPECT_EQ(ds->FieldByName("DtfNmbConce").AsString(), "Concepto T");
  EXPECT_EQ(ds->FieldByName("DtfNmbEmpresa").AsString(), "Empresa 901");
  // Left-joined rows that are missing leave their columns empty.
  EXPECT_TRUE(ds->FieldByName("DtfFecIngr").IsNull());
  EXPECT_TRUE(ds->FieldByName("DtfCodCcos").IsNull());
  EXPECT_TRUE(ds->FieldByName("DtfNomPare").IsNull());
  EXPECT_TRUE(ds->FieldByName("DtfRmtAcci").IsNull());
  EXPECT_TRUE(ds->FieldByName("DtfNmbIPS").IsNull());
  // The key needs both parts, because number 1 exists under 901, where it is listed, and under
  // 909, where it is not.
  for (auto [empr, rmt] : {std::pair{901, 2}, {901, 3}, {909, 1}})
    EXPECT_FALSE(ds->Locate("COD_EMPR;RMT_INCA", Variant::Array({empr, rmt})))
        << empr << "/" << rmt;
}

// Both companies get the same employee, concept and entity codes, leaving country and incapacity
// type to decide the name.
TEST_P(ListQueryDbTest, EntityNameByCountryAndType) {
  AddCompany(901, 1);
  AddCompany(902, 2);
  for (int empr : {901, 902}) {
    AddEmployeeAndConcept(empr, 7001, 11);
    AddEntities(empr, 5);
  }
  // In country 1 both ATR and EPR take the ARP entity, while in country 2 only EPR does and ATR
  // falls to EPS. The other types listed take EPS.
  static const struct {
    int Empr;
    const char* Tip;
    const char* Entity;
  } cases[] = {
      {901, "IGE", "EPS-901"}, {901, "IGH", "EPS-901"}, {901, "LMA", "EPS-901"},
      {901, "ATR", "ARP-901"}, {901, "EPR", "ARP-901"}, {902, "IGE", "EPS-902"},
      {902, "ATR", "EPS-902"}, {902, "EPR", "ARP-902"},
  };
  // Numbers run on across companies: 901 gets 1 to 5 and 902 gets 6 to 8.
  int rmt = 0;
  for (const auto& c : cases) AddIncap(c.Empr, ++rmt, 7001, 11, c.Tip, 5);
  Connect();
  auto ds = OpenList();
  // Restarting the count makes the second loop rebuild the same numbers in the same order, so case
  // {902, "ATR"} is found again as 7.
  rmt = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Empr) + " " + c.Tip);
    ASSERT_TRUE(ds->Locate("COD_EMPR;RMT_INCA", Variant::Array({c.Empr, ++rmt})));
    EXPECT_EQ(ds->FieldByName("DtfNmbEntidad").AsString(), c.Entity);
  }
}

// The driver name becomes the test name's suffix, so one driver can be picked by filter.
INSTANTIATE_TEST_SUITE_P(Drivers, ListQueryDbTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace zn
