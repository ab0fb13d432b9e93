// TDtmNmIncap: the incapacity data module.
//
// It holds every dataset of the incapacity module (110 client datasets on providers of the
// application server, 4 data sources), the incapacity record QryNmIncap with its 86 persistent
// fields, the state that the incapacity rules share, and the rules themselves (added by the
// rule files of this folder).
//
// Creation. The constructor builds the datasets and fields from the component tables
// (dtm_nm_incap_datasets.h, qry_nm_incap_fields.h), all closed and without remote server, then
// runs the creation handler DataModuleCreate. Nothing is opened and nothing is read from the
// server until a rule or the main form opens a dataset.
//
// Remote server. Every dataset names the main form's connection DCOMCnction. The main form
// links itself once its base-form members exist (BindMainForm, main_form_link.h) and unlinks
// before it goes (UnbindMainForm); SetRemoteServer points every dataset at a connection
// directly (a host without main form, tests).
//
// The instance of the load is DtmNmIncap: the constructor stores itself there when the variable
// is empty, the destructor clears it when it holds this instance.
//
// Threads: one logic thread (see the architecture notes); the shared state fields are plain
// members without locks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/client_dataset.h"
#include "platform/data/data_source.h"
#include "platform/ui/component.h"
#include "records/main_form_link.h"
#include "rtl/date_time.h"
#include "rtl/variant.h"

namespace zn {

class SDCOMConnection;

class TDtmNmIncap : public TComponent {
 public:
  TDtmNmIncap();
  ~TDtmNmIncap() override;
  const char* ClassName() const override { return "TDtmNmIncap"; }

  // ---- Main form and connection -------------------------------------------------------------
  // Links the main form: every dataset gets RemoteServer = the form's DCOMCnction and the
  // look-up field DtfNmbEmpresa reads the form's CdsGnEmpre. A form linked earlier is replaced.
  void BindMainForm(IMainFormLink& form);
  // Forgets `form` when it is the one linked (datasets lose their remote server, the look-up
  // its dataset); another form stays linked.
  void UnbindMainForm(IMainFormLink& form);
  bool HasMainForm() const { return main_form_ != nullptr; }
  // The linked form's view. Raises Exception "Pantalla principal no disponible" when no form is
  // linked.
  TMainFormLinkView& MainForm() const;
  // Points every dataset at `connection` (nullptr: none). Not owned.
  void SetRemoteServer(SDCOMConnection* connection);

  // ---- Components ----------------------------------------------------------------------------
  // The 110 datasets in stream order; the data module owns them.
  const std::vector<TClientDataSet*>& DataSets() const { return datasets_; }
  // By component name (case-insensitive); nullptr when none.
  TClientDataSet* FindDataSet(std::string_view name) const;
  // The 4 data sources, in stream order.
  std::vector<TDataSource*> DataSources() const;

  // ---- Creation handler ------------------------------------------------------------------------
  // Sets the entity datasets' statements (health and risk entities of the company's branch 0),
  // binds the field and dataset handlers that the stream and the creation assign, and keeps
  // QryNmIncap's statement in gStSqlOrig. Opens nothing. Run by the constructor.
  void DataModuleCreate(TComponent* Sender);

  // ---- Public operations --------------------------------------------------------------------
  // The value of the general parameter pStCodVari (GN_DIGIF) for the current company (the
  // application object's Tag) and its country, trimmed, as text; "0" when the code has no row.
  // Where the code exists for the company (or the country) and for all (0), the most specific row
  // wins: company and country, then company, then country, then neither.
  // Cache: QryGnEmpre holds the current company's row and QryGnDigif the rows of its country and
  // company; each is re-read only when it is closed or its parameters differ from the current
  // company and country, so a change of GN_DIGIF is seen after a change of company.
  // Raises Exception "Error leyendo DIGIFLAG '<code>': <reason>" for any failure (the code
  // quoted with inner quotes doubled).
  Variant ObtValDigiFlag(const std::string& pStCodVari);
  // The country (PAI_EMPR of GN_EMPRE) of company pSmCodEmpr; 0 when the company has none or does
  // not exist. Leaves QryTemporal open on that query. Data access errors propagate.
  int16_t ConsultaPaisEmpresa(int16_t pSmCodEmpr);

