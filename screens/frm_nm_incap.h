// TfrmNmIncap: the module's maintenance screen of incapacity records.
//
// The list of the company's incapacities sits in the base form's grid DBGFrm (56 columns); the
// record's edit controls sit in the base form's scroll box ScBFrm, grouped in panels and group
// boxes. Every data-aware control is bound to the base form's data source dtsFrm, which the
// set-up points at the data module's QryNmIncap.
//
// Construction (the constructor) builds the whole component tree: every control with its
// container, caption, field, initial Visible/Enabled/ReadOnly state, Tag and position, the grid
// columns, and the non-visual components. Each control is a component owned by the form and is
// also reachable through the member of the same name below. Nothing is opened or read from the
// data module until the set-up (FormCreate, run by OnCreate).
//
// Set-up (FormCreate) needs the data module DtmNmIncap and the date functions DtmGnLibre to
// exist: the load creates them first. Errors of the base form's set-up and of the reopening of
// the user and company rows propagate to the creator; the lookup of the company's tax number
// never fails the set-up.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/forma_maestro.h"
#include "records/main_form_link.h"
#include "rtl/date_time.h"
#include "rtl/variant.h"

namespace zn {

class SClientDataSet;
class TBitBtn;
class TCheckBox;
class TColumn;
class TDataSet;
class TComboBox;
class TDataSource;
class TDBCheckBox;
class TDBCmbCodigoBox;
class TDBEdit;
class TDBRadioGroup;
class TDtmGnLibre;
class TDtmNmIncap;
class TGroupBox;
class TLabel;
class TPageControl;
class TPanel;
class TSaveDialog;
class TSpeedButton;
class TTabSheet;
class TZFtpClient;
class TZInfoAyuda;
class TZNotas;
class TZPField;
class TZsFecha;
class TZValUsuario;
class TAdjButton;

class TfrmNmIncap : public TfrmFormaMaestro, public IMainFormLink {
 public:
  TfrmNmIncap();
  ~TfrmNmIncap() override;
  const char* ClassName() const override { return "TfrmNmIncap"; }

  // ---- Own fields --------------------------------------------------------------------------
  std::string gStCodEmpr;      // session company code as text (company change)
  int16_t posi = 0;            // index of the last grid column NumCol located
  std::string pStNomPrograma;  // "ZNmIncap"
  std::string gStCodUsua;      // session user code, from gStCodiUsua at set-up
  std::string gStTipNomi;      // "S"/"N": the company has payroll-type concepts
  // Movement-permission checker; created by the company change, freed by FormDestroy.
  std::unique_ptr<TZValUsuario> gUValUsuario;

  // ---- Properties ----------------------------------------------------------------------------
  // CodUsua (read-only): gStCodUsua.
  const std::string& CodUsua() const { return gStCodUsua; }
  // PerMod over the session's gpStPerMod: SetPerMod is its read accessor, GetPerMod(value) its
  // write accessor (the names are the ones the data module's reconcile handler calls).
  std::string SetPerMod() const;
  void GetPerMod(const std::string& pStValor);
  std::string PerMod() const { return SetPerMod(); }
  void PerMod(const std::string& value) { GetPerMod(value); }

  // ---- Handlers (the base form binds them) ---------------------------------------------------
  // The set-up, in its fixed order (see the file comment).
  void FormCreate(TComponent* Sender) override;
  // The base form's FormDestroy, then the permission checker is freed.
  void FormDestroy(TComponent* Sender) override;
  // Does nothing.
  void FormShow(TComponent* Sender) override;
  // The company change (frm_nm_incap_company.cpp, below).
  void cmbEmpresaChange(TComponent* Sender) override;

