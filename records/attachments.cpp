// Attachments of an incapacity: numbering and audit of the GN_ARCHI rows, and the transfer of
// each file to the company's store (FTP server or shared folder, as GN_PAZOL says) when a row is
// posted, and its removal when the row is deleted.
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/data/client_dataset.h"
#include "platform/ftp/ftp_client.h"
#include "platform/host/encripta.h"
#include "platform/host/gn_archi.h"
#include "platform/host/session.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/std_controls.h"
#include "records/dtm_nm_incap.h"
#include "records/rule_support.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"

namespace zn {
namespace {

constexpr const char* kProgram = "ZNMINCAP";
constexpr const char* kSinEmpleado = "No Existe Registro de Empleado";
constexpr const char* kSinConexion = "No se ha podido conectar con el servidor ";
constexpr const char* kErrorCopia = "Problemas transfiriendo archivo..!!";

// The company's storage settings (GN_PAZOL).
struct TStore {
  bool Ftp = false;
  std::string Host;
  int Port = 0;
  std::string User;
  std::string StoredPassword;
  std::string Dir;     // FTP_RUTA
  std::string Folder;  // ARC_PHAT
};

// A stored file name must stay inside its store: one plain name, no directory parts.
bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') return false;
  return true;
}

std::string StoredName(TDataSet& archi) {
  return archi.FieldByName("NOM_ARCH").AsString() + archi.FieldByName("EXT_ARCH").AsString();
}

// The record-dependent control of the open attachment dialog, if any.
void EnableDialogControl(bool enabled) {
  if (FrmGnArchi && FrmGnArchi->BtnArchivo) FrmGnArchi->BtnArchivo->SetEnabled(enabled);
}

// Disconnects the FTP client on every exit path.
class TFtpSession {
 public:
  explicit TFtpSession(TZFtpClient& ftp) : ftp_(ftp) {}
  TFtpSession(const TFtpSession&) = delete;
  TFtpSession& operator=(const TFtpSession&) = delete;
  ~TFtpSession() { ftp_.Disconnect(); }

 private:
  TZFtpClient& ftp_;
};

}  // namespace

void TDtmNmIncap::BindAttachmentHandlers() {
  QryGnArchi->OnNewRecord = [this](TDataSet& d) { QryGnArchiNewRecord(d); };
  QryGnArchi->AfterEdit = [this](TDataSet& d) { QryGnArchiAfterEdit(d); };
  QryGnArchi->BeforePost = [this](TDataSet& d) { QryGnArchiBeforePost(d); };
  QryGnArchi->AfterPost = [this](TDataSet& d) { QryGnArchiAfterPost(d); };
  QryGnArchi->BeforeDelete = [this](TDataSet& d) { QryGnArchiBeforeDelete(d); };
  QryGnArchi->AfterDelete = [this](TDataSet& d) { QryGnArchiAfterDelete(d); };
  QryGnArchi->AfterApplyUpdates = [this](TClientDataSet& d) { QryGnArchiAfterApplyUpdates(d); };
}

// ---- Numbering and audit -----------------------------------------------------------------------

void TDtmNmIncap::QryGnArchiNewRecord(TDataSet& DataSet) {
  const TField& empl = IncapField("cod_empl");
  if (empl.IsNull()) throw Exception(kSinEmpleado);

  // The next number of the employee over all attachments of the program.
  SClientDataSet* tmp = HasMainForm() && MainForm().Form && MainForm().Form->CdsTemporal
                            ? MainForm().Form->CdsTemporal
                            : QryTemporal;
  tmp->Close();
  tmp->SQL().SetText(
      " SELECT MAX(RMT_ARCH) AS RMT_ARCH FROM GN_ARCHI  WHERE COD_EMPL = :pCodEmpl  AND COD_PROG "
      "= :pCodProg ");
  tmp->ParamByName("pCodEmpl").SetAsFloat(empl.AsFloat());
  tmp->ParamByName("pCodProg").SetAsString(kProgram);
  tmp->Open();
  const TField& max = tmp->FieldByName("RMT_ARCH");
  gInSecueP = !tmp->IsEmpty() && !max.IsNull() && max.AsInteger() > 0 ? max.AsInteger() + 1 : 1;
  tmp->Close();

  auto F = [&DataSet](const char* name) -> TField& { return DataSet.FieldByName(name); };
  F("COD_EMPR").SetAsInteger(rules::SessionCompany(*this));
  F("ACT_USUA").SetAsString(rules::UserCode(*this));
  F("ACT_HORA").SetAsDateTime(BuscarFechaServidor());
  F("ACT_ESTA").SetAsString("A");
  F("COD_EMPL").SetAsFloat(empl.AsFloat());
  F("RMT_REGI").SetAsInteger(IncapField("rmt_inca").AsInteger());
  F("COD_MODU").SetAsString("NM");
  F("COD_PROG").SetAsString(kProgram);
  F("RMT_ARCH").SetAsInteger(0);
  F("COD_ARCH").SetAsString(empl.AsString() + "_ZNMINCAP_" + std::to_string(gInSecueP));
  F("NUM_ARCH").Clear();
}