  // ---- Protected fields (protected_fields.cpp) ------------------------------------------------
  // Applies the rows of QryGnPronc (GN_PRONC of the company, user and program, opened by the
  // caller) from its current row to its end to the linked main form. For each row, with the
  // field COD_CAMP and the action TIP_ACTI (field names compared without regard to case):
  //   - whatever the action, a field of the form's list dataset leaves the query by example
  //     (DBQbe1's ExcluirCampos) and is hidden as a dataset field, here and in QryNmIncap;
  //   - every control of the form bound to the field: "V" shows it read-only (visible,
  //     disabled; edits, combos and grid columns in clBtnFace, columns read-only without
  //     button), "N" hides it, "M" shows it editable (edits, combos and columns in clWhite);
  //     a date button is enabled only for "M"; any other action leaves the rest as it is;
  //   - a picker whose destination fields hold the field takes the action, and so do the edits
  //     of that destination and of every destination after it, and the labels whose focus
  //     control is an edit of the field itself; "N" also hides those fields of QryNmIncap.
  // Without a linked main form only the rows are walked. Data access errors propagate.
  void ValidarCampos();

  // ---- Concept rules (concept_rules.cpp) ------------------------------------------------------
  // Sets QryConce's statement (left closed) for the user pStCodiUsua (GN_USUAR, read into
  // QryGnUsuar): a user of type "D" may use every concept of the company that has an NM_PAINC
  // row; any other user (also one without a GN_USUAR row) only those granted in NM_UCONC, the
  // user bound as P_COD_USUA. P_COD_EMPR is a small integer, given when the list is opened.
  void GenerarSQLConceptos(const std::string& pStCodiUsua);
  // Validation of cod_conc. Opens QryConceptos, QryConce and QryNmPainc for the company (the
  // main form's gStCodEmpr, else the current company) when they are closed; a null concept
  // stops there. A concept must be the company's ("Código de Concepto No Existe en la Base de
  // Datos!!!!"), allowed for the user ("Concepto No Permitido para este Usuario!!!") and have
  // incapacity parameters ("Concepto No Esta Parametrizado para Incapacidades!!!"); a refused
  // concept sets nothing. An accepted one sets DtfNmbConce, tip_inca (its own rules run),
  // num_reso "0" for a concept of type "E", clears COD_DIAR for a paternity licence, enables
  // the work-accident picker ZPFldAtep for an ATR concept that asks for the report (another
  // ATR concept leaves it as it is) and disables it for every other type.
  void QryNmIncapcod_concValidate(TField& Sender);
  // Change of cod_conc: a stored record being edited (FState dsEdit) keeps its concept,
  // Exception "Código de Incapacidad No Puede Ser Modificado!!" (cancelling the edit brings the
  // stored concept back).
  void QryNmIncapcod_concChange(TField& Sender);