  // ---- Commands and reports (frm_nm_incap_commands.cpp) --------------------------------------
  // Report command (spbPreview, PrepararPgina1: preview; Imprimir1, Imprimir3: print): asks
  // for the type in FrmTipoReporte (anything but "Aceptar" ends it), opens QryGnPronc for the
  // standard report when it is closed, then DtmReporte->GenerarReporte(action, item index).
  void spbPreviewClick(TComponent* Sender);
  // Attachment command (SpeedButtonDctos, and the host's AdjButton1 beside it): the host's
  // attachment dialog over the current incapacity's GN_ARCHI rows, freed on every path.
  // "Seleccione un Registro para poder realizar Cargue de Archivos" without an employee;
  // "Guarde la incapacidad antes de cargarle archivos" for a record not stored yet;
  // "Servidor de Archivos NO especificado(Párametros Generales)..!" when GN_PAZOL names neither
  // a folder nor an FTP directory.
  void SpeedButtonDctosClick(TComponent* Sender);
  // The log items check the movement permission first (the general items over every row, the
  // record items over the current one), then run the base form's handler.
  void LogGeneral1Click(TComponent* Sender) override;
  void LogGeneral2Click(TComponent* Sender) override;
  void LogRegistro1Click(TComponent* Sender) override;
  void LogRegistro2Click(TComponent* Sender) override;
  // spbReporte and the two print items' own handlers call Manrepo; page set-up does nothing.
  void spbReporteClick(TComponent* Sender);
  void Imprimir3Click(TComponent* Sender);
  void Imprimir1Click(TComponent* Sender);
  void PrepararPgina1Click(TComponent* Sender);

 private:
  // Binds the handlers above to their controls (constructor).
  void BindCommands();

 public:

  // ---- Published methods ---------------------------------------------------------------------
  // Index (from 0) of the first column of DBGFrm whose field name is exactly NomField (case
  // sensitive); also stored in posi. A name that no column carries raises EComponentError
  // "List index out of bounds (<count>)", as walking past the last column does.
  int NumCol(const std::string& NomField);
  // The employee identity editable (Habilitar) or locked (Deshabilitar): the edits DBEdit14,
  // DBEdit16, DBEdit15, DBECodEmpl and the grid columns DtfApeEmpl, DtfNomEmpl, DtfCodInte,
  // cod_empl, nro_cont. DBEdtNroCont stays disabled in both.
  void Habilitar();
  void Deshabilitar();
  // The identity's colours: editable look (columns clInfoBk, DBECodEmpl clWindow) and locked
  // look (columns and DBECodEmpl clSilver); the name and contract edits stay clInfoBk.
  void DBGfrmColumnsHab();
  void DBGfrmColumnsDes();
  // The window of NumMes months that ends on the last day of the month before Fecha (of Fecha's
  // own month for a company of country 6): fecFin is that month's last day, FecIni is fecFin
  // moved back NumMes months with SumaAFecha (month ends kept).
  void ExtMes(TDateTime Fecha, int NumMes, TDateTime& FecIni, TDateTime& fecFin) const;
  // Orders the dataset by cod_empl.
  void VerOrd(SClientDataSet& qry);
  // Does nothing; the print handlers call it.
  void Manrepo(TComponent* Sender);

