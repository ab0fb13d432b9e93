// The main form's attachment command and log items on the demo database: the errors that keep
// the dialog from showing, the dialog's work over a folder store (add, refuse a bad name, take
// a copy, delete), and the movement-permission check of the log items.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "platform/host/gn_archi.h"
#include "platform/host/host_controls.h"
#include "platform/host/session.h"
#include "screens/frm_nm_incap_widgets.h"
#include "platform/ui/menus.h"
#include "platform/ui/std_controls.h"
#include "tests/screens/incap_form_fixture.h"

namespace zn {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class ComandosTest : public testing::IncapFormTest {
 protected:
  void SetUp() override {
    IncapFormTest::SetUp();
    dir_ = fs::temp_directory_path() / ("zn-comandos-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "local");
    Exec("UPDATE GN_PAZOL SET USA_RFTP = 'N', ARC_PHAT = :F WHERE COD_EMPR = 1",
         {P("F", (dir_ / "store").string())});
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
    IncapFormTest::TearDown();
  }
  // Dialogs of the form left behind.
  int Dialogs() const {
    int n = 0;
    for (int i = 0; i < form_->ComponentCount(); ++i)
      n += dynamic_cast<TFrmGnArchi*>(form_->Components(i)) != nullptr;
    return n;
  }
  std::string ErrorOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const Exception& e) {
      return e.Message();
    }
    return "";
  }
  fs::path dir_;
};

TEST_P(ComandosTest, AttachmentCommandRefusesWithoutAStoredRecordOrAStore) {
  auto click = [this] { form_->SpeedButtonDctosClick(form_->SpeedButtonDctos); };
  // An empty list.
  Q().SetFilter("cod_empl = -1");
  Q().SetFiltered(true);
  EXPECT_EQ(ErrorOf(click), "Seleccione un Registro para poder realizar Cargue de Archivos");
  Q().SetFiltered(false);
  // A record being inserted is not stored yet: its documents would belong to no incapacity.
  GoTo(1);
  Q().Insert();
  Field("cod_empl").SetAsFloat(1001);
  EXPECT_EQ(ErrorOf(click), "Guarde la incapacidad antes de cargarle archivos");
  Q().Cancel();
  // No folder and no FTP directory.
  Exec("UPDATE GN_PAZOL SET ARC_PHAT = NULL, FTP_RUTA = NULL WHERE COD_EMPR = 1");
  EXPECT_EQ(ErrorOf(click), "Servidor de Archivos NO especificado(Párametros Generales)..!");
  EXPECT_EQ(Dialogs(), 0);
  EXPECT_TRUE(ui_.Modals().empty());
  EXPECT_EQ(FrmGnArchi, nullptr);
}

