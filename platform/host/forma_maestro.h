// TfrmFormaMaestro: the host's base form of every maintenance program.
//
// A program's main form derives from it. The base form owns its members (controls through the
// component owner list, data objects through private holders); each member below is a plain
// pointer that stays valid as long as the form lives.
//
// Layout: a tool bar (PnlBotones) with the company combo, the query-by-example button, the
// navigator, the notes and the print buttons; the list grid on PnlGrid; below it the scroll box
// ScBFrm where the program puts its edit controls; a main menu and the grid's pop-up menu.
//
// Life cycle:
//   1. The constructor builds every member and binds the events below to the virtual handlers,
//      so a derived form replaces a handler by overriding it (and calls the base handler where
//      it needs it).
//   2. OnCreate (run when the form is created through the application object) runs FormCreate.
//      The base FormCreate opens DCOMCnction from the session (protocol gStProtocolo, alias
//      gStAliasCnx, server gStParSrv, user gStParUsu, password gStParPas), sets gStCodiUsua and
//      gStPassUsua from the user and password, and loads the company list (GN_EMPRE: code and
//      name, by code) into cmbEmpresa. A failed connection or query propagates.
//   3. Once the whole FormCreate has returned (the derived form's included), the form selects
//      the session's company gStParEmp in cmbEmpresa (the first company when gStParEmp names
//      none) and runs the company change below once.
//   4. OnDestroy runs FormDestroy while the form is still whole.
//
// Company change. When a company is chosen in cmbEmpresa (by the user or by step 3), the form
// first writes its code to the application object's Tag and to gStCodiEmpr, then runs
// cmbEmpresaChange. The base cmbEmpresaChange reopens CdsGnEmpre on that company (so
// CdsGnEmprePAI_EMPR is its country) and, when gStSqlForma is not empty and dtsFrm's dataset is
// a client dataset, prepares the list: it closes it and sets its command text to gStSqlForma
// followed by " WHERE <company column> = :PCOD_EMPR_FRM" with the company bound as the
// parameter, where the company column is the first item of gStSqlForma's select list when that
// item names COD_EMPR (with or without a table prefix; otherwise no condition is added); DBQbe1
// takes that text as its base (Tag 1 with the condition, so its conditions follow with
// " AND "). The prepared list is opened once cmbEmpresaChange has returned, the derived form's
// handler included, so the data the list's rules read is in place first. Errors propagate.
// gByParametro and gStCampoLlave are kept for the host's other programs; the base form does not
// read them.
//
// Window handle: Handle() gives the form a non-zero id that stays the same for its life; the
// web host turns it back into the form with FindFormByHandle (form_handle.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/form.h"
#include "rtl/variant.h"

namespace zn {

class SDCOMConnection;
class SClientDataSet;
class TDataSource;
class TField;
class TPanel;
class TScrollBox;
class TSpeedButton;
class TMainMenu;
class TPopupMenu;
class TMenuItem;
class TZolvexDBgrid;
class TZSDBQbe;
class TZNotas;
class TZsCmbCodigo;
class TZNavegador;
class TZDatasetLog;

class TfrmFormaMaestro : public TForm {
 public:
  TfrmFormaMaestro();
  ~TfrmFormaMaestro() override;
  const char* ClassName() const override { return "TfrmFormaMaestro"; }