  // ---- Pickers (frm_nm_incap_pickers.cpp) ----------------------------------------------------
  // The list-of-values buttons and the date buttons of the record. Each picker first makes sure
  // the record can be written (ensure edit: Edit on its dataset unless it is in edit or insert;
  // the before-edit rules may refuse), builds its query for the session company, employee and
  // record, every compared value a bound parameter, and runs the lookup dialog
  // (picker_runner.h). A raised error reaches the default handler, which shows it.
  //   ZPField1Click (employee and contract), ZPField2Click (diagnosis), ZPFldAtepClick (ATEP
  //   register, values only: gInRmtAcci, gStNroForm and the three ATEP display fields),
  //   ZPFldCodCoipClick (health provider) end silently when FState is neither edit nor insert.
  //   ZPFldCod_concClick: the concepts the user may use (ArmarSqlLupaConceptos when the company
  //   has payroll-type concepts, gStTipNomi "S").
  //   ZPFldcod_entiClick: the entities of the type's kind ("Tipo de Incapacidad no ha sido
  //   seleccionada!!!" without a type).
  //   ZPFNumIrecClick: the employee's incapacities of the contract ("Primero debe seleccionar el
  //   empleado." without employee or contract; the diagnosis is required when Z0000008 is on).
  //   ZPNumProrClick: the incapacities the record can extend (gBoLupaProrroga set); the chosen
  //   row's sequence goes into the data module's gInRmtInca, which the extension rule reads, and
  //   then its number, base and extension flag into the record.
  //   ZPFNumIntrClick: copies a stored incapacity pending transcription into a NEW record (an
  //   existing one is refused: "La transcripción solo se copia en un registro nuevo."), with the
  //   validations of num_reso and fec_radi and the change rule of des_di31 detached during the
  //   copy and attached again on every path; a row that no longer exists stops the copy ("La
  //   incapacidad a transcribir ya no existe.").
  //   ZPFNmRecinClick: associates the saved record with an open recovery claim of the same
  //   employee and contract; the server writes the claim, its incapacity and recovery details and
  //   the movement in one transaction (remote function "AsociarRecobroIncapacidad"), so a
  //   failure writes nothing. Errors after the choice: "Error Asociando Recobro de
  //   Incapacidad!!!" CR and the reason.
  // Date buttons: ensure edit on the button's dataset; the button then asks for the date and
  // writes it. ZsFecha1Click then does what leaving the start-date edit does (DBEfec_desdExit).
  void ZPField1Click(TComponent* Sender);
  void ZPField2Click(TComponent* Sender);
  void ZPFldCod_concClick(TComponent* Sender);
  void ZPFldcod_entiClick(TComponent* Sender);
  void ZPFNumIrecClick(TComponent* Sender);
  void ZPFldAtepClick(TComponent* Sender);
  void ZPFldCodCoipClick(TComponent* Sender);
  void ZPNumProrClick(TComponent* Sender);
  void ZPFNumIntrClick(TComponent* Sender);
  void ZPFNmRecinClick(TComponent* Sender);
  void ZsFecha1Click(TComponent* Sender);
  void ZsFecha2Click(TComponent* Sender);
  void ZsFecha3Click(TComponent* Sender);
  void ZsFecha4Click(TComponent* Sender);
  void ZsFecFlacClick(TComponent* Sender);
  void ZsFecEmidClick(TComponent* Sender);
  // Rebuilds ZPFldCod_conc's statement (and its bound values) for the session company and user:
  // the company's concepts with incapacity parameters (those granted to the user unless the
  // user's type is "D"), and, when gStTipNomi is "S", the payroll-type concepts of the
  // contract's payroll type by UNION. Company change calls it too.
  void ArmarSqlLupaConceptos();
  // Hides the lookup dialog's second column (bound to no event).
  void ZPFNumIntrAssignSQL(TComponent* Sender);

 private:
  void BindPickers();
  // Edit on the dataset unless it is in edit or insert state.
  static void AsegurarEdicion(TDataSet& DataSet);
  // FState is edit or insert.
  bool EstadoEditable() const;
  // The session company (gStCodiEmpr as an integer, 0 when it is none).
  int EmpresaSesion() const;
  // The bound values of ZPFldCod_conc's statement.
  std::vector<std::pair<std::string, Variant>> lupa_conceptos_valores_;

 public:
  // ---- Screen state (frm_nm_incap_state.cpp) --------------------------------------------------
  // dtsFrm's OnStateChange: the incapacity dataset's state goes to the data module's FState, then
  // the screen follows it (ValidacionesPantalla).
  void dtsFrmStateChange(TDataSource& Sender);
  // Sets the controls from the data module's FState (and, in edit, the record's base):
  //   insert: identity editable (DBGfrmColumnsHab, Habilitar), the reclassification controls,
  //     base and value edits (clWindow) and their buttons enabled, the grid columns bas_liqu
  //     (with its ellipsis) and val_inca editable in clInfoBk;
  //   any other state: the reclassification controls disabled;
  //   edit: identity locked (DBGfrmColumnsDes, Deshabilitar); with a base above 0 the base and
  //     value edits (clBtnFace) and their buttons disabled, else they keep their state;
  //   inactive, browse: identity locked in the editable colours (DBGfrmColumnsHab,
  //     Deshabilitar), base and value edits (clBtnFace) and buttons disabled.
  // Only insert makes the two grid columns editable. The data module's reconcile-error handler
  // calls it too (through the link).
  void ValidacionesPantalla();
  // Enables (Value true) or disables ParentControl and everything inside it, depth first in
  // child order, through the published Enabled property; ParentControl itself (windowed
  // children too, as parents) then takes aClEnabled or aClDisabled as its published Color,
  // unless that colour is clLeaveAsIs (-1) or the kind has no Color. Non-windowed children keep
  // their colour.
  void PropagateEnable(TWinControl& ParentControl, bool Value, TColor aClEnabled,
                       TColor aClDisabled);