  // ---- Record life cycle and server mirror (life_cycle.cpp) ----------------------------------
  // Handlers of QryNmIncap (QryIncRecla fires the same ones; they always work on QryNmIncap).
  // The server properties CambioDatos, Modificar and AuEps180 follow gBoCambiosDatos,
  // gBoModificar and AuEps180Autorizado at a new record, before an edit, after a post, after a
  // cancel and on a reconcile error, and only there. Without a linked main form the screen parts
  // are skipped and the user code is the session's gStCodiUsua.
  //
  // New record: clears the reconcile, notice and authorisation marks; defaults (state "A", the
  // current company, payment "S" or, in country 2, "N" with base and value 0, observations
  // "REG. INCAP ", today's date as start, the "N" indicators, the country-6 defaults) and the
  // audit columns (user, the server's time, "A", sequence 0); both marks and all three server
  // properties false; unlocks base, value and their buttons on the form. AutoCalcFields is off
  // while the defaults are written and on afterwards, also when a write fails.
  void QryNmIncapNewRecord(TDataSet& DataSet);
  // The movement-permission check of the current row ("COD_EMPL"; its error stops the edit),
  // both marks and their properties false, FState := dsEdit.
  void QryNmIncapBeforeEdit(TDataSet& DataSet);
  // Closes QryVerificar; CambioDatos and Modificar take the marks' values.
  void QryNmIncapAfterPost(TDataSet& DataSet);
  // After cancel and before refresh: the marks and the three properties false, QryVerificar
  // closed, the payment check box and column unlocked, and every unapplied change of
  // QryNmIncap's change log discarded.
  void QryNmIncapAfterCancel(TDataSet& DataSet);
  // Sends the request flags (EnviarBanderas); a non-empty answer is shown once as a warning
  // ("Se Presento el siguiente error " CR LF answer, caption "Incapacidades. ").
  void QryNmIncapAfterApplyUpdates(TClientDataSet& DataSet);
  // A post error about the ATEP date (its upper-case text in the message) is shown and empties
  // fec_desd, fec_hast and fec_inic; the post still fails with it. Any other error is raised
  // again with the same message.
  void QryNmIncapPostError(TDataSet& DataSet, EDatabaseError& E, TDataAction& Action);
  // A failed insert or modification stays in the log (skip) and the record goes back to edit
  // for the user to correct and save again: gBoReconsileEror set, the module permission "S"
  // while the edit starts and its value restored afterwards (also when the edit raises),
  // FState dsInsert for an insert and dsEdit for a modification (so that the retry of a
  // modification keeps the checks of an edit), gBoCambiosDatos back to its value at the save
  // attempt (and CambioDatos with it), the screen checks run. A failed deletion is undone (the
  // row is back, nothing goes to edit). Then Exception with the server's message is raised.
  void QryNmIncapReconcileError(TClientDataSet& DataSet, EReconcileError& E,
                                TUpdateKind UpdateKind, TReconcileAction& Action);
  // Shows the server's message and raises Exception with it; the action stays as it is.
  void QryEmpleadoReconcileError(TClientDataSet& DataSet, EReconcileError& E,
                                 TUpdateKind UpdateKind, TReconcileAction& Action);
  // Audit columns of a recovery-claim header being inserted ("A") or edited ("M").
  void QryNmRecinBeforePost(TDataSet& DataSet);
  // Reopens the mail recipients (QryGnCorno).
  void QryGnInfnoAfterOpen(TDataSet& DataSet);
  // The application server's date and time (member BuscarFechaServidor). Server errors
  // propagate.
  TDateTime BuscarFechaServidor();
  // Sends the five request flags, in their order, through QryNmIncap's data request and
  // answers the server's text ("" is success). The save rules and the after-apply handler call
  // it; it changes none of the flags.
  std::string EnviarBanderas();

  // ---- Dates and day counts (date_rules.cpp) ---------------------------------------------------
  // Whether pDate lies in a period whose payroll is already accumulated for the record's
  // contract (the current row of QryNmContr): on or before the AAAAMMDD date of its
  // observations obs_erva, or, with blank observations and pDate in the month of fec_cont, on
  // or before fec_ingr. Blank observations in another month raise "El campo Observación de
  // Contratos es nulo, y se requiere fecha del último acumulado en formato AAAAMMDD."; text that
  // is not such a date raises EConvertError.
  bool EsFechaAcumulada(TDateTime pDate);

