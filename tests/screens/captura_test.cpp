// The lookup dialog and its runners on the demo database (SQLite and PostgreSQL, embedded
// server), with the
// scripted UiHost playing the person: listing, filtering by example, incremental search,
// accepting, cancelling and double clicks, the copy into a destination record and the
// configuration errors.
#include "screens/captura.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "appserver/embedded_server.h"
#include "platform/data/client_dataset.h"
#include "platform/data/connection.h"
#include "platform/host/code_combos.h"
#include "platform/host/host_controls.h"
#include "platform/host/pickers.h"
#include "platform/host/zs_db_qbe.h"
#include "platform/ui/scripted_ui_host.h"
#include "platform/ui/std_controls.h"
#include "rtl/date_time.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"
#include "screens/picker_runner.h"
#include "tests/screens/test_db.h"

namespace zn {
namespace {

using testing::TTestDb;

// Employees with their contracts, for the company given as a bound value.
const std::vector<std::string> kEmpleados = {
    "SELECT C.NRO_CONT, B.COD_EMPL, B.APE_EMPL, B.NOM_EMPL, B.COD_INTE",
    "FROM BI_EMPLE B INNER JOIN NM_CONTR C ON C.COD_EMPR = B.COD_EMPR AND C.COD_EMPL = B.COD_EMPL",
    "WHERE B.COD_EMPR = :EMPRESA AND C.IND_ACTI <> 'I'"};

// The surname that holds the characters a statement would choke on.
constexpr const char* kApellidoRaro = "O'Neil 100%_x";

// Clears the list before adding, so a test can override what SetUp configured by calling this
// again; lines of the earlier configuration never mix with the new ones.
void Fill(TStringList& list, const std::vector<std::string>& lines) {
  list.Clear();
  for (const std::string& l : lines) list.Add(l);
}

// The names of employee 1004 come close to the odd surname: "1000" and "Vx" are what "100%"
// and "_x" would match as wildcards, and its name holds a semicolon.
constexpr const char* kApellidoParecido = "Ospina 1000 Vx";
constexpr const char* kNombreConPuntoYComa = "Julián; x";

// The fixture joins four parts: a demo database shared per driver, a connection to an embedded
// server on it, the dialog published through the global Captura, and a picker whose destination
// record is in insert state. A test adjusts the picker, queues the person's actions with
// AnswerModal and then calls a runner, which shows the dialog and plays the queued action. The
// answer must be queued before the run, because the runner returns when the dialog has closed.
class CapturaTest : public ::testing::TestWithParam<const char*> {
 protected:
  // One demo database per driver for the whole suite.
  static void TearDownTestSuite() {
    // The map holds raw pointers that it owns, so each database is dropped on its server first and
    // its descriptor freed afterwards.
    for (auto& [protocol, db] : dbs_) {
      db->Drop();
      delete db;
    }
    dbs_.clear();
  }

  // Creates the driver's database on first use and hands out the same one afterwards, so changes
  // made to its rows would be seen by later tests of the suite. Gives null when the driver has no
  // database to work on.
  static TTestDb* Db(const std::string& protocol) {
    auto it = dbs_.find(protocol);
    if (it != dbs_.end()) return it->second;
    appserver::RegisterEmbeddedServers();
    TTestDb db = protocol == "sqlite" ? testing::SqliteDemoDb("zn_captura")
                                      : testing::PostgresDemoDb("zn_captura");
    // An empty Protocol marks a database that could not be provided. Nothing is stored in the map
    // in that case, so the next test asks again and TearDownTestSuite finds no null entry.
    if (db.Protocol.empty()) return nullptr;
    auto direct = db.Open();
    auto set = [&](const char* sql, const char* value) {
      // The value travels as a bound parameter because the odd surname holds a single quote, which
      // would end a literal written into the statement.
      direct->Execute(sql, {{"A", TFieldType::ftUnknown, Variant(value)}});
    };
    set("UPDATE BI_EMPLE SET APE_EMPL = :A WHERE COD_EMPL = 1003", kApellidoRaro);
    set("UPDATE BI_EMPLE SET APE_EMPL = :A WHERE COD_EMPL = 1004", kApellidoParecido);
    set("UPDATE BI_EMPLE SET NOM_EMPL = :A WHERE COD_EMPL = 1004", kNombreConPuntoYComa);
    // The descriptor moves to the heap so that its address stays valid for all tests of the
    // driver; TearDownTestSuite deletes it.
    return dbs_[protocol] = new TTestDb(std::move(db));
  }

  void SetUp() override {
    db_ = Db(GetParam());
    if (!db_) {
      // With ZN_REQUIRE_PG set to exactly "1" a missing database fails the test; with another
      // value, or none, the test is skipped. Both macros return from SetUp, so nothing below runs
      // without a database.
      const char* req = std::getenv("ZN_REQUIRE_PG");
      if (req && std::string(req) == "1") FAIL() << "ZN_PG_CONNINFO is required (ZN_REQUIRE_PG=1)";
      GTEST_SKIP() << "ZN_PG_CONNINFO is not set: PostgreSQL tests of the lookup dialog skipped";
    }
    conn_.Attach(appserver::OpenEmbeddedServer(db_->Params()));
    dlg_ = std::make_unique<TCaptura>();
    dlg_->SetName("Captura");
    // The runners reach the dialog through this global, so it must be set before any AbrirCaptura;
    // with a null one they raise.
    Captura = dlg_.get();

    picker_.SetName("ZPField1");
    picker_.Servidor = &conn_;
    picker_.DataSet = &dest_;
    picker_.Titulo = " Listado de Empleados";
    Fill(picker_.SQL, kEmpleados);
    Fill(picker_.Variables, {"nro_cont", "cod_empl", "ape_empl", "nom_empl", "cod_inte"});
    Fill(picker_.Destino, {"nro_cont", "cod_empl", "DtfApeEmpl", "DtfNomEmpl", "DtfCodInte"});
    Fill(picker_.Titulos, {"Contrato", "Identificación", "Apellidos", "Nombres", "Código Interno"});

    dest_.AddField(TFieldType::ftString, "nro_cont", 20);
    dest_.AddField(TFieldType::ftInteger, "cod_empl");
    dest_.AddField(TFieldType::ftString, "DtfApeEmpl", 60);
    dest_.AddField(TFieldType::ftString, "DtfNomEmpl", 60);
    dest_.AddField(TFieldType::ftString, "DtfCodInte", 20);
    dest_.CreateDataSet();
    // The runner writes into the destination's fields when the record is being inserted or edited;
    // left in browse state, the destination would receive nothing and the copy tests could not see
    // a result.
    dest_.Append();
  }

