// The main form's commands: the reports, the attachment dialog and the log items.
#include "platform/data/client_dataset.h"
#include "platform/data/data_source.h"
#include "platform/host/gn_archi.h"
#include "platform/host/session.h"
#include "platform/ui/application.h"
#include "platform/ui/menus.h"
#include "platform/ui/std_controls.h"
#include "records/dtm_nm_incap.h"
#include "rtl/sys_utils.h"
#include "screens/dtm_reporte.h"
#include "screens/frm_nm_incap.h"
#include "screens/frm_nm_incap_widgets.h"
#include "screens/frm_tipo_reporte.h"
#include "screens/val_usuario.h"

namespace zn {

namespace {

constexpr const char* kSinRegistro = "Seleccione un Registro para poder realizar Cargue de Archivos";
constexpr const char* kSinGuardar = "Guarde la incapacidad antes de cargarle archivos";
constexpr const char* kSinServidor =
    "Servidor de Archivos NO especificado(Párametros Generales)..!";

}  // namespace

void TfrmNmIncap::BindCommands() {
  auto report = [this](TComponent* sender) { spbPreviewClick(sender); };
  spbPreview->OnClick = report;
  Imprimir3->OnClick = report;
  PrepararPgina1->OnClick = report;
  Imprimir1->OnClick = report;
  spbReporte->OnClick = [this](TComponent* sender) { spbReporteClick(sender); };
  auto attachments = [this](TComponent* sender) { SpeedButtonDctosClick(sender); };
  SpeedButtonDctos->OnClick = attachments;
  // The host's attachment button beside the record shows the same dialog.
  AdjButton1->OnClick = attachments;
  if (AdjButton1->Caption().empty()) AdjButton1->SetCaption("Archivos");
}

void TfrmNmIncap::spbPreviewClick(TComponent* Sender) {
  TDtmNmIncap& dtm = Dtm();
  // The preview button and the page set-up item preview; the print items print.
  const std::string accion =
      Sender == spbPreview || Sender == static_cast<TComponent*>(PrepararPgina1) ? "P" : "R";
  if (!FrmTipoReporte) throw Exception("El diálogo de opciones del reporte no existe");
  if (FrmTipoReporte->ShowModal() != mrOk) return;
  const int tipo = FrmTipoReporte->RgpTipoReporte->ItemIndex();
  if (tipo == 0 && !dtm.QryGnPronc->Active()) {
    SClientDataSet& pronc = *dtm.QryGnPronc;
    pronc.ParamByName("PCOD_EMPR").SetAsInteger(Application().Tag());
    pronc.ParamByName("PCOD_USUA").SetAsString(gStCodiUsua);
    pronc.ParamByName("PCOD_PROG").SetAsString("ZNMINCAP");
    pronc.Open();
  }
  if (!DtmReporte) throw Exception("El módulo de reportes no existe");
  DtmReporte->GenerarReporte(accion, tipo);
}

void TfrmNmIncap::SpeedButtonDctosClick(TComponent* /*Sender*/) {
  TDtmNmIncap& dtm = Dtm();
  auto* dlg = NewComponent<TFrmGnArchi>(this, "");
  // The dialog goes, and the data module forgets the file it was handed, on every path.
  struct TLiberar {
    TFrmGnArchi* dlg;
    TDtmNmIncap& dtm;
    ~TLiberar() {
      if (FrmGnArchi == dlg) FrmGnArchi = nullptr;
      dtm.gsArcAux.clear();
      dtm.gSPhatMemorandos.clear();
      dlg->Free();
    }
  } liberar{dlg, dtm};
  dlg->Servidor = DCOMCnction;

  SClientDataSet& incap = *dtm.QryNmIncap;
  const TField& empl = incap.FieldByName("cod_empl");
  const TField& rmt = incap.FieldByName("rmt_inca");
  dlg->CodUsua = gStCodUsua;
  dlg->CodModu = "NM";
  dlg->NomProg = gStNombProg;
  dlg->CodEmpl = empl.AsFloat();
  dlg->RmtRegi = rmt.AsInteger();
  if (!incap.Active() || empl.IsNull()) throw Exception(kSinRegistro);
  // A record the server has not stored yet has no number its documents could point at.
  if (incap.State() == dsInsert || rmt.IsNull() || rmt.AsInteger() <= 0)
    throw Exception(kSinGuardar);

  SClientDataSet& pazol = *dtm.QryGnPazol;
  pazol.Close();
  pazol.ParamByName("P_COD_EMPR").SetAsSmallInt(int16_t(StrToInt(Trim(gStCodiEmpr))));
  pazol.Open();
  if (pazol.IsEmpty() ||
      (pazol.FieldByName("ARC_PHAT").IsNull() && pazol.FieldByName("FTP_RUTA").IsNull()))
    throw Exception(kSinServidor);

  dlg->DataSource = dtm.DtsGnArchi;
  dlg->OnArchivoElegido = [&dtm](const std::string& path) {
    dtm.gsArcAux = path;
    dtm.gSPhatMemorandos = path;
  };
  dlg->OnTraerArchivo = [&dtm](const std::string& destino) { dtm.CopiarArchivoAdjunto(destino); };
  FrmGnArchi = dlg;
  dlg->ShowModal();
}

void TfrmNmIncap::LogGeneral1Click(TComponent* Sender) {
  ValidarPermisoMovi(gUValUsuario, *Dtm().QryNmIncap, "COD_EMPL", true);
  TfrmFormaMaestro::LogGeneral1Click(Sender);
}

void TfrmNmIncap::LogGeneral2Click(TComponent* Sender) {
  ValidarPermisoMovi(gUValUsuario, *Dtm().QryNmIncap, "COD_EMPL", true);
  // The base item shows the same viewer as the first one (without checking twice).
  TfrmFormaMaestro::LogGeneral1Click(Sender);
}

void TfrmNmIncap::LogRegistro1Click(TComponent* Sender) {
  ValidarPermisoMovi(gUValUsuario, *Dtm().QryNmIncap, "COD_EMPL", false);
  TfrmFormaMaestro::LogRegistro1Click(Sender);
}

void TfrmNmIncap::LogRegistro2Click(TComponent* Sender) {
  ValidarPermisoMovi(gUValUsuario, *Dtm().QryNmIncap, "COD_EMPL", false);
  TfrmFormaMaestro::LogRegistro1Click(Sender);
}

void TfrmNmIncap::spbReporteClick(TComponent* Sender) {
  Manrepo(Sender);
}

void TfrmNmIncap::Imprimir3Click(TComponent* Sender) {
  Manrepo(Sender);
}

void TfrmNmIncap::Imprimir1Click(TComponent* Sender) {
  Manrepo(Sender);
}

void TfrmNmIncap::PrepararPgina1Click(TComponent* /*Sender*/) {}

}  // namespace zn