  // ---- Employee, contract and paying entity (employee_rules.cpp) ------------------------------
  // Validation of cod_empl: the movement-permission check, the employee's contracts
  // (QryEmpleado; "La Identificación [<code>] ... No Existe." when none), the several-contracts
  // question when Z0000070 is "S" and no contract is keyed (No empties cod_empl and cancels
  // silently), the contract (the first active one, or the first of QryEmpleado; a keyed one
  // must be one of the employee's, else "El Contrato [<nro>] no pertenece al Empleado
  // [<code>]"), its prototype group (required), the social-security row (payment indicator),
  // the default entity, the group's specific parameters (required) and des_di31.
  void QryNmIncapcod_emplValidate(TField& Sender);
  // Validation of nro_cont: with an employee, reopens QryEmpleado; a cleared contract sets
  // des_di31 from the contract's group and takes the first contract ("Empleado No Tiene
  // Contratos Activos en La Empresa!!!" when there is none).
  void QryNmIncapnro_contValidate(TField& Sender);
  // Validation of tip_inca: the default entity, and the parental-leave controls of the form.
  void QryNmIncaptip_incaValidate(TField& Sender);
  // Validation of cod_enti: a code must be in the company's list of its kind (EPS for the
  // health types, ARP for the others); a code that is not is refused and cod_enti emptied.
  void QryNmIncapcod_entiValidate(TField& Sender);
  // The default paying entity: the contract's EPS or ARP affiliation, by type and country.
  void VerificarEntidades();
  // Whether the prototype group discards day 31 (NM_PASSO.DES_DI31 = "S" for the company).
  bool DesDia31(int16_t pSmCodGpro);

  // ---- Attachments (attachments.cpp) ---------------------------------------------------------
  // Handlers of QryGnArchi, the rows of GN_ARCHI of the current incapacity (program "ZNMINCAP",
  // module "NM"). The files go to the company's store as QryGnPazol (GN_PAZOL, opened here for
  // the current company when it is closed or on another one) says: USA_RFTP "S" the FTP server
  // (the main form's FTP client, a TZFtpClient, with the deciphered FTP_PASS), else the folder
  // ARC_PHAT. A stored name (NOM_ARCH + EXT_ARCH) must be one plain file name; a name with
  // directory parts is refused before anything is written.
  //
  // New row: "No Existe Registro de Empleado" without cod_empl; gInSecueP := the employee's
  // highest RMT_ARCH of the program (over every incapacity and company) + 1, or 1; audit
  // columns (user, server time, "A"), company, employee, rmt_inca, "NM", "ZNMINCAP",
  // RMT_ARCH 0, COD_ARCH <employee>_ZNMINCAP_<gInSecueP>, NUM_ARCH null.
  void QryGnArchiNewRecord(TDataSet& DataSet);
  // Audit columns of an edited row: user, server time, "M".
  void QryGnArchiAfterEdit(TDataSet& DataSet);
  // Stores the file gsArcAux (nothing when it equals NOM_ARCH, trimmed, and gSPhatMemorandos
  // is empty). FTP: "No se ha podido conectar con el servidor <host>" when the client cannot
  // log in; a failed directory change or upload raises the client's error; either refuses the
  // post. Folder: created with its parents (nothing copied when that fails, NOM_ARCH is empty or
  // gSPhatMemorandos is empty); a failed copy shows "Problemas transfiriendo archivo..!!",
  // empties NOM_ARCH and gSPhatMemorandos, and the row is stored.
  void QryGnArchiBeforePost(TDataSet& DataSet);
  // Once the server has stored the row (right here when the dataset does not apply to a
  // server), counts the incapacity's attachments (QryGnArchiBk): the dialog's BtnArchivo is
  // enabled with one or more, disabled with none (and the form's SpeedButtonDctos comes to the
  // front).
  void QryGnArchiAfterPost(TDataSet& DataSet);
  // gStNomArcBor := the stored name (FTP) or its path in the folder; empty when the row has no
  // plain file name (nothing to remove).
  void QryGnArchiBeforeDelete(TDataSet& DataSet);
  // The file is removed once the server has removed the row (right here when the dataset does
  // not apply to a server): FTP errors raise (the file stays), a folder file that cannot be
  // removed is ignored. BtnArchivo follows whether rows remain.
  void QryGnArchiAfterDelete(TDataSet& DataSet);
  // The work above that waits for the server: done only when the apply left no change behind.
  void QryGnArchiAfterApplyUpdates(TClientDataSet& DataSet);
  // Copies the stored file of QryGnArchi's current row to the local path `destino` (the
  // attachment dialog's "Ver Archivo"): from the FTP server (connection errors as above; the
  // client's error when the file cannot be read) or from the folder ("No se encontró el archivo
  // <name> en la carpeta de archivos" when it is not there). A row without a plain stored name
  // raises "El registro no tiene archivo".
  void CopiarArchivoAdjunto(const std::string& destino);