  // ---- Company change and country layouts (frm_nm_incap_company.cpp) -------------------------
  // cmbEmpresaChange, in this order: the country of the company chosen (ConsultaPaisEmpresa into
  // the data module's gSmPaiEmpr); the user's protected fields (GN_PRONC through QryGnPronc and
  // ValidarCampos); the base layout and the country's (5: no transcription, parental-leave type
  // and recovery picker, 184 days to the third milestone; 6: days of the year shown); the
  // milestone caption "Fecha inc. <n> días"; the list's stored query and the query by example;
  // the base form's change; the company's currency symbol (GN_MONED, kept when it has none);
  // gStCodEmpr; the company's reference datasets closed or reopened; the user's concept list
  // (GenerarSQLConceptos); gStTipNomi; the diagnoses (their picker ZPField2 is disabled when
  // they cannot be read, and the change goes on); gSmCodVact; the help links of ten labels
  // (server member BuscarPathProgramaArreglo, which may rewrite gStTipoUsuario and gStCodiUsua);
  // the general-parameter copies gStZ0000120 (country 1 only), gStZ0000070, gZ0000008,
  // gZ0000200, gZ0000210, gZ0000224, gBoZ0000287, gSmCodAdic (Z0000114 > 0), gStZ0000357,
  // gInZ0000419 (0 when it is no number or cannot be read) with the controls they lock; the
  // incapacity-type combo (country 11 has its own wording); a new movement-permission checker;
  // gStNomEPS ("EPS" in country 1, else "Entidad de Salud"); the country-6 fields, tabs and
  // positions and the country-1 ReTHUS group. Last, the protected fields shown read-only ("V")
  // or hidden ("N") are applied again, so that no layout or parameter step undoes them. The
  // protections of the company left are undone before the new company's are applied.
  // Fields hidden or shown by a country go with their grid column and, for DtfDiasAno,
  // NRO_INTR and TIP_LICP, with the query by example's exclusions (each name at most once).
  // Errors of every step but the diagnoses and Z0000419 end the change at that step; what was
  // done stays done.
  // Closes `ds`, gives its first parameter (by position) the session company (gStCodiEmpr as an
  // integer) and opens it. Server errors propagate.
  void AbrirConEmpresa(SClientDataSet& ds);

 private:
  // A field of QryNmIncap and its grid column shown or hidden.
  void MostrarCampo(const char* fieldName, bool visible);
  // The field name in (excluir) or out of DBQbe1's ExcluirCampos, at most once.
  void ExcluirDelQbe(const char* fieldName, bool excluir);
  // soloRestrictivos false: the previous company's protections undone
  // (DeshacerCamposProtegidos), QryGnPronc read for the company, the session user and
  // "ZNMINCAP", and every row applied (ValidarCampos). true: its "V" and "N" rows applied again.
  void AplicarCamposProtegidos(bool soloRestrictivos);
  // The help paths of the ten linked labels and their information keys.
  void AsignarAyudas();

 public:
  // ---- IMainFormLink -------------------------------------------------------------------------
  // The members the data module reads and writes (records/main_form_link.h).
  TMainFormLinkView& Link() override { return link_; }

