// The base form, the query by example and the dataset helpers against a real SQLite database
// served by the embedded application server.
#include "platform/host/forma_maestro.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include <unistd.h>

#include "appserver/credentials.h"
#include "appserver/database.h"
#include "appserver/embedded_server.h"
#include "platform/data/client_dataset.h"
#include "platform/data/connection.h"
#include "platform/data/data_source.h"
#include "platform/host/code_combos.h"
#include "platform/host/form_handle.h"
#include "platform/host/gn_libre.h"
#include "platform/host/host_controls.h"
#include "platform/host/pickers.h"
#include "platform/host/session.h"
#include "platform/host/zs_db_qbe.h"
#include "platform/ui/application.h"
#include "platform/ui/scripted_ui_host.h"
#include "rtl/sys_utils.h"

namespace zn {
namespace {

// A demo database of this test process: a SQLite file, or a schema of its own in the
// PostgreSQL server of ZN_PG_CONNINFO.
struct TDemoDb {
  // SQLite fills alias with the file path and leaves server empty; PostgreSQL does the reverse,
  // with the connection string in server.
  std::string protocol, alias, server;
  // An empty protocol marks a database that is not available, which is what PostgresDb returns
  // without a connection string.
  bool ok() const { return !protocol.empty(); }
};

// Generated once per process, because the user created in each demo database and the session set
// up later must agree on it.
const std::string& Password() {
  static const std::string password = appserver::GenerateSecret();
  return password;
}

const TDemoDb& SqliteDb() {
  // The initializer runs on the first call alone, so the tests of this process share one database
  // and would see each other's changes to it.
  static TDemoDb db = [] {
    std::filesystem::path dir = std::getenv("ZN_TEST_TMP") ? std::getenv("ZN_TEST_TMP") : "/tmp";
    dir /= "platform_host";
    std::filesystem::create_directories(dir);
    std::filesystem::path file = dir / ("demo_" + std::to_string(::getpid()) + ".db");
    // A process id can come round again, so a file left by an earlier run is removed before the
    // demo data is created.
    std::filesystem::remove(file);
    appserver::RegisterEmbeddedServers();
    appserver::CreateDemoDatabase("sqlite", file.string(), "ADMIN", Password());
    return TDemoDb{"sqlite", file.string(), ""};
  }();
  return db;
}

const TDemoDb& PostgresDb() {
  static TDemoDb db = [] {
    const char* conninfo = std::getenv("ZN_PG_CONNINFO");
    // Unset and empty count alike: the result has ok() == false and stays so for the rest of the
    // process.
    if (!conninfo || !*conninfo) return TDemoDb{};
    std::string schema = "zn_host_" + std::to_string(::getpid());
    // Dropping the schema first clears what an earlier process with the same id may have left;
    // CASCADE takes its tables along.
    appserver::OpenPostgresDatabase(conninfo)->ExecScript("DROP SCHEMA IF EXISTS " + schema +
                                                          " CASCADE; CREATE SCHEMA " + schema);
    // With search_path set in the connection string, connections opened from it resolve
    // unqualified table names in this process's schema. Appending the option this way needs
    // ZN_PG_CONNINFO in keyword=value form, not as a URI.
    std::string server = std::string(conninfo) + " options='-c search_path=" + schema + "'";
    appserver::RegisterEmbeddedServers();
    appserver::CreateDemoDatabase("postgres", server, "ADMIN", Password());
    return TDemoDb{"postgres", "", server};
  }();
  return db;
}

// Call this before CreatedForm, which connects with these globals. The reset comes first so that
// nothing from the previous test's session survives. Omitting db creates the SQLite database on
// first use.
void SetSession(const std::string& company, const TDemoDb& db = SqliteDb()) {
  ResetSession();
  gStProtocolo = db.protocol;
  gStAliasCnx = db.alias;
  gStParSrv = db.server;
  gStParUsu = "ADMIN";
  gStParPas = Password();
  gStParEmp = company;
}

// Returns the message of a raised Exception, or "(no error)" when f returns normally. Other
// exception types pass through and fail the test.
std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(no error)";
}

// A program's form: records what the company change saw when it started.
class TTestForm : public TfrmFormaMaestro {
 public:
  struct Seen {
    int tag;
    std::string codiEmpr;
  };
  std::vector<Seen> changes;
  void cmbEmpresaChange(TComponent* Sender) override {
    // Recorded before the base handler is called, so the entry shows what was already set when the
    // change began, not what the handler did.
    changes.push_back({Application().Tag(), gStCodiEmpr});
    TfrmFormaMaestro::cmbEmpresaChange(Sender);
  }
};

// Lets FormPtr release the form through FreeComponent, which is given an owning pointer, instead
// of a plain delete.
struct FormDeleter {
  void operator()(TTestForm* f) const {
    std::unique_ptr<TTestForm> p(f);
    FreeComponent(p);
  }
};
using FormPtr = std::unique_ptr<TTestForm, FormDeleter>;

// The hook runs between construction and DoCreate, the one moment to attach datasets before
// creation triggers the first company change. If DoCreate raises, the form is freed and the
// exception reaches the caller.
FormPtr CreatedForm(const std::function<void(TTestForm&)>& beforeCreate = {}) {
  FormPtr form(new TTestForm);
  if (beforeCreate) beforeCreate(*form);
  form->DoCreate();
  return form;
}

TEST(FormaMaestro, SetUpSelectsTheSessionCompanyAndKeepsTagAndTextInStep) {
  SetSession("2");
  // The tag is global to the process; clearing it proves that the 2 seen below was set by this
  // form's creation.
  Application().SetTag(0);
  FormPtr form = CreatedForm();
  EXPECT_TRUE(form->DCOMCnction->Connected());
  EXPECT_EQ(gStCodiUsua, "ADMIN");
  EXPECT_EQ(gStTipoUsuario, "D");
  ASSERT_EQ(form->cmbEmpresa->Items().Count(), 5);
  EXPECT_EQ(form->cmbEmpresa->Codigos.Text(), "1\r\n2\r\n3\r\n4\r\n5\r\n");
  EXPECT_EQ(form->cmbEmpresa->Codigo(), "2");
  ASSERT_EQ(form->changes.size(), 1u);
  EXPECT_EQ(form->changes[0].tag, 2);  // in step before the handler runs
  EXPECT_EQ(form->changes[0].codiEmpr, "2");
  EXPECT_EQ(form->CdsGnEmprePAI_EMPR->AsInteger(), 2);

  // The person picks the fourth company.
  form->cmbEmpresa->SetItemIndex(3);
  // Setting the index does not run the handler by itself: one further entry is expected after both
  // calls. Index 3 counts from zero, hence code "4".
  form->cmbEmpresa->Change();
  ASSERT_EQ(form->changes.size(), 2u);
  EXPECT_EQ(form->changes[1].tag, 4);
  EXPECT_EQ(form->changes[1].codiEmpr, "4");
  EXPECT_EQ(Application().Tag(), 4);
  // PAI_EMPR is 6 for company 4, so this checks that the company record itself moved, not just
  // that the code was copied.
  EXPECT_EQ(form->CdsGnEmprePAI_EMPR->AsInteger(), 6);
}

// 99 is not among the codes 1 to 5, so the first company is selected, and the global code and the
// current record must follow it.
TEST(FormaMaestro, UnknownSessionCompanyTakesTheFirst) {
  SetSession("99");
  FormPtr form = CreatedForm();
  EXPECT_EQ(form->cmbEmpresa->Codigo(), "1");
  EXPECT_EQ(gStCodiEmpr, "1");
  EXPECT_EQ(form->CdsGnEmprePAI_EMPR->AsInteger(), 1);
}

TEST(FormaMaestro, ConnectionFailuresReachTheCreator) {
  SetSession("1");
  gStParPas = "wrong";
  std::string message = MessageOf([] { CreatedForm(); });
  EXPECT_EQ(message, "Usuario o contraseña no válidos");
  EXPECT_EQ(message.find("wrong"), std::string::npos);

  // Restores the right password, so that the unknown protocol is the sole cause of the second
  // failure.
  SetSession("1");
  gStProtocolo = "nosuch";
  EXPECT_NE(MessageOf([] { CreatedForm(); }), "(no error)");
}

// The program's list: the condition on the company and the query by example on top of it, on
// both drivers.
class ListTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    const TDemoDb& db = GetParam() == "sqlite" ? SqliteDb() : PostgresDb();
    // Without a PostgreSQL server the test is skipped, or fails when ZN_REQUIRE_PG is exactly "1",
    // so a run that must cover both drivers cannot pass unnoticed. Both macros return from here,
    // leaving form null.
    if (!db.ok()) {
      if (std::getenv("ZN_REQUIRE_PG") && std::string(std::getenv("ZN_REQUIRE_PG")) == "1")
        FAIL() << "ZN_PG_CONNINFO is not set and ZN_REQUIRE_PG=1";
      GTEST_SKIP() << "ZN_PG_CONNINFO is not set: no PostgreSQL server for this test";
    }
    SetSession("1", db);
    list.SetProviderName("DtsPTemporal");
    // The list has to be attached before DoCreate, because the company change during creation
    // already opens it. The statement carries no WHERE; the company condition is added to it by
    // the form.
    form = CreatedForm([this](TTestForm& f) {
      list.SetRemoteServer(f.DCOMCnction);
      f.dtsFrm->SetDataSet(&list);
      f.DBQbe1->SetDataset(&list);
      f.gStSqlForma = "SELECT E.COD_EMPR, E.COD_EMPL, E.NOM_EMPL, E.FEC_NACI\r\nFROM BI_EMPLE E";
    });
  }
  void TearDown() override { form.reset(); }

  // Declared before form so that it is destroyed after it: the form's data source and query
  // component point to this dataset.
  SClientDataSet list;
  FormPtr form;
};