  // ---- Shared state ----------------------------------------------------------------------------
  // Written and read by the rules and the main form; all start zero, false or empty.
  TDataSetState FState = dsInactive;  // the record's editing state as the rules see it
  int16_t gSmPaiEmpr = 0;             // country of the current company
  int32_t gInNumDiaX180 = 0;          // day count of the third milestone (180, or 184 country 5)
  std::string gStNomEPS;              // the health insurer's name in messages
  int16_t gSmCodVact = 0;             // vacation concept
  int16_t gSmCodAdic = 0;             // additional vacation concept
  // Copies of general parameters (the company change writes them).
  std::string gStZ0000120;  // "S"/"N": payment start date not editable
  std::string gStZ0000070;  // "S"/"N": several contracts
  bool gZ0000008 = false;
  bool gZ0000200 = false;
  std::string gZ0000210;  // a user code
  bool gZ0000224 = false;
  bool gBoZ0000287 = false;
  std::string gStZ0000357;  // "S"/"N": the 30-day limit
  int32_t gInZ0000419 = 0;
  // QryNmIncap's statement as streamed, trimmed (creation handler).
  std::string gStSqlOrig;
  bool gBoCambiosDatos = false;        // mirrored to the server property CambioDatos
  bool gBoCambiosDatosBefore = false;  // gBoCambiosDatos at the last save attempt
  bool gBoModificar = false;           // mirrored to the server property Modificar
  bool gBoLiqProrro100 = false;        // mirrored to LiqProrro100 by its writers
  bool gBoDia31Pagos = false;          // mirrored to Dia31Pagos by its writer
  TDateTime gDtFechaInicio = 0;        // end date of the previous incapacity of the chain
  bool gBoLupaProrroga = false;        // the extended incapacity was picked by look-up
  int32_t gInRmtInca = 0;              // ... and its sequence
  // The five request flags, in the order they travel.
  bool gBoInsRecin = false;
  bool gBoCambFecVenc = false;
  bool gBoValFecAuns = false;
  bool gBoTieneVacaciones = false;
  bool gBoHastaFecVenc = false;
  bool gBoReconsileEror = false;  // the last apply ended in a reconcile error
  bool gBoShowAviso = false;      // a day notice was already shown for this record
  // Key of the last save.
  double gExCodEmpl = 0;
  std::string gStNroCont;
  int16_t gSmCodConc = 0;
  // ATEP sequence and form number of the current record.
  int32_t gInRmtAcci = 0;
  std::string gStNroForm;
  // Attachment state.
  std::string gsArcAux;
  std::string gSPhatMemorandos;
  std::string gSPhatArchivos;
  int32_t gInSecueP = 0;
  std::string gStNomArcBor;
  // The company's tax number (the main form's set-up writes it).
  std::string gStNIT;
  // The vacation calendar is used for day walks (the main form's set-up clears it).
  bool gActVacadia = false;
  // The tax number of the one company for which the payment-date rule and the real-days count
  // take their special branch. A setting: taken at creation from the environment variable
  // ZN_NIT_ESPECIAL (empty when unset); a host may also assign it.
  std::string gStNitEspecial;