  // ---- Server calculations and test panel (frm_nm_incap_calculations.cpp) --------------------
  // The value of the current incapacity from the server (CalculoValor; both value buttons): in
  // edit state gBoModificar and the server's Modificar say whether the record had no value
  // before the call (and are cleared after a call that left it at 0). A correction (IND_CORR
  // "S") sends BAS_LIQC and gets VAL_CORR and DIF_VALI; any other record sends bas_liqu and gets
  // val_inca. A blank observation in the answer keeps obs_erva. A refusal raises the server's
  // text and writes nothing.
  void SpB6Click(TComponent* Sender);
  // The liquidation base from the server (CalculoBase; both base buttons), with the calculated
  // fields off during the call: a correction gets BAS_LIQC and DIF_BALI, any other record
  // bas_liqu. In edit state gBoModificar and Modificar say whether base and value are both 0.
  void SpBCalculaBaseClick(TComponent* Sender);
  // The grid's ellipsis: the date button or the base button of the selected column's field.
  void DBGFrmEditButtonClick(TComponent* Sender);
  // The hidden panel's calls of the approval-flow functions, each with the current row's values
  // in the function's argument layout; every outcome is shown as an error box, except
  // BtnFuncion's success ("Función ejecutada exitosamente").
  void BitBtn1Click(TComponent* Sender);
  void BitBtn2Click(TComponent* Sender);
  void BitBtn3Click(TComponent* Sender);
  void BitBtn4Click(TComponent* Sender);
  void BtnFuncionClick(TComponent* Sender);
  void CmbFuncionesChange(TComponent* Sender);
  // Asks the authorisation question of the 180 days and ignores the answer (bound to nothing).
  void Button1Click(TComponent* Sender);

 private:
  void SetModificar(bool value);
  int LlamarFuncionPrueba(const std::string& name, std::vector<Variant> values, Variant& results,
                          std::string& error);
  [[noreturn]] void ReportarFuncionPrueba(int rc, const Variant& results,
                                          const std::string& error);
  void BindCalculationHandlers();

 public:
  // ---- Control rules (frm_nm_incap_field_rules.cpp) -------------------------------------------
  // "Ensure edit" below: the record's dataset goes to edit when it is neither in edit nor in
  // insert (the data module's before-edit rules run).
  // The code combos' click: ensure edit, then the field takes the code of the chosen item.
  void DBCmbConTingClick(TComponent* Sender);
  void DBCmbTipAmedClick(TComponent* Sender);
  void DBCmbEstIncaClick(TComponent* Sender);
  void DBCmbTipIncaClick(TComponent* Sender);
  // The extension box: clears gBoLupaProrroga; unchecked, the base is computed here (base button
  // and edit enabled, the base and value columns editable, the extension number and picker and
  // the 100 % box disabled); checked, the base comes from the extended incapacity (base button
  // and edit disabled, the extension number, its picker and the 100 % box enabled); the 100 % box
  // ends unchecked. In edit or insert (FState) the server's AsignarEmpresaInc runs and ind_prga
  // takes "S" or "N".
  void DBChckBxind_prgaClick(TComponent* Sender);
  // Leaving the diagnosis edit re-runs the extension box's rule while it is checked; leaving the
  // start-date edit does so only while num_inpr is also empty.
  void DBECOD_DIARExit(TComponent* Sender);
  void DBEfec_desdExit(TComponent* Sender);
  // The 100 % box is enabled when liq_100p is "S" (never disabled here); gBoLiqProrro100 and the
  // server's LiqProrro100 follow whether it is checked.
  void Verificar100();
  // The disease-group and hospitalisation boxes: CAM_GRUE from the disease-group box (edit or
  // insert), and ChkCamTipInca enabled with it (unchecked when it goes).
  void DBChckBxcam_grueClick(TComponent* Sender);
  // The pending-transcription box: the transcribed-incapacity group, picker and edit, and the
  // base and value edits.
  void DBCheckBox1Click(TComponent* Sender);
  // The reclassification box: its number edit and picker, and (Z0000008) the duration group.
  void DBChkIndIrecClick(TComponent* Sender);
  // The correction box: IND_CORR (edit or insert) and the correction group.
  void DbCkbIND_CORRClick(TComponent* Sender);
  // The private-entity box: the care-centre controls follow it (HabilitarCentroAsistencia).
  void DBChckEntPartClick(TComponent* Sender);
  // "Flexible" chosen on a new record opens the extension picker.
  void DbRgpTiplicpChange(TComponent* Sender);
  // The concept keyed: the ATEP picker and the lactation controls from the concept's
  // parameters (NM_PAINC). A company or concept that is not a small integer raises
  // EConvertError before anything is read.
  void DBEcod_concChange(TComponent* Sender);
  // Leaving a grid column: ind_prga makes the num_inpr column editable or not; DtfNomEmpl takes
  // the contract being edited; cod_empl refuses an identification without employee ("No existe
  // Empleado asociado  a esta Identificación!!!!").
  void DBGFrmColExit(TComponent* Sender);
  // "Identificación del Empleado es Nula. Debe Especificarla !!!!" without cod_empl.
  void DBEnum_inprEnter(TComponent* Sender);
  // Bound to nothing: "Empleado no existe en Base de Datos!!!!" for a code without a name.
  void DBECodEmplExit(TComponent* Sender);
  void DBECodEmplKeyPress(TComponent* Sender, char& Key);
  // dtsFrm's data change: the base form's handler, then the 100 % mirror on a record move, the
  // base and value controls of an edited record without base (not country 2), the derived
  // clears of ind_prga and bas_liqu, the value calculation after a day count with a base, and
  // the reclassification and type-change controls.
  void dtsFrmDataChange(TDataSource* Sender, TField* Field) override;

