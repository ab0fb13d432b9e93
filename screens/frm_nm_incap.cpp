#include "screens/frm_nm_incap.h"

#include <algorithm>

#include "platform/data/client_dataset.h"
#include "platform/data/data_source.h"
#include "platform/ftp/ftp_client.h"
#include "platform/host/gn_libre.h"
#include "platform/host/session.h"
#include "platform/host/zs_db_qbe.h"
#include "platform/ui/application.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/page_control.h"
#include "platform/ui/std_controls.h"
#include "records/dtm_nm_incap.h"
#include "rtl/sys_utils.h"
#include "screens/dtm_reporte.h"
#include "screens/frm_nm_incap_widgets.h"
#include "screens/list_query.h"
#include "screens/val_usuario.h"

namespace zn {

TfrmNmIncap* frmNmIncap = nullptr;
bool AuEps180Autorizado = false;

TfrmNmIncap::TfrmNmIncap() {
  SetCaption(" GESTION ADMON.  DE REC. HUMANOS - Nómina - Incapacidades");
  SetHelpContext(5602018);
  SetBounds(Left(), Top(), 1378, 678);
  CreateControls();
  CreateColumns();
  FTP = NewComponent<TZFtpClient>(this, "FTP");
  NotasZolvex->TituloForma = "Incapacidades";
  FillLink();
  dtsFrm->OnStateChange = [this](TDataSource& sender) { dtsFrmStateChange(sender); };
  BindCalculationHandlers();
  BindFieldRules();
  BindPickers();
  // The data module's datasets take this form's connection as their remote server.
  if (DtmNmIncap) DtmNmIncap->BindMainForm(*this);
  BindCommands();
}

TfrmNmIncap::~TfrmNmIncap() {
  // The base form lets its data source go after this part of the form is gone.
  dtsFrm->OnStateChange = nullptr;
  if (DtmNmIncap) DtmNmIncap->UnbindMainForm(*this);
}

void TfrmNmIncap::FillLink() {
  link_.Form = this;
  link_.gStCodEmpr = &gStCodEmpr;
  link_.gStCodUsua = &gStCodUsua;
  link_.gStTipNomi = &gStTipNomi;
  link_.AuEps180Autorizado = &AuEps180Autorizado;
  link_.FTP = FTP;
  link_.ReadPerMod = [this] { return SetPerMod(); };
  link_.WritePerMod = [this](const std::string& value) { GetPerMod(value); };
  link_.ValidacionesPantalla = [this] { ValidacionesPantalla(); };
  // Refuses every movement until the first company change has built the checker.
  link_.ValidarPermisoMovi = [this](TDataSet& dataSet, const std::string& fieldName,
                                    bool allRows) {
    ValidarPermisoMovi(gUValUsuario, dataSet, fieldName, allRows);
  };
}

TDtmNmIncap& TfrmNmIncap::Dtm() const {
  if (!DtmNmIncap) throw Exception("El módulo de datos de incapacidades no existe");
  return *DtmNmIncap;
}

TDtmGnLibre& TfrmNmIncap::Libre() const {
  if (!DtmGnLibre) throw Exception("El módulo de funciones de fecha no existe");
  return *DtmGnLibre;
}

std::string TfrmNmIncap::SetPerMod() const {
  return gpStPerMod;
}

void TfrmNmIncap::GetPerMod(const std::string& pStValor) {
  gpStPerMod = pStValor;
}

std::string TfrmNmIncap::ArmarSqlIncapacidades() const {
  return ::zn::ArmarSqlIncapacidades();
}

void TfrmNmIncap::FormCreate(TComponent* Sender) {
  TDtmNmIncap& dtm = Dtm();
  // 1. The form's data source and query by example work on the incapacity dataset.
  dtsFrm->SetDataSet(dtm.QryNmIncap);
  DBQbe1->SetDataset(dtm.QryNmIncap);
  // 2. Program values the base form reads during its set-up.
  gStNombProg = "ZNmIncap";
  pStNomPrograma = gStNombProg;
  gByParametro = 3;
  gStCampoLlave = "cod_empl";
  // 3.
  TfrmFormaMaestro::FormCreate(Sender);
  TakeSessionCompany();
  // 4.
  ZPFNmRecin->SetWidth(163);
  // 5. The session user's row and the company's row.
  Libre().ReConsultar(*dtm.QryGnUsuar, {Variant(gStCodiUsua)});
  Libre().ReConsultar(*dtm.Qry_GnEmpre, {Variant(Application().Tag())});
  // 6. Country 2 keeps the entities in the observations.
  const char* obs = dtm.Qry_GnEmpre->FieldByName("pai_empr").AsInteger() == 2
                        ? "Observaciones/Entidades"
                        : "Observaciones";
  TsObsErva->SetCaption(obs);
  dtm.QryNmIncap->FieldByName("obs_erva").SetDisplayLabel(obs);
  // 7.
  ZNotas1->Usuario = gStCodiUsua;
  ZNotas2->Usuario = gStCodiUsua;
  // 8.
  DBEdtNroCont->SetEnabled(false);
  // 9. The company's tax number; the screen works without it, so a failure only leaves the
  // previous one.
  try {
    SClientDataSet& tmp = *dtm.QryTemporal;
    tmp.Close();
    tmp.SetCommandText("SELECT NIT_EMPR FROM GN_EMPRE WHERE COD_EMPR = :PCOD_EMPR");
    tmp.ParamByName("PCOD_EMPR").SetAsInteger(StrToInt(gStCodiEmpr));
    tmp.Open();
    if (!tmp.IsEmpty()) dtm.gStNIT = tmp.FieldByName("nit_empr").AsString();
  } catch (const Exception&) {
  }
  // 10, 11.
  dtm.gActVacadia = false;
  gStCodUsua = gStCodiUsua;
  // 12.
  if (DtmReporte) HvAsignarRptPreview({DtmReporte});
  // 13. The test controls stay hidden.
  grpFunciones->SetVisible(false);
  BitBtn3->SetVisible(false);
  BitBtn4->SetVisible(false);
  // 14.
  gStSqlForma = ArmarSqlIncapacidades();
}

void TfrmNmIncap::TakeSessionCompany() {
  // The base form chooses the session company (gStParEmp, else the first one) in its combo once
  // the whole set-up has run, and only then writes the application object's Tag and
  // gStCodiEmpr. The set-up reads both already (the company row, the tax number), so they take
  // the company the base form is about to choose.
  const TStringList& codes = cmbEmpresa->Codigos;
  if (codes.IsEmpty()) return;
  int index = codes.IndexOf(Trim(gStParEmp));
  if (index < 0) index = 0;
  gStCodiEmpr = codes[index];
  Application().SetTag(StrToInt(gStCodiEmpr));
}

void TfrmNmIncap::FormDestroy(TComponent* Sender) {
  TfrmFormaMaestro::FormDestroy(Sender);
  gUValUsuario.reset();
}

void TfrmNmIncap::FormShow(TComponent* /*Sender*/) {}

TColumn& TfrmNmIncap::Col(const std::string& NomField) {
  return *DBGFrm->Columns().Items(NumCol(NomField));
}

int TfrmNmIncap::NumCol(const std::string& NomField) {
  // No upper bound of its own: past the last column the column list raises its index error.
  for (int i = 0;; ++i) {
    if (DBGFrm->Columns().Items(i)->FieldName() == NomField) {
      posi = int16_t(i);
      return i;
    }
  }
}

namespace {

// The employee identity: its grid columns and the edits of the code, the names and the internal
// code (the contract edit stays disabled; the grid column carries the contract).
const char* const kIdentityColumns[] = {"DtfApeEmpl", "DtfNomEmpl", "DtfCodInte", "cod_empl",
                                        "nro_cont"};

}  // namespace

void TfrmNmIncap::SetIdentityEditable(bool editable) {
  for (TDBEdit* edit : {DBEdit14, DBEdit16, DBEdit15, DBECodEmpl}) edit->SetEnabled(editable);
  for (const char* f : kIdentityColumns) Col(f).SetReadOnly(!editable);
}

void TfrmNmIncap::SetIdentityColors(TColor columns, TColor codEmpl) {
  for (const char* f : kIdentityColumns) Col(f).SetColor(columns);
  DBECodEmpl->SetColor(codEmpl);
  for (TDBEdit* edit : {DBEdit14, DBEdit16, DBEdit15, DBEdtNroCont}) edit->SetColor(clInfoBk);
}

void TfrmNmIncap::Habilitar() {
  SetIdentityEditable(true);
}

void TfrmNmIncap::Deshabilitar() {
  SetIdentityEditable(false);
}

void TfrmNmIncap::DBGfrmColumnsHab() {
  SetIdentityColors(clInfoBk, clWindow);
}

void TfrmNmIncap::DBGfrmColumnsDes() {
  SetIdentityColors(clSilver, clSilver);
}

void TfrmNmIncap::ExtMes(TDateTime Fecha, int NumMes, TDateTime& FecIni, TDateTime& fecFin) const {
  int year = 0, month = 0, day = 0;
  DecodeDate(Fecha, year, month, day);
  if (Dtm().gSmPaiEmpr != 6) {
    if (--month == 0) {
      month = 12;
      --year;
    }
  }
  // Only the month matters from here on; a day the target month lacks (31 April, 30 February)
  // becomes its last day so the date exists.
  day = std::min(day, DaysInMonth(year, month));
  fecFin = Libre().UltimoDiaDelMes(EncodeDate(year, month, day));
  FecIni = Libre().SumaAFecha(-NumMes, "M", fecFin, true);
}

void TfrmNmIncap::VerOrd(SClientDataSet& qry) {
  qry.SetIndexFieldNames("cod_empl");
}

void TfrmNmIncap::Manrepo(TComponent* /*Sender*/) {}

}  // namespace zn