  // ---- Members ---------------------------------------------------------------------------
  SDCOMConnection* DCOMCnction = nullptr;  // remote connection of every dataset of the program
  TDataSource* dtsFrm = nullptr;           // data source of the program's list dataset
  TZolvexDBgrid* DBGFrm = nullptr;         // the list grid, on dtsFrm
  TZSDBQbe* DBQbe1 = nullptr;              // query by example on the list dataset
  TZNotas* NotasZolvex = nullptr;          // notes of the program (TituloForma: its title)
  TZsCmbCodigo* cmbEmpresa = nullptr;      // company combo: item texts = names, Codigos = codes
  TZNavegador* ZNvgdrFrm = nullptr;        // navigator on dtsFrm
  TZDatasetLog* ZDtstLgFrm = nullptr;      // change-log viewer of the list dataset
  SClientDataSet* CdsTemporal = nullptr;  // ad-hoc dataset, provider "DtsPTemporal", on DCOMCnction
  // The current company's GN_EMPRE row: COD_EMPR, INI_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR,
  // COD_DIFL, COD_MONE (persistent fields).
  SClientDataSet* CdsGnEmpre = nullptr;
  TField* CdsGnEmprePAI_EMPR = nullptr;  // its country (persistent field of CdsGnEmpre)
  TSpeedButton* spbReporte = nullptr;    // print button
  TSpeedButton* spbPreview = nullptr;    // preview button
  TMainMenu* MainMenu1 = nullptr;
  TPopupMenu* PopupMenu1 = nullptr;     // the grid's pop-up menu
  TMenuItem* Imprimir1 = nullptr;       // main menu: print
  TMenuItem* PrepararPgina1 = nullptr;  // main menu: page set-up
  TMenuItem* Imprimir3 = nullptr;       // pop-up menu: print
  TMenuItem* LogGeneral1 = nullptr;     // main menu: general log
  TMenuItem* LogRegistro1 = nullptr;    // main menu: record log
  TMenuItem* LogGeneral2 = nullptr;     // pop-up menu: general log
  TMenuItem* LogRegistro2 = nullptr;    // pop-up menu: record log
  TPanel* PnlBotones = nullptr;         // tool bar
  TPanel* PnlGrid = nullptr;            // holds DBGFrm
  TScrollBox* ScBFrm = nullptr;         // the program's edit controls

  // The list query of the program (see the file comment); the program writes it at set-up.
  std::string gStSqlForma;
  // Report data modules registered for the preview (HvAsignarRptPreview); not owned.
  std::vector<TComponent*> RptPreview;

  // ---- Handlers a derived form replaces --------------------------------------------------
  virtual void FormCreate(TComponent* Sender);
  virtual void FormDestroy(TComponent* Sender);
  virtual void FormShow(TComponent* Sender);
  virtual void cmbEmpresaChange(TComponent* Sender);
  // dtsFrm's OnDataChange: Field is the field written, nullptr when the record changed. The base
  // handler does nothing.
  virtual void dtsFrmDataChange(TDataSource* Sender, TField* Field);
  // The log items show ZDtstLgFrm's viewer: the general items the log of the whole list, the
  // record items the log of the current record.
  virtual void LogGeneral1Click(TComponent* Sender);
  virtual void LogGeneral2Click(TComponent* Sender);
  virtual void LogRegistro1Click(TComponent* Sender);
  virtual void LogRegistro2Click(TComponent* Sender);

  // ---- Operations ------------------------------------------------------------------------
  // Runs the application server's remote function `name` with the elements of `params` (an
  // array, or a single value, or nothing when unassigned) through the server member "Generic".
  // Returns the function's result: 0 is success, with `results` an array of its outputs (read
  // by index from 0); any other value leaves the server's reason in `error` (results is then an
  // empty array). `results` and `error` are cleared first. Failures of the transport itself
  // (no connection, the server member missing) propagate as EDatabaseError.
  int ExecRemoteFunction(const std::string& name, const Variant& params, Variant& results,
                         std::string& error);
  // The host resizes the embedded form: width a and height b / height n.
  void CambiarTamano(int a, int b);
  void CambiarAltura(int n);
  // Registers the program's report data modules for the preview (replaces earlier ones).
  void HvAsignarRptPreview(const std::vector<TComponent*>& modules);

  // The form's window handle (see the file comment). Never 0.
  uint64_t Handle();

 private:
  void BuildMembers();
  void CompanyChosen();
  void LoadCompanies();
  void SelectSessionCompany();

  struct Holders;
  std::unique_ptr<Holders> holders_;
  uint64_t handle_ = 0;
  bool open_list_ = false;  // the base company change prepared the list
};

}  // namespace zn