  // Googletest calls this even after SetUp failed or skipped, when the dialog was never created;
  // resetting an empty pointer does nothing. The global is cleared first so that it does not point
  // at a destroyed dialog.
  void TearDown() override {
    Captura = nullptr;
    dlg_.reset();
    EXPECT_TRUE(ui_.Failures().empty()) << ::testing::PrintToString(ui_.Failures());
    // An answer still queued means that a dialog the test expected never opened, which would
    // otherwise leave the checks inside its callback unrun and unnoticed.
    EXPECT_EQ(ui_.PendingAnswers(), 0u);
  }

  // Casting to a reference throws if the form shown is of another class, so a wrong dialog stops
  // the action instead of being read as a TCaptura.
  static TCaptura& Dlg(TForm& f) { return dynamic_cast<TCaptura&>(f); }

  // The person puts the cursor on the employee's row and presses "Aceptar".
  static TScriptedUiHost::TModalAction Elegir(int codEmpl) {
    // The code is captured by value because the action runs later, when the runner shows the
    // dialog and Elegir has already returned.
    return [codEmpl](TForm& f) {
      TCaptura& d = Dlg(f);
      EXPECT_TRUE(d.CdsTmp->Locate("COD_EMPL", codEmpl));
      EXPECT_TRUE(UserClick(d.BitBtnAceptar));
      // Returning mrNone leaves the modal result to the button just clicked; returning another
      // result, such as mrCancel, closes the dialog with that one.
      return mrNone;
    };
  }

  // The employee codes listed, in order.
  static std::vector<int> Codigos(TCaptura& d) {
    // Walks the whole result set with the dialog's own cursor. An employee with two contracts
    // appears twice, since duplicates are kept.
    std::vector<int> out;
    // The bookmark brings the cursor back after the walk; without it the dataset would stay at its
    // end and a later accept would start from another row.
    TBookmark here = d.CdsTmp->GetBookmark();
    for (d.CdsTmp->First(); !d.CdsTmp->Eof(); d.CdsTmp->Next())
      out.push_back(d.CdsTmp->FieldByName("COD_EMPL").AsInteger());
    if (here) d.CdsTmp->GotoBookmark(here);
    std::sort(out.begin(), out.end());  // the queries have no order
    return out;
  }

  // CommaText puts quotes around an item that holds a space, which is why the expected strings
  // quote "Pérez Londoño" and leave Carlos bare.
  static std::string Valores(const TStringList& l) { return l.CommaText(); }