 private:
  void AsegurarEdicion();
  TColumn* ColumnaHost(const std::string& fieldName);
  void ColumnasBaseValorEditables();
  void PonerLiqProrro100(bool value);
  void CodigoDelCombo(TDBCmbCodigoBox& combo);
  void BindFieldRules();

 public:
  // ---- Non-visual components ----------------------------------------------------------------
  TZInfoAyuda* ZInfoAyuda = nullptr;
  SClientDataSet* CdsTemporal2 = nullptr;  // provider "DtsPTemporal2" on DCOMCnction
  TSaveDialog* SaveDialog1 = nullptr;
  // The attachments' FTP client (IPv4, passive). It carries no settings of its own: the data
  // module sets host, port, user and deciphered password from GN_PAZOL before each use.
  TZFtpClient* FTP = nullptr;

  // ---- Employee panel ------------------------------------------------------------------------
  TPanel* PnlEmple = nullptr;
  TZPField* ZPField1 = nullptr;
  TZNotas* ZNotas1 = nullptr;
  TLabel* LblCodEmpl = nullptr;
  TLabel* LblNroCont = nullptr;
  TLabel* LblCodPare = nullptr;
  TDBEdit* DBECodEmpl = nullptr;
  TDBEdit* DBEdtNroCont = nullptr;
  TDBEdit* DBEdit14 = nullptr;
  TDBEdit* DBEdit15 = nullptr;
  TDBEdit* DBEdit16 = nullptr;
  TDBEdit* DBEdit3 = nullptr;
  TDBEdit* DBEdit4 = nullptr;

  // ---- General data ---------------------------------------------------------------------------
  TGroupBox* gbxNumReso = nullptr;
  TZPField* ZPField2 = nullptr;
  TZPField* ZPNumPror = nullptr;
  TZNotas* ZNotas2 = nullptr;
  TDBEdit* DBEnum_inpr = nullptr;
  TDBEdit* DBEGrupEn = nullptr;
  TDBEdit* DBECOD_DIAR = nullptr;
  TDBEdit* DBEnum_reso = nullptr;

  // ---- Duration ---------------------------------------------------------------------------
  TGroupBox* gbxNumDias = nullptr;
  TZsFecha* ZsFecha1 = nullptr;
  TZsFecha* ZsFecha2 = nullptr;
  TZsFecha* ZsFecha3 = nullptr;
  TZsFecha* ZsFecFlac = nullptr;
  TCheckBox* ChbValAusFecPago = nullptr;
  TLabel* Label7 = nullptr;
  TLabel* Label8 = nullptr;
  TLabel* Label11 = nullptr;
  TDBEdit* DBEfec_desd = nullptr;
  TDBEdit* DBEfec_hast = nullptr;
  TDBEdit* DBEnum_dias = nullptr;
  TDBEdit* DBEfec_inic = nullptr;
  TDBEdit* DBEFec_Flac = nullptr;
  TLabel* LblFecFlac = nullptr;

