// Attachments of an incapacity on the embedded server over the demo data, with the folder store
// in a scratch directory and the FTP store on a pyftpdlib server on loopback.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "appserver/embedded_server.h"
#include "platform/data/connection.h"
#include "platform/ftp/ftp_client.h"
#include "platform/host/encripta.h"
#include "platform/host/forma_maestro.h"
#include "platform/host/gn_archi.h"
#include "platform/host/session.h"
#include "platform/ui/application.h"
#include "platform/ui/scripted_ui_host.h"
#include "platform/ui/std_controls.h"
#include "records/dtm_nm_incap.h"
#include "rtl/date_time.h"
#include "rtl/sys_utils.h"
#include "tests/platform/ftp/ftp_test_server.h"
#include "tests/records/records_test_db.h"

namespace zn {
namespace {

namespace fs = std::filesystem;

using test::ReadTestFile;
using test::WriteTestFile;

// A fixed time for the server clock, so that the audit time of a new row can be compared exactly.
TDateTime ServerTime() {
  return EncodeDate(2031, 5, 6) + EncodeTime(7, 8, 9, 0);
}

// The main form as the data module sees it: the host's base form with its connection and
// ad-hoc dataset, the company and user texts and the FTP client.
class TTestMainForm : public IMainFormLink {
 public:
  // The link holds pointers to members of this same object, so a copied or moved instance would
  // point into the old one. The fixture keeps it behind a unique_ptr, where its address does not
  // change.
  explicit TTestMainForm(const TConnectionParams& params) {
    form.DCOMCnction->SetConnectionParams(params);
    ftp = NewComponent<TZFtpClient>(&form, "FTP");
    link.Form = &form;
    // The texts are shared by pointer, not copied: a test that assigns codUsua changes the user
    // the data module sees from then on.
    link.gStCodEmpr = &codEmpr;
    link.gStCodUsua = &codUsua;
    link.FTP = ftp;
  }
  TMainFormLinkView& Link() override { return link; }