  // Keyed by the test parameter, "sqlite" or "postgres", and static because googletest builds a
  // new fixture object for each test.
  static std::map<std::string, TTestDb*> dbs_;
  TTestDb* db_ = nullptr;
  TScriptedUiHost ui_;
  SDCOMConnection conn_;
  std::unique_ptr<TCaptura> dlg_;
  TZPField picker_;
  SClientDataSet dest_;
};

std::map<std::string, TTestDb*> CapturaTest::dbs_;

TEST_P(CapturaTest, ListsTheRowsAndCopiesTheChosenOneIntoTheRecord) {
  std::vector<int> listed;
  std::vector<std::string> labels;
  std::vector<int> tagsWhileWritten;
  // A starting Tag other than zero shows that the runner adds to it: 7 reads as 1007 while the
  // field is written, and must be 7 again after the run.
  dest_.FieldByName("cod_empl").SetTag(7);
  dest_.FieldByName("cod_empl").OnChange = [&](TField& f) { tagsWhileWritten.push_back(f.Tag()); };
  // The dialog's state is read inside the callback, while it is open, because the run closes its
  // dataset before returning. What is compared later is kept in locals of the test.
  ui_.AnswerModal("Captura", [&](TForm& f) {
    TCaptura& d = Dlg(f);
    listed = Codigos(d);
    for (TField* fld : d.CdsTmp->Fields()) labels.push_back(fld->DisplayLabel());
    EXPECT_EQ(d.Caption(), " Listado de Empleados");
    EXPECT_TRUE(d.BitBtnAceptar->Enabled());
    EXPECT_EQ(d.DBGrid1->Columns().Count(), 5);
    EXPECT_EQ(d.DBGrid1->Columns()[2]->Title().Caption(), "Apellidos");
    EXPECT_EQ(d.CmbCampos->Items()[1], "Identificación");
    EXPECT_EQ(UpperCase(d.CmbCampos->Codigo()), "NRO_CONT");  // the server's field name
    TDateTime today = Date();
    // The caption is built from today's date: a day in 2025 gives "Versión 25.0 2025".
    EXPECT_EQ(d.LblVersion->Caption(),
              "Versión " + FormatDateTime("yy", today) + ".0 " + FormatDateTime("yyyy", today));
    return Elegir(1002)(f);
  });
  EXPECT_TRUE(AbrirCaptura(picker_, {{"EMPRESA", 1}}));

  // The join gives one row per contract, so employee 1008 is listed twice; contracts whose
  // IND_ACTI is 'I' are left out by the query.
  EXPECT_EQ(listed, (std::vector<int>{1001, 1002, 1003, 1004, 1008, 1008}));
  EXPECT_EQ(labels, (std::vector<std::string>{"Contrato", "Identificación", "Apellidos", "Nombres",
                                              "Código Interno"}));
  // The copy fills the record without posting it, so the person can still complete or cancel it.
  EXPECT_EQ(dest_.State(), dsInsert);
  EXPECT_EQ(dest_.FieldByName("nro_cont").AsString(), "C-1002");
  EXPECT_EQ(dest_.FieldByName("cod_empl").AsInteger(), 1002);
  EXPECT_EQ(dest_.FieldByName("DtfApeEmpl").AsString(), "Pérez Londoño");
  EXPECT_EQ(dest_.FieldByName("DtfNomEmpl").AsString(), "Carlos");
  EXPECT_EQ(dest_.FieldByName("DtfCodInte").AsString(), "E-1002");
  // The field rules can tell the dialog's write from a person's, and the Tag comes back.
  EXPECT_EQ(tagsWhileWritten, std::vector<int>{1007});
  EXPECT_EQ(dest_.FieldByName("cod_empl").Tag(), 7);
  EXPECT_EQ(Valores(picker_.Valores), "C-1002,1002,\"Pérez Londoño\",Carlos,E-1002");
  EXPECT_TRUE(ui_.Messages().empty());
  // The end of a run closes the query and releases the current picker, which leaves the shared
  // dialog ready for the next one.
  EXPECT_FALSE(dlg_->CdsTmp->Active());
  EXPECT_EQ(gPickerActual, nullptr);
}

TEST_P(CapturaTest, CancelCopiesNothingAndKeepsThePreviousValues) {
  // A value from an earlier run, to tell "left alone" from "emptied" after the cancel.
  Fill(picker_.Valores, {"anterior"});
  ui_.AnswerModal("Captura", [](TForm& f) {
    TCaptura& d = Dlg(f);
    EXPECT_TRUE(d.CdsTmp->Locate("COD_EMPL", 1004));
    EXPECT_TRUE(UserClick(d.BitBtn2));
    return mrNone;
  });
  EXPECT_FALSE(AbrirCaptura(picker_, {{"EMPRESA", 1}}));
  EXPECT_TRUE(dest_.FieldByName("cod_empl").IsNull());
  EXPECT_TRUE(dest_.FieldByName("nro_cont").IsNull());
  EXPECT_EQ(Valores(picker_.Valores), "anterior");
}

TEST_P(CapturaTest, TagOneOpensEmptyAndFiltersByExampleFirst) {
  // The "where" of this query is in lower case: the empty open and the filter wrap the query
  // whatever it holds, and the bound company stays in force when the filter reopens it.
  Fill(picker_.SQL,
       {"SELECT COD_EMPL, APE_EMPL, NOM_EMPL FROM BI_EMPLE", "where COD_EMPR = :EMPRESA"});
  Fill(picker_.Variables, {"COD_EMPL"});
  Fill(picker_.Destino, {"cod_empl"});
  picker_.Titulos.Clear();
  // Tag 1 makes the run ask for conditions before the dialog is shown; with 0 the query opens with
  // its rows at once.
  picker_.SetTag(1);
  int asked = 0;
  // This hook stands in for the person filling in the conditions: it fills the vector and returns
  // true to apply them. It runs on the dataset as opened empty, so the checks inside it see the
  // columns and no rows.
  dlg_->ZSDBQbe1->ElegirCondiciones = [&](TZSDBQbe& qbe, std::vector<TQbeCondicion>& c) {
    ++asked;
    EXPECT_EQ(qbe.DataSet()->RecordCount(), 0);
    EXPECT_EQ(qbe.DataSet()->FieldCount(), 3);  // the columns are known before any row
    EXPECT_TRUE(StartsText("SELECT * FROM (", qbe.DataSet()->CommandText()));
    EXPECT_TRUE(EndsText(") ZQBE WHERE 1=0", qbe.DataSet()->CommandText()))
        << qbe.DataSet()->CommandText();
    c = {{"APE_EMPL", TQbeOperador::Contiene, "rez", ""}};
    return true;
  };
  ui_.AnswerModal("Captura", [&](TForm& f) {
    TCaptura& d = Dlg(f);
    // Of company 1 only "Pérez Londoño" holds "rez" (Hernández Ruiz is of company 3).
    EXPECT_EQ(Codigos(d), std::vector<int>{1002});
    // Without titles the combo lists the field names.
    EXPECT_EQ(UpperCase(d.CmbCampos->Items()[1]), "APE_EMPL");
    return Elegir(1002)(f);
  });
  EXPECT_TRUE(AbrirCaptura(picker_, {{"EMPRESA", 1}}));
  // The conditions are asked for once, before the list appears; showing the dialog does not ask
  // again.
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(dest_.FieldByName("cod_empl").AsInteger(), 1002);
}

TEST_P(CapturaTest, TagZeroWithoutWhereListsEveryRow) {
  Fill(picker_.SQL, {"SELECT COD_EMPL, APE_EMPL FROM BI_EMPLE"});
  Fill(picker_.Variables, {"COD_EMPL"});
  Fill(picker_.Destino, {"cod_empl"});
  picker_.Titulos.Clear();
  size_t listed = 0;
  ui_.AnswerModal("Captura", [&](TForm& f) {
    listed = Codigos(Dlg(f)).size();
    return mrCancel;
  });
  EXPECT_FALSE(AbrirCaptura(picker_));
  // The query has no company condition and no parameter, so the employees of all companies in the
  // demo are counted.
  EXPECT_EQ(listed, 11u);
}

TEST_P(CapturaTest, IncrementalSearchLocatesOnTheFetchedRows) {
  std::string commandText;
  ui_.AnswerModal("Captura", [&](TForm& f) {
    TCaptura& d = Dlg(f);
    commandText = d.CdsTmp->CommandText();
    auto at = [&] { return d.CdsTmp->FieldByName("COD_EMPL").AsInteger(); };
    // The combo's codes are the field names as the server gives them (PostgreSQL: lower case).
    auto elegir = [&](const char* name) {
      d.CmbCampos->SetCodigo(d.CdsTmp->FieldByName(name).FieldName());
    };
    elegir("APE_EMPL");
    // Matches the start of the surname "Ospina 1000 Vx" although the case differs.
    EXPECT_TRUE(d.edtBusqueda->UserEdit("osp"));  // prefix, any case
    EXPECT_EQ(at(), 1004);
    // Quotes, % and _ are plain characters of the text searched for.
    EXPECT_TRUE(d.edtBusqueda->UserEdit("o'neil 100%_"));
    EXPECT_EQ(at(), 1003);
    EXPECT_TRUE(d.edtBusqueda->UserEdit("%"));  // no surname starts with it: the cursor stays
    EXPECT_EQ(at(), 1003);
    EXPECT_TRUE(d.edtBusqueda->UserEdit("' OR 1=1 --"));
    EXPECT_EQ(at(), 1003);
    // The search moves the cursor and filters nothing: the same six rows remain whether or not the
    // text was found.
    EXPECT_EQ(d.CdsTmp->RecordCount(), 6);
    EXPECT_EQ(d.CdsTmp->CommandText(), commandText);  // nothing went to the server

    // A numeric column: a letter is undone, the search by value types into the search.
    elegir("COD_EMPL");
    // SetCodigo alone changes the combo's selection; the click is what runs the handler that
    // empties the search boxes.
    UserClick(d.CmbCampos);  // choosing a column empties both searches
    EXPECT_EQ(d.edtBusqueda->Text(), "");
    EXPECT_TRUE(d.edtBusqueda->UserEdit("1002"));
    EXPECT_EQ(at(), 1002);
    // Leftover text in the search by value, to show that typing in the incremental search empties
    // it. The "x" of "1002x" is then undone because the column is numeric, and the cursor stays on
    // 1002.
    d.edtValor->SetText("10x");
    EXPECT_TRUE(d.edtBusqueda->UserEdit("1002x"));
    EXPECT_EQ(d.edtBusqueda->Text(), "1002");
    EXPECT_EQ(d.edtValor->Text(), "");
    EXPECT_EQ(at(), 1002);
    d.edtValor->SetText("1001");
    d.SpeedButton1->Click();
    EXPECT_EQ(d.edtBusqueda->Text(), "1001");
    EXPECT_EQ(at(), 1001);
    // The button refuses text that is no number for a numeric column, so the earlier search text
    // and its row remain.
    d.edtValor->SetText("abc");
    d.SpeedButton1->Click();
    EXPECT_EQ(d.edtBusqueda->Text(), "1001");
    return mrCancel;
  });
  EXPECT_FALSE(AbrirCaptura(picker_, {{"EMPRESA", 1}}));
}

TEST_P(CapturaTest, QueryByExampleTakesAQuoteAsData) {
  Fill(picker_.Variables, {"COD_EMPL"});
  Fill(picker_.Destino, {"cod_empl"});
  dlg_->ZSDBQbe1->ElegirCondiciones = [](TZSDBQbe&, std::vector<TQbeCondicion>& c) {
    c = {{"APE_EMPL", TQbeOperador::Igual, kApellidoRaro, ""}};
    return true;
  };
  ui_.AnswerModal("Captura", [](TForm& f) {
    TCaptura& d = Dlg(f);
    // With Tag 0 the filter is applied from inside the open dialog, over rows already listed, and
    // reopens the same dataset.
    d.ZSDBQbe1->Click();
    EXPECT_EQ(Codigos(d), std::vector<int>{1003});
    return Elegir(1003)(f);
  });
  EXPECT_TRUE(AbrirCaptura(picker_, {{"EMPRESA", 1}}));
  EXPECT_EQ(dest_.FieldByName("cod_empl").AsInteger(), 1003);
}

TEST_P(CapturaTest, QueryByExampleValuesFindExactlyTheRowsThatHoldThem) {
  // Quotes, percent signs, underscores, semicolons and the escape character are data: each
  // condition finds the rows holding the text and no others.
  static const struct {
    const char* Campo;
    TQbeOperador Operador;
    const char* Valor;
    // In ascending order, because the comparison is with the sorted output of Codigos.
    std::vector<int> Codigos;
  } cases[] = {
      {"APE_EMPL", TQbeOperador::Contiene, "o'neil", {1003}},
      {"APE_EMPL", TQbeOperador::Contiene, "100%", {1003}},
      {"APE_EMPL", TQbeOperador::Contiene, "%", {1003}},
      {"APE_EMPL", TQbeOperador::Contiene, "_x", {1003}},
      {"APE_EMPL", TQbeOperador::Contiene, "_", {1003}},
      {"APE_EMPL", TQbeOperador::Contiene, "!", {}},
      {"APE_EMPL", TQbeOperador::Contiene, "100", {1003, 1004}},
      {"NOM_EMPL", TQbeOperador::Contiene, "; x", {1004}},
      {"NOM_EMPL", TQbeOperador::Contiene, "'; DROP TABLE BI_EMPLE; --", {}},
      {"APE_EMPL", TQbeOperador::Igual, kApellidoRaro, {1003}},
      {"APE_EMPL", TQbeOperador::Como, "%1000_V%", {1004}},  // wildcards on request
      {"COD_EMPL", TQbeOperador::Entre, "1002", {1002, 1003, 1004}},
  };
  // The table separates literal from wildcard matching. "100%" finds 1003 alone, although as a
  // pattern it would also fit the "1000" of employee 1004, while plain "100" finds both. Como does
  // take wildcards: in "%1000_V%" the underscore stands for the space of "1000 Vx".
  Fill(picker_.Variables, {"COD_EMPL"});
  Fill(picker_.Destino, {"cod_empl"});
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Campo) + " " + c.Valor);
    dlg_->ZSDBQbe1->ElegirCondiciones = [&](TZSDBQbe&, std::vector<TQbeCondicion>& chosen) {
      // A range needs a second value: Entre runs from 1002 to 1004, both ends included. The other
      // operators get an empty one.
      chosen = {{c.Campo, c.Operador, c.Valor, c.Operador == TQbeOperador::Entre ? "1004" : ""}};
      return true;
    };
    std::vector<int> found;
    ui_.AnswerModal("Captura", [&](TForm& f) {
      TCaptura& d = Dlg(f);
      d.ZSDBQbe1->Click();
      found = Codigos(d);
      return mrCancel;
    });
    EXPECT_FALSE(AbrirCaptura(picker_, {{"EMPRESA", 1}}));
    EXPECT_EQ(found, c.Codigos);
  }
  // "Contiene" is for text: on a number it is refused, and the list stays as it was.
  dlg_->ZSDBQbe1->ElegirCondiciones = [](TZSDBQbe&, std::vector<TQbeCondicion>& chosen) {
    chosen = {{"COD_EMPL", TQbeOperador::Contiene, "100", ""}};
    return true;
  };
  ui_.AnswerModal("Captura", [](TForm& f) {
    TCaptura& d = Dlg(f);
    // The exception comes before the list is reopened, so the six rows of the unfiltered query are
    // still there.
    EXPECT_THROW(d.ZSDBQbe1->Click(), Exception);
    EXPECT_EQ(d.CdsTmp->RecordCount(), 6);
    return mrCancel;
  });
  EXPECT_FALSE(AbrirCaptura(picker_, {{"EMPRESA", 1}}));
}