void TDtmNmIncap::QryGnArchiAfterEdit(TDataSet& DataSet) {
  DataSet.FieldByName("ACT_USUA").SetAsString(rules::UserCode(*this));
  DataSet.FieldByName("ACT_HORA").SetAsDateTime(BuscarFechaServidor());
  DataSet.FieldByName("ACT_ESTA").SetAsString("M");
}

// ---- Store -------------------------------------------------------------------------------------

namespace {

TStore ReadStore(TDtmNmIncap& dtm) {
  SClientDataSet& pazol = *dtm.QryGnPazol;
  const int16_t company = rules::SessionCompany(dtm);
  TParam& p = pazol.ParamByName("P_COD_EMPR");
  if (!pazol.Active() || p.IsNull() || p.AsInteger() != company) {
    pazol.Close();
    p.SetAsSmallInt(company);
    pazol.Open();
  }
  TStore s;
  if (pazol.IsEmpty()) return s;
  s.Ftp = pazol.FieldByName("USA_RFTP").AsString() == "S";
  s.Host = Trim(pazol.FieldByName("FTP_HOST").AsString());
  s.Port = pazol.FieldByName("FTP_PUER").AsInteger();
  s.User = pazol.FieldByName("FTP_USUA").AsString();
  s.StoredPassword = pazol.FieldByName("FTP_PASS").AsString();
  s.Dir = pazol.FieldByName("FTP_RUTA").AsString();
  s.Folder = pazol.FieldByName("ARC_PHAT").AsString();
  return s;
}

// The main form's FTP client with the store's settings, connected. The password is deciphered
// only here, right before it goes to the client.
TZFtpClient& ConnectFtp(TDtmNmIncap& dtm, const TStore& store) {
  TZFtpClient* ftp = dtm.HasMainForm() ? dynamic_cast<TZFtpClient*>(dtm.MainForm().FTP) : nullptr;
  if (!ftp) throw Exception(kSinConexion + store.Host);
  ftp->Host = store.Host;
  ftp->Port = store.Port;
  ftp->Username = store.User;
  ftp->Password = store.StoredPassword.empty() ? std::string() : desencripta(store.StoredPassword);
  try {
    ftp->Connect();
  } catch (const std::exception&) {
    ftp->Password.clear();
    throw Exception(kSinConexion + store.Host);
  }
  ftp->Password.clear();
  return *ftp;
}

}  // namespace

void TDtmNmIncap::QryGnArchiBeforePost(TDataSet& DataSet) {
  archivo_por_borrar_ = contar_adjuntos_ = false;
  TField& nomArch = DataSet.FieldByName("NOM_ARCH");
  if (Trim(gsArcAux) == Trim(nomArch.AsString()) && gSPhatMemorandos.empty()) return;

  const TStore store = ReadStore(*this);
  const std::string name = StoredName(DataSet);
  if (store.Ftp) {
    gSPhatArchivos = store.Dir;
    TZFtpClient& ftp = ConnectFtp(*this, store);
    TFtpSession session(ftp);
    if (!Trim(store.Dir).empty()) ftp.ChangeDir(Trim(store.Dir));
    ftp.Put(gsArcAux, name);  // refuses a name that is not plain; the post stops with it
    return;
  }

  gSPhatArchivos = store.Folder;
  std::error_code ec;
  namespace fs = std::filesystem;
  if (store.Folder.empty()) return;
  fs::create_directories(store.Folder, ec);
  if (ec || !fs::is_directory(store.Folder, ec)) return;
  if (nomArch.AsString().empty() || gSPhatMemorandos.empty()) return;
  // A name with directory parts would put the file outside the folder.
  if (!IsPlainFileName(name)) throw Exception("El nombre de archivo \"" + name + "\" no es válido");
  fs::copy_file(gsArcAux, fs::path(store.Folder) / name, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    MessageDlg(kErrorCopia, TMsgDlgType::mtError, {mbOK});
    Screen().SetCursor(crDefault);
    nomArch.SetAsString("");
    gSPhatMemorandos.clear();
  }
}