  TfrmFormaMaestro form;
  TZFtpClient* ftp = nullptr;
  std::string codEmpr = "1";
  std::string codUsua = "ANALISTA";
  TMainFormLinkView link;
};

// Runs the data module against a real demo database, once per backend. A second, direct connection
// lets the tests change or count rows behind the module's back, so what it stored is not judged by
// its own datasets alone.
class AttachmentsTest : public ::testing::TestWithParam<const char*> {
 protected:
  // Builds in order of dependence: server and clock, database, scratch directory, main form, data
  // module, dialog. A skip or failed check returns early and leaves the later members empty, which
  // TearDown has to allow for.
  void SetUp() override {
    appserver::RegisterEmbeddedServers();
    appserver::SetServerClock([] { return ServerTime(); });
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Parameterised tests are named like "RefusedDeletionKeepsTheFile/1". The part from the slash
    // on is cut, as it does not belong in a database or directory name, and at most 36 characters
    // are kept. The process id keeps parallel runs apart.
    name_ = "zn_adj_" + LowerCase(test.substr(0, std::min<size_t>(test.find('/'), 36))) + "_" +
            std::to_string(::getpid());
    db_ = testing::DemoDb(GetParam(), name_);
    // An empty Protocol means that this backend is not available. Normally the test is skipped,
    // but ZN_REQUIRE_PG=1 turns that into a failure, so that a run meant to cover PostgreSQL
    // cannot pass without it.
    if (db_.Protocol.empty()) {
      const char* req = std::getenv("ZN_REQUIRE_PG");
      if (req && std::string(req) == "1") FAIL() << "ZN_PG_CONNINFO is required (ZN_REQUIRE_PG=1)";
      GTEST_SKIP() << "ZN_PG_CONNINFO is not set: PostgreSQL attachment tests skipped";
    }
    direct_ = db_.Open();
    const char* tmp = std::getenv("ZN_TEST_TMP");
    scratch_ = fs::path(tmp && *tmp ? tmp : fs::temp_directory_path().string()) / name_;
    // Clears leftovers of an earlier run with the same process id, which could make a file check
    // pass or fail wrongly.
    fs::remove_all(scratch_);
    fs::create_directories(scratch_);
    Application().SetTag(1);
    ::setenv("ZN_FILESERVER_KEY",
             "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff", 1);

    main_ = std::make_unique<TTestMainForm>(db_.Params());
    dtm_ = std::make_unique<TDtmNmIncap>();
    dtm_->BindMainForm(*main_);
    dialog_ = std::make_unique<TFrmGnArchi>();
    // The data module enables and disables the dialog's button through this global, so it has to
    // point to a live dialog while rows are posted or deleted.
    FrmGnArchi = dialog_.get();
    dtm_->QryNmIncap->Open();
    ASSERT_FALSE(dtm_->QryNmIncap->IsEmpty());
    // The first incapacity in the demo data supplies the employee and record that the attachments
    // hang on.
    empl_ = dtm_->IncapField("cod_empl").AsFloat();
    rmt_ = dtm_->IncapField("rmt_inca").AsInteger();
    // The folder store is the default; the FTP tests switch over later. The directory is not
    // created here, since making it is part of what a post does.
    SetFolderStore(scratch_ / "store" / "nm");
  }
  // Undoes SetUp from the top down. The global is cleared before its dialog goes, the module is
  // unbound while the main form still exists, and the connections are closed before the database
  // is dropped.
  void TearDown() override {
    FrmGnArchi = nullptr;
    if (dtm_) dtm_->UnbindMainForm(*main_);
    dtm_.reset();
    dialog_.reset();
    main_.reset();
    direct_.reset();
    // Skipped when no database was made, which is the case after a skipped test.
    if (!db_.Protocol.empty()) testing::DropDemoDb(db_, name_);
    fs::remove_all(scratch_);
    appserver::SetServerClock({});
    Application().SetTag(0);
    ::unsetenv("ZN_FILESERVER_KEY");
    // Checked at the very end, so that failures recorded by the host during the clean-up count
    // too.
    EXPECT_TRUE(ui_.Failures().empty()) << ::testing::PrintToString(ui_.Failures());
  }

  static TParamValue P(const char* name, Variant v) {
    return {name, TFieldType::ftUnknown, std::move(v)};
  }
  void Exec(const std::string& sql, std::vector<TParamValue> params = {}) {
    direct_->Execute(sql, params);
  }
  int64_t Count(const std::string& sql, std::vector<TParamValue> params = {}) {
    // Reads the first column of the first row, so it fits queries that return a single number;
    // at() throws if there is no row.
    return direct_->Query(sql, params).Rows.at(0).at(0).AsInteger();
  }
  void SetFolderStore(const fs::path& folder) {
    Exec("UPDATE GN_PAZOL SET USA_RFTP = 'N', ARC_PHAT = :F WHERE COD_EMPR = 1",
         {P("F", folder.string())});
    // Closed so that the next use reads the settings from the database again instead of the row
    // fetched earlier.
    dtm_->QryGnPazol->Close();
  }
  // The password goes into the table exactly as given. The caller decides whether it is
  // enciphered, which lets one test store a clear one.
  void SetFtpStore(int port, const std::string& storedPassword, const std::string& dir) {
    Exec(
        "UPDATE GN_PAZOL SET USA_RFTP = 'S', FTP_HOST = '127.0.0.1', FTP_PUER = :PORT, "
        "FTP_USUA = :U, FTP_PASS = :PW, FTP_RUTA = :D WHERE COD_EMPR = 1",
        {P("PORT", port), P("U", std::string(test::FtpTestServer::kUser)), P("PW", storedPassword),
         P("D", dir)});
    dtm_->QryGnPazol->Close();
  }
  // The attachment rows of the current incapacity, open.
  SClientDataSet& Archi() {
    // This is the module's own dataset, closed and fetched again for the current employee and
    // record. References from earlier calls name the same object, so they see the reopened rows
    // too.
    SClientDataSet& a = *dtm_->QryGnArchi;
    a.Close();
    a.ParamByName("cod_empr").SetAsInteger(1);
    a.ParamByName("cod_empl").SetAsFloat(empl_);
    a.ParamByName("rmt_regi").SetAsInteger(rmt_);
    a.ParamByName("cod_prog").SetAsString("ZNMINCAP");
    a.Open();
    return a;
  }
  // A new row for `local`, stored as `name` + `ext`, posted with the dialog's state.
  void AddAttachment(const fs::path& local, const std::string& name, const std::string& ext,
                     const std::string& memorandos = "memorandos") {
    SClientDataSet& a = Archi();
    a.Append();
    a.FieldByName("NOM_PRAR").SetAsString(local.filename().string());
    a.FieldByName("NOM_ARCH").SetAsString(name);
    a.FieldByName("EXT_ARCH").SetAsString(ext);
    // The local path and the second path travel beside the row, not in it. Both have to be set
    // before Post, because that is when the module copies or uploads the file.
    dtm_->gsArcAux = local.string();
    dtm_->gSPhatMemorandos = memorandos;
    a.Post();
  }
  // The code is held as a double, so it goes through an integer to give plain digits without a
  // decimal part.
  std::string Code() const { return std::to_string(int64_t(empl_)); }