TEST_P(CapturaTest, AStatementTheServerRefusesKeepsTheRowsListed) {
  ui_.AnswerModal("Captura", [](TForm& f) {
    TCaptura& d = Dlg(f);
    const std::string before = d.CdsTmp->CommandText();
    // Kept so that the dialog's own statement can be put back after the failure, before the run
    // ends.
    const std::string base = d.ZSDBQbe1->SqlBase();
    d.ZSDBQbe1->SetSqlBase("SELECT NO_SUCH_COLUMN FROM BI_EMPLE WHERE COD_EMPR = :EMPRESA");
    // With no conditions Aplicar still reopens from the base statement, so the unknown column
    // reaches the server and is refused there.
    EXPECT_THROW(d.ZSDBQbe1->Aplicar({}), EDatabaseError);
    EXPECT_TRUE(d.CdsTmp->Active());
    EXPECT_EQ(d.CdsTmp->CommandText(), before);
    EXPECT_EQ(d.CdsTmp->RecordCount(), 6);
    d.ZSDBQbe1->SetSqlBase(base);
    return mrCancel;
  });
  EXPECT_FALSE(AbrirCaptura(picker_, {{"EMPRESA", 1}}));
}

TEST_P(CapturaTest, AUnionAndAWhereInsideASubqueryAreFilteredWhole) {
  // A statement a plain " AND ..." would break: the query by example wraps it.
  Fill(picker_.SQL,
       {"SELECT COD_EMPL, APE_EMPL FROM BI_EMPLE WHERE COD_EMPR = :EMPRESA AND COD_EMPL IN",
        "  (SELECT COD_EMPL FROM NM_CONTR WHERE COD_EMPR = :EMPRESA)", "UNION",
        "SELECT COD_EMPL, APE_EMPL FROM BI_EMPLE WHERE COD_EMPR = 3"});
  // Text appended to the end of a UNION would bind to its second SELECT alone. Wrapped as a
  // subquery, the conditions apply to the rows of both halves, and :EMPRESA, used twice, takes the
  // one bound value.
  Fill(picker_.Variables, {"COD_EMPL"});
  Fill(picker_.Destino, {"cod_empl"});
  picker_.Titulos.Clear();
  picker_.SetTag(1);
  dlg_->ZSDBQbe1->ElegirCondiciones = [](TZSDBQbe&, std::vector<TQbeCondicion>& chosen) {
    // The two conditions are joined with AND: 1003 is included and 1008 is not, which leaves 1003
    // and 1004.
    chosen = {{"COD_EMPL", TQbeOperador::MayorIgual, "1003", ""},
              {"COD_EMPL", TQbeOperador::Menor, "1008", ""}};
    return true;
  };
  ui_.AnswerModal("Captura", [](TForm& f) {
    EXPECT_EQ(Codigos(Dlg(f)), (std::vector<int>{1003, 1004}));
    return Elegir(1004)(f);
  });
  EXPECT_TRUE(AbrirCaptura(picker_, {{"EMPRESA", 1}}));
  EXPECT_EQ(dest_.FieldByName("cod_empl").AsInteger(), 1004);
}