  // ---- Values and correction -----------------------------------------------------------------
  TGroupBox* gbxValores = nullptr;
  TSpeedButton* SpB6 = nullptr;
  TSpeedButton* SpBCalculaBase = nullptr;
  TDBEdit* DBEval_inca = nullptr;
  TDBEdit* DBEbas_liqu = nullptr;
  TGroupBox* GrbCorrecion = nullptr;
  TSpeedButton* SpBBaseCorrecion = nullptr;
  TSpeedButton* SpBValorCorrecion = nullptr;
  TDBEdit* DBEdtBAS_LIQC = nullptr;
  TDBEdit* DBEdtVAL_CORR = nullptr;
  TDBEdit* DBEdtDIF_BALI = nullptr;
  TDBEdit* DBEdtDIF_VALI = nullptr;
  TDBCheckBox* DbCkbIND_CORR = nullptr;

  // ---- Entity and concept ------------------------------------------------------------------
  TGroupBox* gbxEntidad = nullptr;
  TZPField* ZPFldCodCoip = nullptr;
  TZPField* ZPFldcod_enti = nullptr;
  TLabel* Label30 = nullptr;
  TDBEdit* DBEdtcod_coip = nullptr;
  TDBEdit* DBEdtDtfNmbIPS = nullptr;
  TDBEdit* DBECOD_DIAG = nullptr;
  TDBEdit* DBEDtfNmbEntidad = nullptr;
  TDBEdit* DBEcod_enti = nullptr;
  TDBCheckBox* DBChckEntPart = nullptr;
  TGroupBox* gbxCodConc = nullptr;
  TZPField* ZPFldCod_conc = nullptr;
  TLabel* Label22 = nullptr;
  TDBEdit* DBEcod_conc = nullptr;
  TDBEdit* DBEDtfNmbConce = nullptr;

  // ---- Indicators ---------------------------------------------------------------------------
  TPanel* pnlInds = nullptr;
  TDBCheckBox* DBChckBxind_prga = nullptr;
  TDBCheckBox* DBChckBxliq_100p = nullptr;
  TDBCheckBox* DBChckBxdes_di31 = nullptr;
  TDBCheckBox* DBChckBxind_pago = nullptr;
  TDBCheckBox* DBChckBxSus_Patr = nullptr;
  TDBCheckBox* DBChckBxcam_grue = nullptr;
  TDBCheckBox* DBCheckBox1 = nullptr;
  TDBCheckBox* DBCheckBox2 = nullptr;
  TCheckBox* ChkCamTipInca = nullptr;

  // ---- Reclassification, transcription, ATEP -----------------------------------------------
  TGroupBox* gbxReclasifica = nullptr;
  TZPField* ZPFNumIrec = nullptr;
  TDBCheckBox* DBChkIndIrec = nullptr;
  TDBEdit* DBEdtNumIrec = nullptr;
  TGroupBox* GrbNroIntr = nullptr;
  TZPField* ZPFNumIntr = nullptr;
  TDBEdit* EdtNumIntr = nullptr;
  TGroupBox* gbxATEP = nullptr;
  TZPField* ZPFldAtep = nullptr;
  TLabel* LblRmtAcci = nullptr;
  TDBEdit* DBEdtDtfNumForm = nullptr;
  TDBEdit* DBEdtDtfFecAtep = nullptr;
  TDBEdit* DBEDtfRmtAcci = nullptr;

  // ---- Filing, days, arrears, milestones, resolution ---------------------------------------
  TGroupBox* gbxRadicacion = nullptr;
  TZsFecha* ZsFecha4 = nullptr;
  TDBEdit* DBEnum_radi = nullptr;
  TDBEdit* DBEfec_radi = nullptr;
  TGroupBox* gbxDias = nullptr;
  TLabel* Label9 = nullptr;
  TDBEdit* DBEdtDtfDiasAno = nullptr;
  TDBEdit* DBEnum_diat = nullptr;
  TGroupBox* gbxAtrasados = nullptr;
  TDBEdit* DBEdtValAtra = nullptr;
  TDBEdit* DBEdtDiaAtra = nullptr;
  TGroupBox* GroupBox1 = nullptr;
  TLabel* LblFecCum2 = nullptr;
  TLabel* LbFecCumpli = nullptr;
  TDBEdit* DBEdtFEC_CUMP = nullptr;
  TDBEdit* DBEdtFecD180 = nullptr;
  TGroupBox* GroupBox2 = nullptr;
  TZsFecha* ZsFecha5 = nullptr;
  TDBEdit* DBEdit1 = nullptr;
  TDBEdit* DBEdit2 = nullptr;