  std::string name_;
  testing::TRecordsDb db_;
  std::unique_ptr<appserver::TDatabase> direct_;
  fs::path scratch_;
  TScriptedUiHost ui_;
  std::unique_ptr<TTestMainForm> main_;
  std::unique_ptr<TDtmNmIncap> dtm_;
  std::unique_ptr<TFrmGnArchi> dialog_;
  double empl_ = 0;
  int rmt_ = 0;
};

TEST_P(AttachmentsTest, NewRowsAreNumberedPerEmployeeOverAllIncapacitiesAndAudited) {
  SClientDataSet& a = Archi();
  a.Append();
  EXPECT_EQ(dtm_->gInSecueP, 1);  // the employee's first attachment
  EXPECT_EQ(a.FieldByName("COD_ARCH").AsString(), Code() + "_ZNMINCAP_1");
  EXPECT_EQ(a.FieldByName("COD_EMPR").AsInteger(), 1);
  EXPECT_EQ(a.FieldByName("COD_EMPL").AsFloat(), empl_);
  EXPECT_EQ(a.FieldByName("RMT_REGI").AsInteger(), rmt_);
  EXPECT_EQ(a.FieldByName("COD_MODU").AsString(), "NM");
  EXPECT_EQ(a.FieldByName("COD_PROG").AsString(), "ZNMINCAP");
  EXPECT_EQ(a.FieldByName("RMT_ARCH").AsInteger(), 0);
  EXPECT_TRUE(a.FieldByName("NUM_ARCH").IsNull());
  EXPECT_EQ(a.FieldByName("ACT_USUA").AsString(), "ANALISTA");
  EXPECT_EQ(a.FieldByName("ACT_HORA").AsDateTime(), ServerTime());
  EXPECT_EQ(a.FieldByName("ACT_ESTA").AsString(), "A");
  // Cancelling stores nothing, so the number 1 is not used up.
  a.Cancel();

  // Attachments of the same employee in another incapacity and company, and of another
  // employee and another program, which do not count.
  const char* insert =
      "INSERT INTO GN_ARCHI (COD_EMPR, COD_EMPL, RMT_REGI, COD_MODU, COD_PROG, RMT_ARCH, "
      "COD_ARCH) VALUES (:E, :EMPL, :R, 'NM', :PROG, :N, 'x')";
  // Another company and another record but the same employee and program, so its number 7 counts.
  Exec(insert, {P("E", 2), P("EMPL", empl_), P("R", rmt_ + 100), P("PROG", std::string("ZNMINCAP")),
                P("N", 7)});
  Exec(insert, {P("E", 1), P("EMPL", empl_ + 1), P("R", rmt_), P("PROG", std::string("ZNMINCAP")),
                P("N", 40)});
  Exec(insert,
       {P("E", 1), P("EMPL", empl_), P("R", rmt_), P("PROG", std::string("ZNMOTRO")), P("N", 50)});
  a.Append();
  // 7 is the highest number that counts, hence 8. The 40 of another employee and the 50 of another
  // program are left out; counting either would give 41 or 51.
  EXPECT_EQ(dtm_->gInSecueP, 8);
  EXPECT_EQ(a.FieldByName("COD_ARCH").AsString(), Code() + "_ZNMINCAP_8");
  a.Cancel();

  // An edit keeps the identity and marks the audit "M".
  const fs::path local = scratch_ / "informe.pdf";
  WriteTestFile(local, "pdf");
  AddAttachment(local, Code() + "_ZNMINCAP_8", ".pdf");
  SClientDataSet& b = Archi();
  ASSERT_EQ(b.RecordCount(), 1);
  // Changes the shared text after the row was created, to show that the edit takes the user of the
  // moment.
  main_->codUsua = "EDITOR";
  b.Edit();
  EXPECT_EQ(b.FieldByName("ACT_USUA").AsString(), "EDITOR");
  EXPECT_EQ(b.FieldByName("ACT_ESTA").AsString(), "M");
  EXPECT_EQ(b.FieldByName("COD_ARCH").AsString(), Code() + "_ZNMINCAP_8");
  b.Cancel();
}

TEST_P(AttachmentsTest, FolderStoreCopiesOnPostAndRemovesAfterTheServerDeletes) {
  const fs::path folder = scratch_ / "store" / "nm";
  const fs::path local = scratch_ / "incapacidad médica.pdf";
  WriteTestFile(local, "contenido");
  // Switched off first, so that finding it enabled later shows that the post did it.
  dialog_->BtnArchivo->SetEnabled(false);
  AddAttachment(local, Code() + "_ZNMINCAP_1", ".pdf");
  EXPECT_EQ(dtm_->gSPhatArchivos, folder.string());
  // The stored file is named after NOM_ARCH plus EXT_ARCH. The local name with its space and
  // accent is not used in the store.
  EXPECT_EQ(ReadTestFile(folder / (Code() + "_ZNMINCAP_1.pdf")), "contenido");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM GN_ARCHI WHERE COD_EMPL = :E AND NOM_ARCH = :N",
                  {P("E", empl_), P("N", Code() + "_ZNMINCAP_1")}),
            1);
  EXPECT_TRUE(dialog_->BtnArchivo->Enabled());

