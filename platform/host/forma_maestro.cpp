/*
 * Builds the base form shared by master windows: its connection and datasets, toolbar, list grid,
 * record area and menus, and the handling of a company change. Construction only creates and wires
 * objects; the connection opens in FormCreate, run by the OnCreate hook, which then selects the
 * session's company. Picking a company, by hand or from the session, goes through CompanyChosen,
 * which publishes the code in the application tag and gStCodiEmpr, lets cmbEmpresaChange rebuild
 * the list's statement, and opens the list last. The session's gSt... globals supply the login,
 * the starting company and the list's SQL.
 */
#include "platform/host/forma_maestro.h"

#include <cctype>

#include "platform/data/client_dataset.h"
#include "platform/data/connection.h"
#include "platform/data/data_source.h"
#include "platform/host/code_combos.h"
#include "platform/host/form_handle.h"
#include "platform/host/host_controls.h"
#include "platform/host/session.h"
#include "platform/host/zs_db_qbe.h"
#include "platform/ui/application.h"
#include "platform/ui/menus.h"
#include "platform/ui/std_controls.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"

namespace zn {

// Owns the data objects by value; DCOMCnction, dtsFrm, CdsTemporal and CdsGnEmpre only point into
// it. Members die in reverse order, so the connection, declared first, outlives the datasets that
// were given its address.
struct TfrmFormaMaestro::Holders {
  SDCOMConnection connection;
  TDataSource dts;
  SClientDataSet cds_temporal;
  SClientDataSet cds_gn_empre;
  SClientDataSet cds_empresas;  // the company list of the combo
};

namespace {

// Returns the address of the dataset passed in, so the caller must keep that object alive; nothing
// is allocated here.
SClientDataSet* AdHoc(SClientDataSet& ds, SDCOMConnection& connection, const char* name) {
  ds.SetName(name);
  ds.SetProviderName("DtsPTemporal");
  ds.SetRemoteServer(&connection);
  return &ds;
}

TMenuItem* Item(TComponent* owner, TMenuItem* parent, const char* name, const char* caption) {
  auto* item = NewComponent<TMenuItem>(owner, name);
  item->SetCaption(caption);
  parent->Add(item);
  return item;
}

// The first item of a statement's select list when it names COD_EMPR, with or without a table
// prefix ("I.COD_EMPR"); "" otherwise.
std::string CompanyColumn(const std::string& sql) {
  // For "SELECT I.COD_EMPR, I.X FROM T I" the scan starts at the I, stops at the comma and takes
  // "I.COD_EMPR"; the part after the last dot matches, and the prefixed name is returned so that
  // it stays valid in a WHERE clause. "SELECT DISTINCT COD_EMPR" yields "", since the first word
  // taken is DISTINCT.
  std::string text = Trim(sql);
  if (!StartsText("SELECT", text)) return std::string();
  size_t i = 6;
  while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
  size_t start = i;
  while (i < text.size() &&
         (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_' || text[i] == '.'))
    ++i;
  std::string item = text.substr(start, i - start);
  size_t dot = item.rfind('.');
  std::string column = dot == std::string::npos ? item : item.substr(dot + 1);
  return SameText(column, "COD_EMPR") ? item : std::string();
}

}  // namespace

TfrmFormaMaestro::TfrmFormaMaestro() : holders_(std::make_unique<Holders>()) {
  BuildMembers();
}

TfrmFormaMaestro::~TfrmFormaMaestro() {
  // Unregistered first, so a lookup by handle can't return a form that is already being torn down.
  // Zero means that no handle was ever given out.
  if (handle_) UnregisterFormHandle(handle_);
  // The controls bound to dtsFrm go before the data objects they point at.
  DestroyComponents();
}

// Order matters: the data objects come first because the controls below take their pointers, and
// each panel exists before the controls parented to it. dtsFrm gets no dataset here; the company
// code tolerates that.
void TfrmFormaMaestro::BuildMembers() {
  Holders& h = *holders_;
  SetBounds(0, 0, 1024, 700);

  DCOMCnction = &h.connection;
  dtsFrm = &h.dts;
  CdsTemporal = AdHoc(h.cds_temporal, h.connection, "CdsTemporal");
  CdsGnEmpre = AdHoc(h.cds_gn_empre, h.connection, "CdsGnEmpre");
  AdHoc(h.cds_empresas, h.connection, "CdsEmpresas");
  CdsGnEmpre->SetCommandText(
      "SELECT COD_EMPR, INI_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR, COD_DIFL, COD_MONE FROM GN_EMPRE "
      "WHERE COD_EMPR = :PCOD_EMPR");
  CdsGnEmpre->AddField<TIntegerField>("COD_EMPR");
  CdsGnEmpre->AddField<TStringField>("INI_EMPR", 10);
  CdsGnEmpre->AddField<TStringField>("NOM_EMPR", 100);
  CdsGnEmpre->AddField<TStringField>("NIT_EMPR", 20);
  CdsGnEmprePAI_EMPR = CdsGnEmpre->AddField<TIntegerField>("PAI_EMPR");
  CdsGnEmpre->AddField<TIntegerField>("COD_DIFL");
  CdsGnEmpre->AddField<TIntegerField>("COD_MONE");
  // Sorted by code, so the fallback to item 0 in SelectSessionCompany picks the first code in this
  // order.
  h.cds_empresas.SetCommandText("SELECT COD_EMPR, NOM_EMPR FROM GN_EMPRE ORDER BY COD_EMPR");

  PnlBotones = NewComponent<TPanel>(this, "PnlBotones");
  PnlBotones->SetParent(this);
  PnlBotones->SetAlign(TAlign::alTop);
  PnlBotones->SetHeight(36);

  cmbEmpresa = NewComponent<TZsCmbCodigo>(this, "cmbEmpresa");
  cmbEmpresa->SetParent(PnlBotones);
  cmbEmpresa->SetBounds(8, 7, 260, 21);
  cmbEmpresa->DropDownCount = 15;

  DBQbe1 = NewComponent<TZSDBQbe>(this, "DBQbe1");
  DBQbe1->SetParent(PnlBotones);
  DBQbe1->SetBounds(276, 5, 75, 25);
  DBQbe1->SetCaption("Consultar");

  ZNvgdrFrm = NewComponent<TZNavegador>(this, "ZNvgdrFrm");
  ZNvgdrFrm->SetParent(PnlBotones);
  ZNvgdrFrm->SetBounds(356, 5, 240, 25);
  ZNvgdrFrm->DataSource = dtsFrm;

  NotasZolvex = NewComponent<TZNotas>(this, "NotasZolvex");
  NotasZolvex->SetParent(PnlBotones);
  NotasZolvex->SetBounds(604, 5, 25, 25);
  NotasZolvex->SetHint("Notas");

  spbReporte = NewComponent<TSpeedButton>(this, "spbReporte");
  spbReporte->SetParent(PnlBotones);
  spbReporte->SetBounds(636, 5, 25, 25);
  spbReporte->SetHint("Imprimir");
  spbPreview = NewComponent<TSpeedButton>(this, "spbPreview");
  spbPreview->SetParent(PnlBotones);
  spbPreview->SetBounds(664, 5, 25, 25);
  spbPreview->SetHint("Vista preliminar");

  PnlGrid = NewComponent<TPanel>(this, "PnlGrid");
  PnlGrid->SetParent(this);
  // The list takes what the window has left; the record's scroll box keeps its height below it.
  PnlGrid->SetAlign(TAlign::alClient);
  PnlGrid->SetHeight(260);
  DBGFrm = NewComponent<TZolvexDBgrid>(this, "DBGFrm");
  DBGFrm->SetParent(PnlGrid);
  DBGFrm->SetAlign(TAlign::alClient);
  DBGFrm->SetDataSource(dtsFrm);

  ScBFrm = NewComponent<TScrollBox>(this, "ScBFrm");
  ScBFrm->SetParent(this);
  ScBFrm->SetAlign(TAlign::alBottom);
  ScBFrm->SetHeight(382);

  ZDtstLgFrm = NewComponent<TZDatasetLog>(this, "ZDtstLgFrm");

  MainMenu1 = NewComponent<TMainMenu>(this, "MainMenu1");
  TMenuItem* archivo = Item(this, MainMenu1->Items(), "Archivo1", "&Archivo");
  Imprimir1 = Item(this, archivo, "Imprimir1", "&Imprimir");
  PrepararPgina1 = Item(this, archivo, "PrepararPgina1", "&Preparar Página");
  TMenuItem* log = Item(this, MainMenu1->Items(), "Log1", "&Log");
  LogGeneral1 = Item(this, log, "LogGeneral1", "Log &General");
  LogRegistro1 = Item(this, log, "LogRegistro1", "Log &Registro");
  SetMenu(MainMenu1);
  PopupMenu1 = NewComponent<TPopupMenu>(this, "PopupMenu1");
  Imprimir3 = Item(this, PopupMenu1->Items(), "Imprimir3", "&Imprimir");
  LogGeneral2 = Item(this, PopupMenu1->Items(), "LogGeneral2", "Log &General");
  LogRegistro2 = Item(this, PopupMenu1->Items(), "LogRegistro2", "Log &Registro");

  // The handlers are virtual: a derived form's override runs.
  OnCreate = [this](TComponent* sender) {
    // Selecting the company here rather than inside FormCreate lets a derived override finish
    // completely first. If FormCreate raises, no company is selected.
    FormCreate(sender);
    SelectSessionCompany();
  };
  OnDestroy = [this](TComponent* sender) { FormDestroy(sender); };
  OnShow = [this](TComponent* sender) { FormShow(sender); };
  cmbEmpresa->OnChange = [this](TComponent*) { CompanyChosen(); };
  dtsFrm->OnDataChange = [this](TDataSource& sender, TField* field) {
    dtsFrmDataChange(&sender, field);
  };
  LogGeneral1->OnClick = [this](TComponent* sender) { LogGeneral1Click(sender); };
  LogGeneral2->OnClick = [this](TComponent* sender) { LogGeneral2Click(sender); };
  LogRegistro1->OnClick = [this](TComponent* sender) { LogRegistro1Click(sender); };
  LogRegistro2->OnClick = [this](TComponent* sender) { LogRegistro2Click(sender); };
}

void TfrmFormaMaestro::FormCreate(TComponent* /*Sender*/) {
  TConnectionParams params;
  params.Protocol = gStProtocolo;
  params.Alias = gStAliasCnx;
  params.Server = gStParSrv;
  params.User = gStParUsu;
  params.Password = gStParPas;
  DCOMCnction->SetConnectionParams(params);
  // An empty GUID or server name leaves the connection's own setting untouched.
  if (!gStServerGUID.empty()) DCOMCnction->SetServerGUID(gStServerGUID);
  if (!gStServerName.empty()) DCOMCnction->SetServerName(gStServerName);
  DCOMCnction->SetConnected(true);
  gStCodiUsua = gStParUsu;
  gStPassUsua = gStParPas;

  CdsTemporal->Close();
  CdsTemporal->SetCommandText("SELECT TIP_USUA FROM GN_USUAR WHERE COD_USUA = :PCOD_USUA");
  CdsTemporal->ParamByName("PCOD_USUA").SetAsString(gStCodiUsua);
  CdsTemporal->Open();
  // When the user has no row, gStTipoUsuario keeps its earlier value.
  if (!CdsTemporal->IsEmpty())
    gStTipoUsuario = Trim(CdsTemporal->FieldByName("TIP_USUA").AsString());
  CdsTemporal->Close();

  LoadCompanies();
}

void TfrmFormaMaestro::LoadCompanies() {
  SClientDataSet& list = holders_->cds_empresas;
  list.Close();
  list.Open();
  cmbEmpresa->Items().Clear();
  // Texts and codes are matched by line, so both lists must be emptied together.
  cmbEmpresa->Codigos.Clear();
  for (list.First(); !list.Eof(); list.Next())
    cmbEmpresa->AddItem(list.FieldByName("NOM_EMPR").AsString(),
                        list.FieldByName("COD_EMPR").AsString());
  list.Close();
  // Raising here leaves FormCreate, so the form never goes on without a company to work in.
  if (cmbEmpresa->Items().IsEmpty()) throw Exception("No hay empresas registradas");
}

void TfrmFormaMaestro::SelectSessionCompany() {
  if (cmbEmpresa->Items().IsEmpty()) return;
  // Codes compare exactly, hence the Trim: " 12 " finds "12", but "012" does not. SetCodigo runs
  // no change handler, which is why CompanyChosen is called explicitly below.
  if (!cmbEmpresa->SetCodigo(Trim(gStParEmp))) cmbEmpresa->SetItemIndex(0);
  CompanyChosen();
}

void TfrmFormaMaestro::CompanyChosen() {
  std::string code = cmbEmpresa->Codigo();
  if (code.empty()) return;
  // Set before cmbEmpresaChange, which reads the company from this tag. A code that is not a
  // number raises here, before gStCodiEmpr changes.
  Application().SetTag(StrToInt(code));
  gStCodiEmpr = code;
  // Cleared beforehand too, so a request left over from a change that raised can't open the list
  // now.
  open_list_ = false;
  cmbEmpresaChange(cmbEmpresa);
  // The list opens once the whole change has run (the program's handler prepares the data its
  // list's rules read).
  auto* list = dynamic_cast<TClientDataSet*>(dtsFrm->DataSet());
  if (open_list_ && list) list->Open();
  open_list_ = false;
}

void TfrmFormaMaestro::FormDestroy(TComponent* /*Sender*/) {}

void TfrmFormaMaestro::FormShow(TComponent* /*Sender*/) {}

void TfrmFormaMaestro::cmbEmpresaChange(TComponent* /*Sender*/) {
  CdsGnEmpre->Close();
  CdsGnEmpre->ParamByName("PCOD_EMPR").SetAsInteger(Application().Tag());
  CdsGnEmpre->Open();

  auto* list = dynamic_cast<TClientDataSet*>(dtsFrm->DataSet());
  if (!list || gStSqlForma.empty()) return;
  list->Close();
  std::string column = CompanyColumn(gStSqlForma);
  std::string text = gStSqlForma;
  // With "SELECT I.COD_EMPR FROM T I" the text gains "WHERE I.COD_EMPR = :PCOD_EMPR_FRM". The
  // clause is simply appended, so gStSqlForma must end where a WHERE may follow. Without a company
  // column the list is not filtered.
  if (!column.empty()) text += "\r\nWHERE " + column + " = :PCOD_EMPR_FRM";
  list->SetCommandText(text);
  if (!column.empty()) list->ParamByName("PCOD_EMPR_FRM").SetAsInteger(Application().Tag());
  DBQbe1->SetSqlBase(text);
  // Tag 1 marks a base text that already carries the company WHERE.
  DBQbe1->SetTag(column.empty() ? 0 : 1);
  // Only a request: CompanyChosen does the opening after any derived override returns.
  open_list_ = true;
}

void TfrmFormaMaestro::dtsFrmDataChange(TDataSource* /*Sender*/, TField* /*Field*/) {}

void TfrmFormaMaestro::LogGeneral1Click(TComponent* /*Sender*/) {
  // Assigned at each click, so the log follows whatever dataset dtsFrm has at that moment.
  ZDtstLgFrm->DataSet = dtsFrm->DataSet();
  ZDtstLgFrm->Mostrar(true);
}

void TfrmFormaMaestro::LogGeneral2Click(TComponent* Sender) {
  LogGeneral1Click(Sender);
}

void TfrmFormaMaestro::LogRegistro1Click(TComponent* /*Sender*/) {
  ZDtstLgFrm->DataSet = dtsFrm->DataSet();
  ZDtstLgFrm->Mostrar(false);
}

void TfrmFormaMaestro::LogRegistro2Click(TComponent* Sender) {
  LogRegistro1Click(Sender);
}

int TfrmFormaMaestro::ExecRemoteFunction(const std::string& name, const Variant& params,
                                         Variant& results, std::string& error) {
  results = Variant::Array({});
  error.clear();
  // Slots 2 and 3 are read back after the call as result and error text.
  std::vector<Variant> args{Variant(name), params, Variant::Array({}), Variant(std::string())};
  int code = DCOMCnction->AppServer().Invoke("ExecRemoteFunction", args).AsInteger();
  if (code == 0) {
    // A single value is wrapped, so 7 becomes a one-element array and callers can always index. On
    // a nonzero code results stays an empty array.
    results = args[2].IsArray() ? args[2] : Variant::Array({args[2]});
  } else {
    error = VarToStr(args[3]);
    if (Trim(error).empty()) error = "La función remota '" + name + "' no se ejecutó";
  }
  return code;
}

void TfrmFormaMaestro::CambiarTamano(int a, int b) {
  SetBounds(Left(), Top(), a, b);
}

void TfrmFormaMaestro::CambiarAltura(int n) {
  SetBounds(Left(), Top(), Width(), n);
}

void TfrmFormaMaestro::HvAsignarRptPreview(const std::vector<TComponent*>& modules) {
  RptPreview = modules;
}

uint64_t TfrmFormaMaestro::Handle() {
  // Registered on first request; later calls return the same number.
  if (!handle_) handle_ = RegisterFormHandle(this);
  return handle_;
}

}  // namespace zn