TEST_P(ComandosTest, AttachmentDialogAddsRefusesCopiesAndDeletes) {
  GoTo(1);  // employee 1001
  const fs::path local = dir_ / "local" / "certificado.pdf";
  std::ofstream(local) << "certificado de incapacidad";
  const fs::path stored = dir_ / "store" / "1001_ZNMINCAP_1.pdf";
  const fs::path copy = dir_ / "local" / "copia.pdf";
  std::vector<std::string> refusals;
  ui_.AnswerModal("", [&](TForm& f) {
    auto& dlg = dynamic_cast<TFrmGnArchi&>(f);
    EXPECT_EQ(FrmGnArchi, &dlg);  // the data module's handlers reach it
    EXPECT_FALSE(dlg.BtnArchivo->Enabled());
    // Names that would leave the store or hide characters are refused before anything is added.
    for (const char* bad : {"..", "a..b.pdf", "con\x01trol.pdf", "barra\\invertida.pdf",
                            "extension.demasiadolarga"}) {
      ui_.AnswerFile((dir_ / "local" / bad).string());
      refusals.push_back(ErrorOf([&] { dlg.Agregar(); }));
    }
    EXPECT_TRUE(dtm_->QryGnArchi->IsEmpty());
    ui_.AnswerFile(local.string());
    dlg.Agregar();
    EXPECT_EQ(dtm_->QryGnArchi->RecordCount(), 1);
    EXPECT_EQ(dtm_->QryGnArchi->FieldByName("NOM_PRAR").AsString(), "certificado.pdf");
    EXPECT_EQ(ReadFile(stored), "certificado de incapacidad");
    EXPECT_TRUE(dlg.BtnArchivo->Enabled());
    ui_.AnswerFile(copy.string());
    dlg.VerArchivo();
    ui_.AnswerQuestion(mrYes, "¿Desea eliminar el archivo certificado.pdf?");
    dlg.Eliminar();
    EXPECT_TRUE(dtm_->QryGnArchi->IsEmpty());
    EXPECT_FALSE(dlg.BtnArchivo->Enabled());
    return mrClose;
  });
  form_->AdjButton1->Click();
  ASSERT_EQ(refusals.size(), 5u);
  for (const std::string& r : refusals)
    EXPECT_EQ(r.rfind("El nombre del archivo \"", 0), 0u) << r;
  EXPECT_EQ(ReadFile(copy), "certificado de incapacidad");
  EXPECT_FALSE(fs::exists(stored));  // deleted with its row
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM GN_ARCHI").AsInteger(), 0);
  EXPECT_EQ(Dialogs(), 0);
  EXPECT_EQ(FrmGnArchi, nullptr);
  EXPECT_TRUE(dtm_->gsArcAux.empty());
  EXPECT_TRUE(ui_.Failures().empty());
}

TEST_P(ComandosTest, LogItemsCheckTheMovementPermissionFirst) {
  // The user is employee 1004, whose own records the check refuses.
  Exec("UPDATE GN_USUAR SET COD_EMPL = 1004 WHERE COD_USUA = :U", {P("U", testing::kTestUser)});
  Exec("UPDATE GN_PSEGU SET PER_MOUS = 'S'");
  Exec(
      "INSERT INTO GN_DIGIF (COD_VARI, PAI_VARI, EMP_VARI, VAL_VARI, TIP_DATO) "
      "VALUES ('Z0000224', 0, 1, 'N', 'C')");
  Load("1");
  int shown = 0;
  form_->ZDtstLgFrm->OnMostrar = [&](TZDatasetLog&, TDataSet*, bool) { ++shown; };
  const char* kRefused = "Usuario no tiene permiso para realizar este movimiento.";
  GoTo(1);  // another employee's record
  form_->LogRegistro1->Click();
  form_->LogRegistro2->Click();
  EXPECT_EQ(shown, 2);
  // The general items look at every row of the list, and the list holds the user's own.
  EXPECT_EQ(ErrorOf([&] { form_->LogGeneral1->Click(); }), kRefused);
  EXPECT_EQ(ErrorOf([&] { form_->LogGeneral2->Click(); }), kRefused);
  GoTo(7);  // the user's own record
  EXPECT_EQ(ErrorOf([&] { form_->LogRegistro1->Click(); }), kRefused);
  EXPECT_EQ(shown, 2);

  // Without a viewer of the host's, the audit columns are shown.
  form_->ZDtstLgFrm->OnMostrar = nullptr;
  GoTo(1);
  form_->LogRegistro1->Click();
  ASSERT_FALSE(ui_.MessageTexts().empty());
  EXPECT_EQ(ui_.MessageTexts().back().rfind("Usuario: ", 0), 0u) << ui_.MessageTexts().back();
  EXPECT_NE(ui_.MessageTexts().back().find("\nOperación: "), std::string::npos);
  Q().SetFilter("cod_empl <> 1004");
  Q().SetFiltered(true);
  const int rows = Q().RecordCount();
  form_->LogGeneral1->Click();
  EXPECT_EQ(ui_.MessageTexts().back().rfind("Registros: " + std::to_string(rows) + "\n", 0), 0u)
      << ui_.MessageTexts().back();
  EXPECT_EQ(Field("rmt_inca").AsInteger(), 1);  // the list did not move
  Q().SetFiltered(false);
}

INSTANTIATE_TEST_SUITE_P(Drivers, ComandosTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace zn