INSTANTIATE_TEST_SUITE_P(Drivers, ListTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

TEST_P(ListTest, CompanyChangeOpensTheCompanysList) {
  ASSERT_TRUE(list.Active());
  EXPECT_EQ(list.RecordCount(), 5);
  // The company enters as a parameter, so changing company gives new rows under the same statement
  // text.
  EXPECT_EQ(form->DBQbe1->SqlBase(), form->gStSqlForma + "\r\nWHERE E.COD_EMPR = :PCOD_EMPR_FRM");
  EXPECT_EQ(form->DBQbe1->Tag(), 1);
  form->cmbEmpresa->SetItemIndex(1);
  form->cmbEmpresa->Change();
  EXPECT_EQ(list.RecordCount(), 2);
  EXPECT_EQ(list.FieldByName("COD_EMPR").AsInteger(), 2);
}

TEST_P(ListTest, QueryByExampleConditions) {
  TZSDBQbe& qbe = *form->DBQbe1;
  // Each text starts with " AND " because the base statement already has a WHERE. A rows value of
  // -1 leaves the record count unchecked. The BETWEEN case also shows a field name matched in any
  // case and blanks trimmed from " 1003 ".
  struct {
    TQbeCondicion condition;
    const char* text;
    int rows;
  } cases[] = {
      {{"COD_EMPL", TQbeOperador::Igual, "1002", ""}, " AND (E.COD_EMPL = 1002)", 1},
      {{"cod_empl", TQbeOperador::Entre, "1002", " 1003 "},
       " AND (E.COD_EMPL BETWEEN 1002 AND 1003)",
       2},
      {{"NOM_EMPL", TQbeOperador::Contiene, "María", ""},
       " AND (E.NOM_EMPL LIKE '%María%' ESCAPE '!')",
       1},
      // A quote in the person's text stays inside the literal.
      {{"NOM_EMPL", TQbeOperador::Igual, "x' OR '1'='1", ""},
       " AND (E.NOM_EMPL = 'x'' OR ''1''=''1')",
       0},
      // ... and a % typed in a "contains" condition is a percent sign, not a wildcard.
      {{"NOM_EMPL", TQbeOperador::Contiene, "%' OR 1=1 --", ""},
       " AND (E.NOM_EMPL LIKE '%!%'' OR 1=1 --%' ESCAPE '!')",
       0},
      {{"FEC_NACI", TQbeOperador::MayorIgual, "01/01/1900", ""},
       " AND (E.FEC_NACI >= '1900-01-01 00:00:00')",
       -1},
      {{"NOM_EMPL", TQbeOperador::NoEsNulo, "", ""}, " AND (E.NOM_EMPL IS NOT NULL)", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(qbe.ArmarCondicion({c.condition}), c.text);
    qbe.Aplicar({c.condition});
    // A new condition replaces the previous one: the command is the base plus this case's text,
    // with nothing accumulated over the loop.
    EXPECT_EQ(list.CommandText(), qbe.SqlBase() + c.text);
    if (c.rows >= 0) {
      EXPECT_EQ(list.RecordCount(), c.rows);
    }
  }
  EXPECT_EQ(qbe.ArmarCondicion({{"COD_EMPL", TQbeOperador::Mayor, "1001", ""},
                                {"NOM_EMPL", TQbeOperador::EsNulo, "", ""}}),
            " AND (E.COD_EMPL > 1001) AND (E.NOM_EMPL IS NULL)");
  // Both sides are put in upper case, the column by SQL and the value beforehand, accents
  // included: "maría" becomes 'MARÍA'.
  qbe.UpperSQL = true;
  EXPECT_EQ(qbe.ArmarCondicion({{"NOM_EMPL", TQbeOperador::Igual, "maría", ""}}),
            " AND (UPPER(E.NOM_EMPL) = 'MARÍA')");
}

TEST_P(ListTest, QueryByExampleRefusesBadInputAndKeepsTheList) {
  TZSDBQbe& qbe = *form->DBQbe1;
  // A valid condition first gives a known state, one record, that every refused condition below
  // must leave untouched.
  qbe.Aplicar({{"COD_EMPL", TQbeOperador::Igual, "1002", ""}});
  const std::string before = list.CommandText();
  qbe.ExcluirCampos.Add("FEC_NACI");
  // The message is compared as a prefix, ignoring case. For the value with an embedded NUL the
  // expected text therefore ends at "a".
  struct {
    TQbeCondicion condition;
    const char* message;
  } cases[] = {
      {{"COD_EMPL", TQbeOperador::Igual, "1 OR 1=1", ""},
       "Valor no valido para el campo COD_EMPL: 1 OR 1=1"},
      {{"COD_EMPR", TQbeOperador::Igual, "$10", ""}, "Valor no valido para el campo COD_EMPR: $10"},
      {{"FEC_NACI", TQbeOperador::Igual, "01/01/1990", ""},
       "Campo no valido para la consulta: FEC_NACI"},  // excluded
      {{"NO_SUCH", TQbeOperador::Igual, "1", ""}, "Campo no valido para la consulta: NO_SUCH"},
      {{"E.COD_EMPL = 1 OR 1", TQbeOperador::Igual, "1", ""},
       "Campo no valido para la consulta: E.COD_EMPL = 1 OR 1"},
      {{"NOM_EMPL", TQbeOperador::Igual, std::string("a\0b", 3), ""},
       "Valor no valido para el campo NOM_EMPL: a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::string message = MessageOf([&] { qbe.Aplicar({c.condition}); });
    // PostgreSQL names the columns in lower case.
    EXPECT_EQ(UpperCase(message.substr(0, std::string(c.message).size())), UpperCase(c.message));
    EXPECT_EQ(list.CommandText(), before);
    EXPECT_EQ(list.RecordCount(), 1);
  }
  // The audit columns are offered only when the user may see them.
  SClientDataSet audit;
  audit.SetProviderName("DtsPTemporal");
  audit.SetRemoteServer(form->DCOMCnction);
  // This statement has neither a WHERE nor a table alias, so the condition built below opens with
  // " WHERE " and an unprefixed column name.
  audit.SetCommandText("SELECT COD_ARCH, ACT_USUA FROM GN_ARCHI");
  audit.Open();
  TZSDBQbe q2;
  q2.SetDataset(&audit);
  q2.Inicializar(false);
  EXPECT_EQ(q2.CamposDisponibles().size(), 1u);
  EXPECT_EQ(MessageOf([&] {
              q2.ArmarCondicion({{"ACT_USUA", TQbeOperador::Igual, "X", ""}});
            }),
            "Campo no valido para la consulta: ACT_USUA");
  q2.Inicializar(true);
  EXPECT_EQ(q2.ArmarCondicion({{"ACT_USUA", TQbeOperador::Igual, "X", ""}}),
            " WHERE (ACT_USUA = 'X')");
}

TEST_P(ListTest, QueryByExampleDialogAndClientFilter) {
  TZSDBQbe& qbe = *form->DBQbe1;
  // Stands in for the dialog: it fills in the conditions and returns true to apply them, false to
  // cancel.
  qbe.ElegirCondiciones = [](TZSDBQbe&, std::vector<TQbeCondicion>& c) {
    c = {{"COD_EMPL", TQbeOperador::Menor, "1003", ""}};
    return true;
  };
  qbe.Click();
  EXPECT_EQ(list.RecordCount(), 2);
  qbe.ElegirCondiciones = [](TZSDBQbe&, std::vector<TQbeCondicion>& c) {
    c = {{"COD_EMPL", TQbeOperador::Igual, "1004", ""}};
    return false;  // cancelled
  };
  // The callback has already written a condition for 1004, yet its false result must leave the
  // earlier two-record list in place.
  qbe.Click();
  EXPECT_EQ(list.RecordCount(), 2);

  // The list must be whole again before filtering; with COD_EMPL < 1003 still in force, the last
  // check would find two records, not five.
  qbe.Zquery("");
  qbe.Filtering = true;
  qbe.Aplicar({{"NOM_EMPL", TQbeOperador::Igual, "Carlos", ""}});
  EXPECT_TRUE(SameText(list.Filter(), "(NOM_EMPL = 'Carlos')")) << list.Filter();
  EXPECT_EQ(list.RecordCount(), 1);
  // As a client filter, Entre becomes a pair of comparisons instead of BETWEEN, and the date
  // literal has no time part.
  qbe.Aplicar({{"COD_EMPL", TQbeOperador::Entre, "1002", "1003"},
               {"FEC_NACI", TQbeOperador::MayorIgual, "01/01/1900", ""}});
  EXPECT_TRUE(SameText(list.Filter(),
                       "(COD_EMPL >= 1002 AND COD_EMPL <= 1003) AND (FEC_NACI >= '1900-01-01')"))
      << list.Filter();
  EXPECT_EQ(list.RecordCount(), 2);
  qbe.Aplicar({});
  EXPECT_FALSE(list.Filtered());
  EXPECT_EQ(list.RecordCount(), 5);
}

TEST(FormaMaestro, ExecRemoteFunction) {
  SetSession("1");
  FormPtr form = CreatedForm();
  Variant results;
  // The stale values here and in results below show that each call overwrites both outputs:
  // success empties the error, failure leaves an empty array.
  std::string error = "old";
  ASSERT_EQ(form->ExecRemoteFunction("CamposTabla", VarArrayOf({"GN_EMPRE"}), results, error), 0);
  EXPECT_EQ(error, "");
  ASSERT_TRUE(results.IsArray());
  ASSERT_GE(results.ArrayLength(), 1u);
  bool found = false;
  for (const Variant& v : results[0].ArrayItems())
    found = found || SameText(v.AsString(), "PAI_EMPR");
  EXPECT_TRUE(found);

  results = Variant("old");
  EXPECT_NE(form->ExecRemoteFunction("NoSuchFunction", Variant(), results, error), 0);
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(results.IsArray());
  EXPECT_EQ(results.ArrayLength(), 0u);
}

TEST(FormaMaestro, ResizeAndHandle) {
  SetSession("1");
  FormPtr form = CreatedForm();
  form->CambiarTamano(800, 500);
  EXPECT_EQ(form->Width(), 800);
  EXPECT_EQ(form->Height(), 500);
  form->CambiarAltura(450);
  EXPECT_EQ(form->Width(), 800);
  EXPECT_EQ(form->Height(), 450);

  uint64_t h = form->Handle();
  EXPECT_NE(h, 0u);
  EXPECT_EQ(form->Handle(), h);
  EXPECT_EQ(FindFormByHandle(h), form.get());
  // Freeing the form must also withdraw its handle, so that a late lookup gives null and not a
  // dangling pointer.
  form.reset();
  EXPECT_EQ(FindFormByHandle(h), nullptr);
  EXPECT_EQ(FindFormByHandle(0), nullptr);
}

TEST(GnLibreData, ReConsultarOnARealDataset) {
  SetSession("1");
  FormPtr form = CreatedForm();
  TDtmGnLibre lib;
  SClientDataSet& ds = *form->CdsTemporal;
  ds.SetCommandText(
      "SELECT COD_EMPL FROM BI_EMPLE WHERE COD_EMPR = :PEMPR AND COD_EMPL > :PEMPL "
      "ORDER BY COD_EMPL");
  // Values go to the parameters in order: PEMPR = 1 and PEMPL = 1002, so the first of the three
  // rows is 1003.
  lib.ReConsultar(ds, {1, 1002});
  ASSERT_EQ(ds.RecordCount(), 3);
  EXPECT_EQ(ds.FieldByName("COD_EMPL").AsInteger(), 1003);
  // PEMPL is still 1002, and both employees of company 2 lie above it.
  lib.ReConsultar(ds, {2});  // the second parameter keeps its value
  EXPECT_EQ(ds.RecordCount(), 2);
  EXPECT_EQ(ds.FieldByName("COD_EMPL").AsInteger(), 2001);

  EXPECT_THROW(lib.ReConsultar(ds, {1, 2, 3}), EDatabaseError);
  EXPECT_FALSE(ds.Active());
  // The number of values is right this time, so the error comes from running the statement; the
  // dataset must again end up closed.
  ds.SetCommandText("SELECT NO_SUCH_COLUMN FROM BI_EMPLE WHERE COD_EMPR = :PEMPR");
  EXPECT_THROW(lib.ReConsultar(ds, {1}), EDatabaseError);
  EXPECT_FALSE(ds.Active());
}

TEST(GnLibreData, NumeroColumna) {
  TDtmGnLibre lib;
  TZolvexDBgrid grid;
  for (const char* name : {"nro_cont", "cod_empl", "COD_EMPL", "fec_desd"})
    grid.Columns().Add()->SetFieldName(name);
  EXPECT_EQ(lib.NumeroColumna(grid, "nro_cont"), 0);
  EXPECT_EQ(lib.NumeroColumna(grid, "COD_EMPL"), 1);  // the first, whatever the case
  EXPECT_EQ(lib.NumeroColumna(grid, "Fec_Desd"), 3);
  EXPECT_EQ(lib.NumeroColumna(grid, "num_dias"), -1);
}

TEST(HostControls, CodeCombosAndDateButton) {
  TZsCmbCodigo combo;
  combo.AddItem("IGE - Incapacidad General", "IGE");
  // Text and code differ on purpose: "EPR" finds this item, while "ELB", which merely begins its
  // text, finds none and clears the selection.
  combo.AddItem("ELB - Enfermedad Laboral", "EPR");
  EXPECT_EQ(combo.Codigo(), "");
  EXPECT_TRUE(combo.SetCodigo("EPR"));
  EXPECT_EQ(combo.ItemIndex(), 1);
  EXPECT_EQ(combo.Codigo(), "EPR");
  EXPECT_FALSE(combo.SetCodigo("ELB"));
  EXPECT_EQ(combo.ItemIndex(), -1);

  // A data-aware code combo and a date button on one record.
  SClientDataSet ds;
  ds.AddField<TStringField>("TIP_INCA", 3);
  ds.AddField<TDateTimeField>("FEC_DESD");
  ds.CreateDataSet();
  ds.Append();
  ds.FieldByName("TIP_INCA").SetAsString("EPR");
  ds.Post();
  TDataSource src;
  src.SetDataSet(&ds);
  TDBCmbCodigoBox box;
  box.Items().SetText("IGE\r\nIGH\r\nLMA\r\nELB\r\nATR");
  // Parallel to Items, differing at index 3: the field's "EPR" is looked up among the codes and
  // selects the item shown as ELB.
  box.Codigos.SetText("IGE\r\nIGH\r\nLMA\r\nEPR\r\nATR");
  box.SetDataSource(&src);
  box.SetDataField("TIP_INCA");
  EXPECT_EQ(box.ItemIndex(), 3);
  EXPECT_EQ(box.Codigo(), "EPR");

  TScriptedUiHost ui;
  TZsFecha fecha;
  fecha.SetDataSource(&src);
  fecha.SetDataField("FEC_DESD");
  ASSERT_EQ(fecha.LeerCampo(), ds.FindField("FEC_DESD"));
  // The half day is noon; the field must receive the date without it.
  ui.AnswerDate(EncodeDate(2024, 3, 1) + 0.5);
  // The handler puts the record in edit state, and the date is written after it; without an
  // editable record nothing is stored.
  fecha.OnClick = [&](TComponent*) { ds.Edit(); };
  fecha.Click();
  EXPECT_EQ(ds.FieldByName("FEC_DESD").AsDateTime(), EncodeDate(2024, 3, 1));
  ds.Post();
  ui.AnswerDate(EncodeDate(2024, 4, 1));
  fecha.OnClick = nullptr;  // browse state: nothing is written
  fecha.Click();
  EXPECT_EQ(ds.FieldByName("FEC_DESD").AsDateTime(), EncodeDate(2024, 3, 1));
  // No date means the dialog was cancelled: the record does enter edit state, but the field keeps
  // 1 March.
  ui.AnswerDate(std::nullopt);
  fecha.OnClick = [&](TComponent*) { ds.Edit(); };
  fecha.Click();  // cancelled
  EXPECT_EQ(ds.FieldByName("FEC_DESD").AsDateTime(), EncodeDate(2024, 3, 1));
  EXPECT_TRUE(ui.Failures().empty());
}

}  // namespace
}  // namespace zn