TEST_P(CapturaTest, DoubleClickAcceptsARowAndDoesNothingOnAnEmptyGrid) {
  ui_.AnswerModal("Captura", [](TForm& f) {
    TCaptura& d = Dlg(f);
    EXPECT_TRUE(d.CdsTmp->Locate("COD_EMPL", 1001));
    d.DBGrid1->DblClick();
    // The modal result alone would read as a cancel here, so the runner has to look at
    // gAceptadoDobleClic to know that a row was chosen.
    EXPECT_EQ(d.ModalResult(), mrCancel);  // closed; the flag marks the acceptance
    return mrNone;
  });
  EXPECT_TRUE(AbrirCaptura(picker_, {{"EMPRESA", 1}}));
  EXPECT_TRUE(gAceptadoDobleClic);
  EXPECT_EQ(dest_.FieldByName("cod_empl").AsInteger(), 1001);

  // Company 9 has nobody: the grid is empty, the accept button disabled, a double click and
  // the accept handler do nothing.
  dest_.Cancel();
  // A fresh record, so that the null check at the end is not satisfied or spoiled by the values of
  // the first run.
  dest_.Append();
  picker_.Valores.Clear();
  ui_.AnswerModal("Captura", [](TForm& f) {
    TCaptura& d = Dlg(f);
    EXPECT_EQ(d.CdsTmp->RecordCount(), 0);
    EXPECT_FALSE(d.BitBtnAceptar->Enabled());
    d.DBGrid1->DblClick();
    // The handler is called directly because its button is disabled and a person's click could not
    // reach it.
    d.BitBtnAceptarClick(&d);
    EXPECT_EQ(d.ModalResult(), mrNone);
    return mrCancel;
  });
  EXPECT_FALSE(AbrirCaptura(picker_, {{"EMPRESA", 9}}));
  // The flag is global and was true after the first run; each run must start with it false, or
  // this cancel would count as an acceptance.
  EXPECT_FALSE(gAceptadoDobleClic);
  EXPECT_TRUE(picker_.Valores.IsEmpty());
  EXPECT_TRUE(dest_.FieldByName("cod_empl").IsNull());
}