void TDtmNmIncap::QryGnArchiAfterPost(TDataSet& /*DataSet*/) {
  // The row reaches the server right after this handler; it is counted once it is there.
  if (QryGnArchi->ProviderName().empty() || !QryGnArchi->RemoteServer())
    CountAttachments();
  else
    contar_adjuntos_ = true;
}

void TDtmNmIncap::CountAttachments() {
  TClientDataSet& bk = *QryGnArchiBk;
  bk.Close();
  bk.ParamByName("cod_empr").SetAsSmallInt(rules::SessionCompany(*this));
  bk.ParamByName("cod_empl").SetAsFloat(IncapField("cod_empl").AsFloat());
  bk.ParamByName("rmt_regi").SetAsInteger(IncapField("rmt_inca").AsInteger());
  bk.ParamByName("cod_prog").SetAsString(kProgram);
  bk.Open();
  const bool any = !bk.IsEmpty();
  EnableDialogControl(any);
  if (!any)
    if (TControl* button = rules::FormControl(*this, "SpeedButtonDctos")) button->BringToFront();
}

void TDtmNmIncap::QryGnArchiBeforeDelete(TDataSet& DataSet) {
  archivo_por_borrar_ = contar_adjuntos_ = false;
  const TStore store = ReadStore(*this);
  const std::string name = StoredName(DataSet);
  if (store.Ftp)
    gStNomArcBor = name;
  else
    gStNomArcBor =
        name.empty() ? std::string() : (std::filesystem::path(store.Folder) / name).string();
  // A row stored without a file (or with a name that is not a plain one) has nothing to
  // remove: an empty name would otherwise point at the folder itself.
  if (!IsPlainFileName(name)) gStNomArcBor.clear();
}

void TDtmNmIncap::QryGnArchiAfterDelete(TDataSet& DataSet) {
  // The row goes to the server right after this handler; its file is removed once the server
  // has removed the row, so a refused deletion keeps both.
  if (!gStNomArcBor.empty()) {
    if (QryGnArchi->ProviderName().empty() || !QryGnArchi->RemoteServer())
      RemoveAttachmentFile();
    else
      archivo_por_borrar_ = true;
  }
  EnableDialogControl(!DataSet.IsEmpty());
}

void TDtmNmIncap::QryGnArchiAfterApplyUpdates(TClientDataSet& DataSet) {
  const bool count = contar_adjuntos_, remove = archivo_por_borrar_;
  contar_adjuntos_ = archivo_por_borrar_ = false;
  if (DataSet.ChangeCount() != 0) return;  // the server refused: nothing changed there
  if (remove) RemoveAttachmentFile();
  if (count) CountAttachments();
}

void TDtmNmIncap::RemoveAttachmentFile() {
  const TStore store = ReadStore(*this);
  if (store.Ftp) {
    TZFtpClient& ftp = ConnectFtp(*this, store);
    TFtpSession session(ftp);
    if (!Trim(store.Dir).empty()) ftp.ChangeDir(Trim(store.Dir));
    ftp.Delete(gStNomArcBor);
  } else {
    std::error_code ec;
    std::filesystem::remove(gStNomArcBor, ec);  // a missing file is no error
  }
}

void TDtmNmIncap::CopiarArchivoAdjunto(const std::string& destino) {
  const std::string name = StoredName(*QryGnArchi);
  if (!IsPlainFileName(name)) throw Exception("El registro no tiene archivo");
  const TStore store = ReadStore(*this);
  if (store.Ftp) {
    TZFtpClient& ftp = ConnectFtp(*this, store);
    TFtpSession session(ftp);
    if (!Trim(store.Dir).empty()) ftp.ChangeDir(Trim(store.Dir));
    ftp.Get(name, destino);
    return;
  }
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::copy_file(fs::path(store.Folder) / name, destino, fs::copy_options::overwrite_existing, ec);
  if (ec) throw Exception("No se encontró el archivo " + name + " en la carpeta de archivos");
}

}  // namespace zn