  // ---- State, type, parental leave ---------------------------------------------------------
  TGroupBox* GroupBox3 = nullptr;
  TDBCmbCodigoBox* DBCmbEstInca = nullptr;
  TGroupBox* GroupBox4 = nullptr;
  TDBCmbCodigoBox* DBCmbTipInca = nullptr;
  TDBRadioGroup* DbRgpTiplicp = nullptr;
  TGroupBox* DbRgpNumLicp = nullptr;
  TDBEdit* DbEdtNumLicp = nullptr;

  // ---- Observations pages ----------------------------------------------------------------------
  TPageControl* PcObservaciones = nullptr;
  TTabSheet* TabConTing = nullptr;
  TDBCmbCodigoBox* DBCmbConTing = nullptr;
  TTabSheet* TabTipAmed = nullptr;
  TDBCmbCodigoBox* DBCmbTipAmed = nullptr;
  TTabSheet* TabCentroAsistencial = nullptr;
  TLabel* lblRucCasi = nullptr;
  TDBEdit* DBERucCasi = nullptr;
  TLabel* lblDesCasi = nullptr;
  TDBEdit* DBEDesCasi = nullptr;
  TTabSheet* TabColMepe = nullptr;
  TDBEdit* DBEColMepe = nullptr;
  TTabSheet* TsObsErva = nullptr;
  TDBEdit* DBEobs_erva = nullptr;
  TTabSheet* TabSheet2 = nullptr;
  TDBEdit* DBEdit5 = nullptr;

  // ---- Medical rest, ReTHUS, attachments ---------------------------------------------------
  TGroupBox* GrpDescansoMedico = nullptr;
  TZsFecha* ZsFecEmid = nullptr;
  TDBEdit* DBEFecEmid = nullptr;
  TGroupBox* grpReTHUS = nullptr;
  TLabel* lblReTHUS = nullptr;
  TDBEdit* DBEdit6 = nullptr;
  TGroupBox* gbxCargArchi = nullptr;
  TSpeedButton* SpeedButtonDctos = nullptr;
  TAdjButton* AdjButton1 = nullptr;

  // ---- On the scroll box and the grid panel ----------------------------------------------------
  TZPField* ZPFNmRecin = nullptr;
  TBitBtn* BitBtn1 = nullptr;
  TBitBtn* BitBtn2 = nullptr;
  TBitBtn* BitBtn3 = nullptr;
  TBitBtn* BitBtn4 = nullptr;
  TGroupBox* grpFunciones = nullptr;
  TComboBox* CmbFunciones = nullptr;
  TBitBtn* BtnFuncion = nullptr;
  TLabel* Label19 = nullptr;
  TZPField* ZPField3 = nullptr;

 private:
  // The list query; the set-up stores it in gStSqlForma.
  std::string ArmarSqlIncapacidades() const;
  // Builds the controls, the columns and the non-visual components (constructor).
  void CreateControls();
  void CreateColumns();
  // Items, codes and values of the combos, the radio group and the check boxes.
  void SetupItems();
  void FillLink();
  // The data module the set-up works on (the load's DtmNmIncap).
  TDtmNmIncap& Dtm() const;
  // The date functions of the load (DtmGnLibre).
  TDtmGnLibre& Libre() const;
  // The grid column of the field (NumCol).
  TColumn& Col(const std::string& NomField);
  // The grid column bound to the field as the host's NumeroColumna finds it; nullptr when none.
  TColumn* StateColumn(const char* fieldName) const;
  void SetIdentityEditable(bool editable);
  void SetIdentityColors(TColor columns, TColor codEmpl);
  // Writes the company the base form will choose into the Tag and gStCodiEmpr (FormCreate).
  void TakeSessionCompany();

  std::unique_ptr<SClientDataSet> cds_temporal2_;
  TMainFormLinkView link_;
};

// The instance the load creates (nullptr outside a load).
extern TfrmNmIncap* frmNmIncap;
// The health insurer authorised the days beyond the notice threshold (set by the answers to the
// extension notices, cleared by a new record and a cancel).
extern bool AuEps180Autorizado;

}  // namespace zn