  // A second post of the same name replaces the file.
  WriteTestFile(local, "segunda");
  SClientDataSet& a = Archi();
  a.Edit();
  // The dialog's two values are given again for the second post, since a post without the second
  // path copies nothing.
  dtm_->gsArcAux = local.string();
  dtm_->gSPhatMemorandos = "memorandos";
  a.Post();
  EXPECT_EQ(ReadTestFile(folder / (Code() + "_ZNMINCAP_1.pdf")), "segunda");

  Archi().Delete();
  EXPECT_FALSE(fs::exists(folder / (Code() + "_ZNMINCAP_1.pdf")));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM GN_ARCHI WHERE COD_EMPL = :E", {P("E", empl_)}), 0);
  // That was the employee's only attachment, so the button goes off again.
  EXPECT_FALSE(dialog_->BtnArchivo->Enabled());
}

TEST_P(AttachmentsTest, FolderStoreCasesThatCopyNothing) {
  const fs::path local = scratch_ / "f.pdf";
  WriteTestFile(local, "x");
  // The first case differs from the others in that not even the folder is made. Its local path is
  // " same " and its stored name "same", so the surrounding spaces do not count in the comparison.
  struct Case {
    const char* what;
    std::string arcAux;  // the dialog's local path
    std::string nomArch;
    std::string memorandos;
    bool folderMade;
  } cases[] = {
      {"same name, no second path", " same ", "same", "", false},
      {"no second path", local.string(), "sin_memo", "", true},
      {"empty stored name", local.string(), "", "memorandos", true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A separate folder for the case, two levels deep, so that finding it shows that missing
    // parents are created as well.
    const fs::path folder = scratch_ / ("case" + std::to_string(++n)) / "sub";
    SetFolderStore(folder);
    SClientDataSet& a = Archi();
    a.Append();
    a.FieldByName("NOM_ARCH").SetAsString(c.nomArch);
    a.FieldByName("EXT_ARCH").SetAsString(".pdf");
    dtm_->gsArcAux = c.arcAux;
    dtm_->gSPhatMemorandos = c.memorandos;
    a.Post();
    EXPECT_EQ(fs::is_directory(folder), c.folderMade);
    if (c.folderMade) {
      EXPECT_TRUE(fs::is_empty(folder));
    }
  }
  // Copying nothing is not an error: all three rows were stored.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM GN_ARCHI WHERE COD_EMPL = :E", {P("E", empl_)}), 3);
}

TEST_P(AttachmentsTest, FailedFolderCopyShowsTheErrorAndStoresTheRowWithoutItsFile) {
  // Set to the hourglass beforehand, so that crDefault afterwards shows that the failed copy
  // resets the cursor.
  Screen().SetCursor(crHourGlass);
  // The source file does not exist, which makes the copy fail. The post itself goes through, with
  // a message shown and the stored name left empty.
  AddAttachment(scratch_ / "no-existe.pdf", Code() + "_ZNMINCAP_1", ".pdf");
  ASSERT_EQ(ui_.Messages().size(), 1u);
  EXPECT_EQ(ui_.Messages()[0].Text, "Problemas transfiriendo archivo..!!");
  EXPECT_EQ(ui_.Messages()[0].Kind, TMsgDlgType::mtError);
  EXPECT_EQ(Screen().Cursor(), crDefault);
  EXPECT_TRUE(dtm_->gSPhatMemorandos.empty());
  // COALESCE lets the count accept both null and empty text as a missing name.
  EXPECT_EQ(
      Count("SELECT COUNT(*) FROM GN_ARCHI WHERE COD_EMPL = :E AND COALESCE(NOM_ARCH, '') = ''",
            {P("E", empl_)}),
      1);
  // Deleting that row removes nothing: the folder itself stays.
  Archi().Delete();
  EXPECT_TRUE(fs::is_directory(scratch_ / "store" / "nm"));
}

TEST_P(AttachmentsTest, StoredNamesThatLeaveTheFolderAreRefused) {
  WriteTestFile(scratch_ / "outside.pdf", "keep");
  const fs::path local = scratch_ / "evil.pdf";
  WriteTestFile(local, "evil");
  // From store/nm the first name leads to outside.pdf in the scratch directory, the file written
  // above. The others show that a separator inside a name is refused, with a backslash treated
  // like a slash.
  for (const char* name : {"../../outside", "sub/x", "a\\..\\b"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(AddAttachment(local, name, ".pdf"), Exception);
    // The refused post leaves the new row pending, so it is dropped before the next name is tried.
    dtm_->QryGnArchi->Cancel();
  }
  EXPECT_EQ(ReadTestFile(scratch_ / "outside.pdf"), "keep");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM GN_ARCHI WHERE COD_EMPL = :E", {P("E", empl_)}), 0);
}

TEST_P(AttachmentsTest, RefusedDeletionKeepsTheFile) {
  const fs::path folder = scratch_ / "store" / "nm";
  const fs::path local = scratch_ / "f.pdf";
  WriteTestFile(local, "x");
  AddAttachment(local, Code() + "_ZNMINCAP_1", ".pdf");
  SClientDataSet& a = Archi();
  ASSERT_EQ(a.RecordCount(), 1);
  // Someone else renumbers the row meanwhile: the server refuses the deletion.
  Exec("UPDATE GN_ARCHI SET RMT_ARCH = RMT_ARCH + 100 WHERE COD_EMPL = :E", {P("E", empl_)});
  // The row was fetched with its old RMT_ARCH, so the server no longer finds it as it was. The
  // file is removed only after the server has deleted the row, which is why it is still there.
  EXPECT_THROW(a.Delete(), Exception);
  EXPECT_TRUE(fs::exists(folder / (Code() + "_ZNMINCAP_1.pdf")));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM GN_ARCHI WHERE COD_EMPL = :E", {P("E", empl_)}), 1);
}

TEST_P(AttachmentsTest, FtpStoreUploadsWithTheDecipheredPasswordAndDeletes) {
  test::FtpTestServer server;
  // The directory is made on the server beforehand; for FTP a missing one is an error, as the
  // failure test shows.
  fs::create_directories(server.Root() / "adjuntos" / "nm");
  // Stored enciphered, as the module expects. That the upload succeeds shows that it deciphered
  // the password for the login.
  SetFtpStore(server.Port(), encripta(test::FtpTestServer::kPassword), "/adjuntos/nm");
  const fs::path local = scratch_ / "informe médico.pdf";
  WriteTestFile(local, "por ftp");
  const std::string stored = Code() + "_ZNMINCAP_1";
  AddAttachment(local, stored, ".pdf");
  EXPECT_EQ(dtm_->gSPhatArchivos, "/adjuntos/nm");
  EXPECT_EQ(ReadTestFile(server.Root() / "adjuntos/nm" / (stored + ".pdf")), "por ftp");
  // Post and deletion each open their own connection and close it again when done.
  EXPECT_FALSE(main_->ftp->Connected());
  EXPECT_TRUE(main_->ftp->Password.empty());  // the clear password does not stay behind
  EXPECT_TRUE(dialog_->BtnArchivo->Enabled());

  Archi().Delete();
  EXPECT_FALSE(fs::exists(server.Root() / "adjuntos/nm" / (stored + ".pdf")));
  EXPECT_FALSE(main_->ftp->Connected());
  EXPECT_FALSE(dialog_->BtnArchivo->Enabled());
}

// Unlike a failed folder copy, a failed upload throws out of Post and no row is stored. The cases
// fail at different stages: at the login, at reading the stored password, and at the directory
// after a good login.
TEST_P(AttachmentsTest, FtpFailuresRefuseThePost) {
  test::FtpTestServer server;
  fs::create_directories(server.Root() / "adjuntos");
  const fs::path local = scratch_ / "f.pdf";
  WriteTestFile(local, "x");
  struct Case {
    const char* what;
    std::string storedPassword;
    std::string dir;
    const char* message;
  } cases[] = {
      {"wrong password", encripta("otra-clave"), "/adjuntos",
       "No se ha podido conectar con el servidor 127.0.0.1"},
      // The password as typed, never enciphered: it is not sent as it stands.
      {"password stored in clear", test::FtpTestServer::kPassword, "/adjuntos",
       "La contraseña almacenada no tiene un formato válido"},
      {"missing directory", encripta(test::FtpTestServer::kPassword), "/no-existe", "no-existe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetFtpStore(server.Port(), c.storedPassword, c.dir);
    try {
      AddAttachment(local, Code() + "_ZNMINCAP_1", ".pdf");
      ADD_FAILURE() << "posted";
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
      // The server's password must not show up in the text given to the user, whichever stage
      // failed.
      EXPECT_EQ(e.Message().find(test::FtpTestServer::kPassword), std::string::npos);
    }
    // Drops the row that the refused post left pending, so that the next case begins with a new
    // one.
    dtm_->QryGnArchi->Cancel();
    EXPECT_FALSE(main_->ftp->Connected());
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM GN_ARCHI WHERE COD_EMPL = :E", {P("E", empl_)}), 0);
  // Neither a row nor a partial file remains after the three failures.
  EXPECT_TRUE(fs::is_empty(server.Root() / "adjuntos"));
}

// The values reach DemoDb through GetParam and choose the backend, so a new backend needs support
// there as well as a name here.
INSTANTIATE_TEST_SUITE_P(Db, AttachmentsTest, ::testing::Values("sqlite", "postgres"));

}  // namespace
}  // namespace zn