  // ---- Datasets (stream order) ------------------------------------------------------------------
  SClientDataSet* QryNmIncap = nullptr;
  SClientDataSet* QryBiEmple = nullptr;
  SClientDataSet* QryRmtDiasn = nullptr;
  SClientDataSet* QryNmPainc = nullptr;
  SClientDataSet* QryNmParco = nullptr;
  SClientDataSet* QryNmConce = nullptr;
  SClientDataSet* QryNmProto = nullptr;
  SClientDataSet* QrySumaPreno = nullptr;
  SClientDataSet* QryNmAutolAnt = nullptr;
  SClientDataSet* QryRmtInca = nullptr;
  SClientDataSet* QryBorrar = nullptr;
  SClientDataSet* QryNmPares = nullptr;
  SClientDataSet* QryNmDiasn = nullptr;
  SClientDataSet* QryNmNoved = nullptr;
  SClientDataSet* QryConce = nullptr;
  SClientDataSet* QryNmPerio = nullptr;
  SClientDataSet* QryVerIncap = nullptr;
  SClientDataSet* QryNmEntid = nullptr;
  SClientDataSet* QryGnUsuar = nullptr;
  SClientDataSet* QryVerificar = nullptr;
  SClientDataSet* QryNmCuentEPS = nullptr;
  SClientDataSet* QryNmContr = nullptr;
  SClientDataSet* QryNmBenes = nullptr;
  SClientDataSet* QryNmCuentARP = nullptr;
  SClientDataSet* QryNmEntidARP = nullptr;
  SClientDataSet* QrySoCodia = nullptr;
  SClientDataSet* QryGnCalen = nullptr;
  SClientDataSet* QryNmGprot = nullptr;
  SClientDataSet* QryConceptos = nullptr;
  SClientDataSet* QryUpdateDiasVacaciones = nullptr;
  SClientDataSet* QryUpdateAusenVacaciones = nullptr;
  SClientDataSet* QryNmAplva = nullptr;
  SClientDataSet* QryNmVacac = nullptr;
  SClientDataSet* QrySecAplva = nullptr;
  SClientDataSet* QryNmAplaz = nullptr;
  SClientDataSet* QryNmAutol = nullptr;
  SClientDataSet* QryNmAutolC = nullptr;
  SClientDataSet* QryNmAutolN = nullptr;
  SClientDataSet* QryInsDiasn = nullptr;
  SClientDataSet* QryInsAusen = nullptr;
  SClientDataSet* QryInsNoved = nullptr;
  SClientDataSet* QryInsAplva = nullptr;
  SClientDataSet* QryNmEparc1 = nullptr;
  SClientDataSet* QryNmAutodc = nullptr;
  SClientDataSet* QryNmAutodN = nullptr;
  SClientDataSet* QryContratos = nullptr;
  SClientDataSet* QryNmAusen = nullptr;
  SClientDataSet* Qry_GnEmpre = nullptr;
  SClientDataSet* QryNmDiasnV = nullptr;
  SClientDataSet* QryNmAusenV = nullptr;
  SClientDataSet* QryNmNovedV = nullptr;
  SClientDataSet* QryGnEmpre = nullptr;
  SClientDataSet* QryNmAplProto = nullptr;
  SClientDataSet* QryBusDiasn = nullptr;
  SClientDataSet* QryVista = nullptr;
  SClientDataSet* QryIncap = nullptr;
  SClientDataSet* QryNmPares1 = nullptr;
  SClientDataSet* QryNmEparc = nullptr;
  SClientDataSet* QryNmPimss = nullptr;
  SClientDataSet* QryContrMex = nullptr;
  SClientDataSet* QryCalBaseExt = nullptr;
  SClientDataSet* QryValConc = nullptr;
  SClientDataSet* QryValSegMex = nullptr;
  SClientDataSet* QryNmParam = nullptr;
  SClientDataSet* QrySoInarp = nullptr;
  SClientDataSet* QryNmPaincCodConc = nullptr;
  SClientDataSet* QryGnCalenLicPate = nullptr;
  SClientDataSet* QrySoEpact = nullptr;
  SClientDataSet* QryNmPasso = nullptr;
  SClientDataSet* QryNmSadin = nullptr;
  SClientDataSet* QryGnInfno = nullptr;
  SClientDataSet* QryDatosCorreo = nullptr;
  SClientDataSet* QryGnCorno = nullptr;
  SClientDataSet* QryNmConcInc = nullptr;
  SClientDataSet* QryCalenEmpl = nullptr;
  SClientDataSet* QryGnCalenLicPate1 = nullptr;
  SClientDataSet* QryNmPrototipoSalario = nullptr;
  SClientDataSet* QryNmParss = nullptr;
  SClientDataSet* QryNmPocof = nullptr;
  SClientDataSet* QryNmCoips = nullptr;
  SClientDataSet* QryTemporal = nullptr;
  SClientDataSet* QryNmDetin = nullptr;
  SClientDataSet* QryNmRecin = nullptr;
  SClientDataSet* QryNmMovii = nullptr;
  SClientDataSet* QryEmpleado = nullptr;
  SClientDataSet* QryNmHcuen = nullptr;
  SClientDataSet* QryNmHcuenArp = nullptr;
  SClientDataSet* QryGnModul = nullptr;
  SClientDataSet* QryGnPermi = nullptr;
  SClientDataSet* QryGnPazol = nullptr;
  SClientDataSet* QryGnArchi = nullptr;
  TClientDataSet* QryGnArchiBk = nullptr;
  SClientDataSet* QryNmDetre = nullptr;
  SClientDataSet* QryGnPronc = nullptr;
  TClientDataSet* QryGnDigif = nullptr;
  TClientDataSet* QryGnCcost = nullptr;
  SClientDataSet* QryNmContrA = nullptr;
  SClientDataSet* QryIncRecla = nullptr;
  SClientDataSet* QryNmDcaes = nullptr;
  SClientDataSet* QryNmConcTipNom = nullptr;
  SClientDataSet* QryNmPeran = nullptr;
  SClientDataSet* QryNmPavac = nullptr;
  SClientDataSet* QryNmIncapC = nullptr;
  SClientDataSet* QryGnPsegu = nullptr;
  SClientDataSet* QryNmEncar = nullptr;
  SClientDataSet* QryGnMoned = nullptr;
  SClientDataSet* QrySoAreas = nullptr;
  SClientDataSet* QryDiaTotales = nullptr;
  SClientDataSet* QryDiaTotales2 = nullptr;
  SClientDataSet* QryDiaTotales3 = nullptr;