TEST_P(CapturaTest, ConfigurationErrorsAreShownBracketedAndTheRunIsNotAccepted) {
  static const struct {
    const char* Name;
    std::vector<std::string> Variables;
    std::vector<std::string> Destino;
    const char* Message;
    const char* CodEmpl;  // the destination's cod_empl afterwards ("" for null)
  } cases[] = {
      {"empty variable line",
       {"cod_empl", "  "},
       {"cod_empl", "nro_cont"},
       "[Error en VARIABLES][Linea (2) vacia ]",
       "1003"},
      {"column the query lacks",
       {"cod_empl", "nom_emp", "cod_inte"},
       {"cod_empl", "DtfNomEmpl", "DtfCodInte"},
       "[Error en VARIABLES][no existe variable <NOM_EMP> en Query ]",
       "1003"},
      {"empty destination line",
       {"nro_cont", "cod_empl"},
       {"nro_cont", ""},
       "[Error en DESTINO][Linea (2) vacia ]",
       ""},
      {"destination line missing",
       {"cod_empl", "nro_cont"},
       {"cod_empl"},
       "[Error en DESTINO][Linea (2) vacia ]",
       "1003"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case starts from an empty record, otherwise the 1003 written by one case would hide a
    // missing write in the next.
    dest_.Cancel();
    dest_.Append();
    Fill(picker_.Variables, c.Variables);
    Fill(picker_.Destino, c.Destino);
    Fill(picker_.Valores, {"anterior"});
    // Drops the messages of the previous case, so that the comparison below sees this case's
    // message alone.
    ui_.Clear();
    ui_.AnswerModal("Captura", Elegir(1003));
    // A configuration error is no choice: the run is not accepted and the picker keeps its
    // values; the lines written before the error stay.
    EXPECT_FALSE(AbrirCaptura(picker_, {{"EMPRESA", 1}}));
    EXPECT_EQ(ui_.MessageTexts(), std::vector<std::string>{c.Message});
    EXPECT_EQ(Valores(picker_.Valores), "anterior");
    EXPECT_EQ(dest_.FieldByName("cod_empl").AsString(), c.CodEmpl);
  }
}

TEST_P(CapturaTest, ARefusedDestinationWriteStopsTheCopyAndGivesTheTagBack) {
  TField& apellido = dest_.FieldByName("DtfApeEmpl");
  apellido.SetTag(3);
  apellido.OnValidate = [](TField& f) {
    // The Tag set above plus 1000, that is 3 + 1000. It is not an employee code: the row chosen is
    // 1001.
    EXPECT_EQ(f.Tag(), 1003);
    throw Exception("Apellido no permitido");
  };
  // The refusal comes from a field rule and not from the picker's configuration, so the run still
  // counts as accepted although the copy stopped halfway.
  ui_.AnswerModal("Captura", Elegir(1001));
  // The person's click raised: the default handler showed the refusal.
  EXPECT_TRUE(AbrirCaptura(picker_, {{"EMPRESA", 1}}));
  EXPECT_EQ(ui_.MessageTexts(TMsgDlgType::mtError),
            std::vector<std::string>{"Apellido no permitido"});
  EXPECT_EQ(apellido.Tag(), 3);
  EXPECT_TRUE(apellido.IsNull());
  EXPECT_EQ(dest_.FieldByName("cod_empl").AsInteger(), 1001);  // the lines before it
  EXPECT_TRUE(dest_.FieldByName("DtfNomEmpl").IsNull());       // and none after it
  EXPECT_FALSE(dlg_->CdsTmp->Active());
}

TEST_P(CapturaTest, TitlesThatDoNotMatchTheColumnsLeaveTheFieldNames) {
  Fill(picker_.SQL, {"SELECT COD_EMPL, APE_EMPL, NOM_EMPL FROM BI_EMPLE WHERE COD_EMPR = :E"});
  // Two titles for three columns: the grid labels stay as field names altogether, while the combo
  // uses the titles it has, by position.
  Fill(picker_.Titulos, {"Identificación", "Apellidos"});
  Fill(picker_.Variables, {"COD_EMPL"});
  Fill(picker_.Destino, {"cod_empl"});
  std::vector<std::string> labels;
  std::vector<std::string> combo;
  ui_.AnswerModal("Captura", [&](TForm& f) {
    TCaptura& d = Dlg(f);
    // Upper case evens out the drivers, since PostgreSQL gives unquoted column names in lower
    // case. The combo's texts go through AnsiUpperCase because titles hold accented letters.
    for (TField* fld : d.CdsTmp->Fields()) labels.push_back(UpperCase(fld->DisplayLabel()));
    for (int i = 0; i < d.CmbCampos->Items().Count(); ++i)
      combo.push_back(AnsiUpperCase(d.CmbCampos->Items()[i]));
    return mrCancel;
  });
  EXPECT_FALSE(AbrirCaptura(picker_, {{"E", 1}}));
  EXPECT_EQ(labels, (std::vector<std::string>{"COD_EMPL", "APE_EMPL", "NOM_EMPL"}));
  // The titles there are name their columns; the rest go by field name.
  EXPECT_EQ(combo, (std::vector<std::string>{"IDENTIFICACIÓN", "APELLIDOS", "NOM_EMPL"}));
  // Without this check an empty message list would pass, as the loop below would compare nothing.
  ASSERT_FALSE(ui_.MessageTexts().empty());
  for (const std::string& m : ui_.MessageTexts())
    EXPECT_EQ(m, "[Error en TITULOS][Falta definicion de titulos]");
}

TEST_P(CapturaTest, LookUpFieldGoesToTheLookupValueOrIsReported) {
  Fill(picker_.Variables, {"cod_empl"});
  Fill(picker_.Destino, {"cod_empl"});
  // The spaces around the name are ignored, and the column need not be among Variables: the
  // surname is delivered although only cod_empl is copied.
  picker_.LookUpField = " APE_EMPL ";
  picker_.LookUpValue = "viejo";
  ui_.AnswerModal("Captura", Elegir(1001));
  EXPECT_TRUE(AbrirCaptura(picker_, {{"EMPRESA", 1}}));
  EXPECT_EQ(picker_.LookUpValue, "Gómez Restrepo");

  picker_.LookUpField = "NO_HAY";
  ui_.AnswerModal("Captura", Elegir(1004));
  EXPECT_FALSE(AbrirCaptura(picker_, {{"EMPRESA", 1}}));  // a configuration error
  // Asserted before the first message is read by index; the accepted run above must have added
  // none.
  ASSERT_EQ(ui_.Messages().size(), 1u);
  EXPECT_EQ(ui_.Messages()[0].Text,
            " Error de parametrización de componente [ZPField1] campo LookUpField [NO_HAY] no "
            "encontrado en query de consulta ");
  EXPECT_EQ(ui_.Messages()[0].Kind, TMsgDlgType::mtError);
  EXPECT_EQ(dest_.FieldByName("cod_empl").AsInteger(), 1004);  // copied all the same

  // Without a look-up field the run leaves LookUpValue empty, so a caller does not read the value
  // of an earlier choice.
  picker_.LookUpField.clear();
  ui_.AnswerModal("Captura", Elegir(1002));
  EXPECT_TRUE(AbrirCaptura(picker_, {{"EMPRESA", 1}}));
  EXPECT_EQ(picker_.LookUpValue, "");
}

TEST_P(CapturaTest, ABrowsingDestinationOnlyFillsTheValues) {
  dest_.Cancel();
  dest_.AppendRecord({"C-9", 9, "X", "Y", "Z"});
  // AppendRecord posts the row, which puts the dataset in browse state, the precondition of this
  // test.
  ASSERT_EQ(dest_.State(), dsBrowse);
  ui_.AnswerModal("Captura", Elegir(1001));
  EXPECT_TRUE(AbrirCaptura(picker_, {{"EMPRESA", 1}}));
  EXPECT_EQ(Valores(picker_.Valores), "C-1001,1001,\"Gómez Restrepo\",\"Ana María\",E-1001");
  // The chosen row went to Valores alone; the posted record keeps its 9 and is not put into edit.
  EXPECT_EQ(dest_.FieldByName("cod_empl").AsInteger(), 9);
  EXPECT_EQ(dest_.FieldByName("nro_cont").AsString(), "C-9");
}

TEST_P(CapturaTest, ValuesOnlyRunnerUsesTheRecordsServerAndWritesNoField) {
  // The picker names no server: the query goes through the server of its dataset.
  SClientDataSet incap;
  incap.SetRemoteServer(&conn_);
  incap.SetProviderName("DtsPTemporal");
  incap.SetCommandText("SELECT COD_EMPL FROM BI_EMPLE WHERE COD_EMPL = 1001");
  incap.Open();
  // The record is put in edit so that a write would be possible: if the runner copied fields,
  // COD_EMPL would become 1003 instead of staying 1001.
  incap.Edit();
  picker_.Servidor = nullptr;
  picker_.DataSet = &incap;
  ui_.AnswerModal("Captura", Elegir(1003));
  EXPECT_TRUE(AbrirCapturaValores(picker_, {{"EMPRESA", 1}}));
  EXPECT_EQ(Valores(picker_.Valores), "C-1003,1003,\"O'Neil 100%_x\",\"Luisa Fernanda\",E-1003");
  EXPECT_EQ(incap.FieldByName("COD_EMPL").AsInteger(), 1001);
  incap.Cancel();
}

TEST_P(CapturaTest, BoundValuesStayForTheRunAndNeverCarryOver) {
  Fill(picker_.Variables, {"COD_EMPL"});
  Fill(picker_.Destino, {"cod_empl"});
  picker_.SetTag(1);
  dlg_->ZSDBQbe1->ElegirCondiciones = [](TZSDBQbe&, std::vector<TQbeCondicion>& c) {
    c = {{"COD_EMPL", TQbeOperador::Mayor, "1001", ""}};
    return true;
  };
  ui_.AnswerModal("Captura", [](TForm& f) {
    TCaptura& d = Dlg(f);
    // Employees of other companies stay out, so the bound company is still in force after the
    // filter reopened the query.
    EXPECT_EQ(Codigos(d), (std::vector<int>{1002, 1003, 1004, 1008, 1008}));
    return mrCancel;
  });
  EXPECT_FALSE(AbrirCaptura(picker_, {{"EMPRESA", 1}}));

  // The next run gives no company: its parameter is null and nothing is listed.
  picker_.SetTag(0);
  ui_.AnswerModal("Captura", [](TForm& f) {
    // In SQL a comparison with null is never true, so COD_EMPR = :EMPRESA selects nothing once the
    // parameter is null.
    EXPECT_EQ(Dlg(f).CdsTmp->RecordCount(), 0);
    return mrCancel;
  });
  EXPECT_FALSE(AbrirCaptura(picker_));

  // A name the statement does not use is a programming error.
  EXPECT_THROW(AbrirCaptura(picker_, {{"NO_EXISTE", 1}}), EDatabaseError);
  // No answer was queued for that call: the exception comes before the dialog is shown, and the
  // dataset must not stay open behind it.
  EXPECT_FALSE(dlg_->CdsTmp->Active());
}

TEST_P(CapturaTest, AQueryThatFailsReachesTheCallerWithTheDialogClosed) {
  Fill(picker_.SQL, {"SELECT COD_EMPL FROM NO_SUCH_TABLE"});
  EXPECT_THROW(AbrirCaptura(picker_), EDatabaseError);
  EXPECT_FALSE(dlg_->CdsTmp->Active());
  EXPECT_FALSE(dlg_->Visible());
  // The dialog was never shown, so the person does not meet an empty list when the query fails.
  EXPECT_TRUE(ui_.Modals().empty());
  EXPECT_EQ(gPickerActual, nullptr);

  // The fixture still owns the dialog through dlg_; clearing the global imitates a program that
  // has not created it, and the runner must raise instead of using a null pointer.
  Captura = nullptr;
  EXPECT_THROW(AbrirCaptura(picker_), Exception);
}

TEST_P(CapturaTest, ASecondRunWhileTheDialogIsOpenLeavesTheFirstAlone) {
  TZPField otro;
  otro.Servidor = &conn_;
  Fill(otro.SQL, {"SELECT COD_EMPL FROM BI_EMPLE"});
  ui_.AnswerModal("Captura", [&](TForm& f) {
    TCaptura& d = Dlg(f);
    // There is one shared dialog, so a nested run is refused before it touches the dialog's
    // dataset or lists. The five variables seen below are those of the first picker; the second
    // one has none.
    EXPECT_THROW(AbrirCapturaValores(otro), Exception);
    EXPECT_TRUE(d.CdsTmp->Active());
    EXPECT_EQ(d.FVariables->Count(), 5);
    return Elegir(1004)(f);
  });
  EXPECT_TRUE(AbrirCaptura(picker_, {{"EMPRESA", 1}}));
  EXPECT_EQ(dest_.FieldByName("cod_empl").AsInteger(), 1004);
  EXPECT_TRUE(otro.Valores.IsEmpty());
}

TEST_P(CapturaTest, AnEmptyShortDateFormatBecomesDayMonthYear) {
  // The format is a process-wide setting that the run may change, so it is put back at the end for
  // the tests that follow.
  const std::string saved = FormatSettings().ShortDateFormat;
  // A format of blanks counts as empty and is replaced, and the query by example receives the same
  // replacement. A format with content, as in the second half, is left as it is.
  FormatSettings().ShortDateFormat = "  ";
  ui_.AnswerModal("Captura", mrCancel);
  AbrirCaptura(picker_, {{"EMPRESA", 1}});
  EXPECT_EQ(FormatSettings().ShortDateFormat, "dd/MM/yyyy");
  EXPECT_EQ(dlg_->ZSDBQbe1->DateFormat, "dd/MM/yyyy");
  FormatSettings().ShortDateFormat = "yyyy-mm-dd";
  ui_.AnswerModal("Captura", mrCancel);
  AbrirCaptura(picker_, {{"EMPRESA", 1}});
  EXPECT_EQ(FormatSettings().ShortDateFormat, "yyyy-mm-dd");
  FormatSettings().ShortDateFormat = saved;
}

TEST_P(CapturaTest, AHiddenColumnStaysHiddenThroughTheRunOnly) {
  picker_.SetTag(1);
  dlg_->ZSDBQbe1->ElegirCondiciones = [](TZSDBQbe&, std::vector<TQbeCondicion>&) {
    return true;  // no condition: every row
  };
  // Called before the run: the request has to survive the opening of the query and any reopening
  // by the filter, both of which build the grid's columns again.
  dlg_->OcultarColumna(0);
  ui_.AnswerModal("Captura", [](TForm& f) {
    TCaptura& d = Dlg(f);
    EXPECT_FALSE(d.DBGrid1->Columns()[0]->Visible());
    d.ZSDBQbe1->Click();  // reopened: the columns are built again
    EXPECT_EQ(d.CdsTmp->RecordCount(), 6);
    EXPECT_FALSE(d.DBGrid1->Columns()[0]->Visible());
    EXPECT_TRUE(d.DBGrid1->Columns()[1]->Visible());
    return mrCancel;
  });
  EXPECT_FALSE(AbrirCaptura(picker_, {{"EMPRESA", 1}}));
  // The second run asks for no hidden column, so the first one is visible again: the request ended
  // with the run it was made for.
  ui_.AnswerModal("Captura", [](TForm& f) {
    EXPECT_TRUE(Dlg(f).DBGrid1->Columns()[0]->Visible());
    return mrCancel;
  });
  EXPECT_FALSE(AbrirCaptura(picker_, {{"EMPRESA", 1}}));
}

}  // namespace
}  // namespace zn

namespace zn {
namespace {
// Runs each test once per driver and uses the driver's name as the test's suffix. Db compares the
// value with "sqlite" and sends anything else to PostgreSQL, so a new driver here also needs its
// own branch there.
INSTANTIATE_TEST_SUITE_P(Drivers, CapturaTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });
}  // namespace
}  // namespace zn