  // ---- Data sources ----------------------------------------------------------------------------
  TDataSource* DtsNmConce = nullptr;  // on QryNmConce
  TDataSource* DtsNmParco = nullptr;  // on QryNmParco
  TDataSource* DtsGnInfno = nullptr;  // on QryGnInfno
  TDataSource* DtsGnArchi = nullptr;  // on QryGnArchi

  // A persistent field of QryNmIncap by name (case-insensitive); raises EDatabaseError
  // "Field '<name>' not found".
  TField& IncapField(std::string_view name) const { return QryNmIncap->FieldByName(name); }

 private:
  void CreateDataSets();
  void CreateIncapFields();
  void CreateIncRecla();
  Variant ReadDigiFlag(const std::string& pStCodVari);
  // Binds the life-cycle handlers and the employee rules (called by DataModuleCreate).
  void BindLifeCycleHandlers();
  void BindEmployeeRules();
  void BindAttachmentHandlers();
  void RemoveAttachmentFile();
  void CountAttachments();
  void ValidarEntidadPais();
  void AsignarEntidadEPS();
  void AsignarEntidadARP();

  std::vector<std::unique_ptr<TClientDataSet>> owned_datasets_;
  std::vector<TClientDataSet*> datasets_;
  std::vector<std::unique_ptr<TDataSource>> data_sources_;
  IMainFormLink* main_form_ = nullptr;
  // Attachment work that waits for the server's apply of QryGnArchi.
  bool archivo_por_borrar_ = false;  // remove the deleted row's file
  bool contar_adjuntos_ = false;     // count the incapacity's attachments after a post
};

// The instance of the load (see the file comment); nullptr while none exists.
extern TDtmNmIncap* DtmNmIncap;

}  // namespace zn
