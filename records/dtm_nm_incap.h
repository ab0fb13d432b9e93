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
#include <functional>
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
class TDtmGnLibre;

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

  // ---- Auxiliary concept, vacation and value methods (aux_methods.cpp) ------------------------
  // Operations of the module's public surface that no screen or rule calls. The company is the
  // main form's gStCodEmpr (else the current company).
  // The next novelty sequence of concept pSmCodConc for the current incapacity's employee and
  // contract (NM_NOVED, through QryTemporal): the highest sec_conc + 1, or 1.
  Variant GenerarSecuencialConcepto(int16_t pSmCodConc);
  // Copies the current row of QryUpdateDiasVacaciones (opened by the caller) into its absence
  // (NM_AUSEN of the same RMT_DIAS, through QryUpdateAusenVacaciones), when there is one.
  void ActualizarDiasAusentimosVacaciones();
  // Reopens QryNmVacac on the current incapacity's vacations from pDtFechaControl on.
  void AbrirVacaciones(TDateTime pDtFechaControl);
  // Validation of the reserved field cod_diag (bound to no field): with a value and a reserved
  // diagnosis COD_DIAR, "Código de Diágnostico No Existe en La Base de Datos!!!".
  void QryNmIncapcod_diagValidate(TField& Sender);
  // A packed, enciphered secret (platform/host/gn_funci.h): unpacked, its first character
  // dropped, the rest deciphered.
  std::string Desencriptar(const std::string& pStString);
  // Whether the server's database (only Oracle) has an incapacity view; false on every other
  // driver, without a query.
  bool ManejaVistaOracle();
  // The extra base of a protocol's accumulations in a window (QryCalBaseExt): a concept marked
  // INC_VARI "S" adds only the value of its quantity above the contract's limit MAX_HEXP (the
  // current row of QryNmPares1), any other adds its whole value. Failures raise "Error
  // Calculando Base Extra!!!\r" and the reason.
  void CalculoBaseExtra(double pReCodEmpl, const std::string& pStNroCont, TDateTime pDtFecInic,
                        TDateTime pDtFecFina, int16_t pSmCodProt, double& pDoValBase);
  // A concept's accumulated and pre-payroll values in a window (QryValConc); 0 on any failure.
  double ValorConcepto(double pReCodEmpl, const std::string& pStNroCont, TDateTime pDtFecInic,
                       TDateTime pDtFecFina, int16_t pSmCodConc);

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
  // Every property it changes is journaled (see DeshacerCamposProtegidos).
  void ValidarCampos();
  // Gives every control, grid column, field and query-by-example exclusion that ValidarCampos
  // changed since the last call the value it had before, latest change first, and empties the
  // journal. The company change calls it before it applies the next company's rows, so that
  // one company's protections do not stay on the screen of another. Unlinking the main form
  // drops the journal.
  void DeshacerCamposProtegidos();

 private:
  std::vector<std::function<void()>> protected_undo_;

 public:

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
  // Field rules of the record's dates and day count, bound by BindDateRules. While a field's
  // validation runs the field reads as the value being keyed; a refusal raises Exception with
  // its fixed text and the field keeps its old value.
  //
  // Start date: refuses a start after the end ("Fecha de Inicio es inconsistente con la Fecha
  // final de la Incapacidad!!!!"), an extension that starts on or before gDtFechaInicio, a
  // start after a payment date it cannot move, a record without employee or concept, a start
  // before the hiring date DtfFecIngr and a missing diagnosis when GN_MODUL asks for one; moves
  // an earlier payment date to the start and takes the paying entity from the affiliation
  // history (both only for a record keyed by hand, NRO_INTR empty).
  void QryNmIncapfec_desdValidate(TField& Sender);
  // Change of the start: payment date and lactation end (start + 6 months - 1 day) for a record
  // keyed by hand, the end date from the day count (start + days - 1) or from the paternity
  // licence of the concept (working days of the company calendar, or SumaAFechaComerc), the
  // country-6 yearly total, the paying entity, and the payment-date controls when MAN_NATR is
  // "S" (disabled again for a start in an accumulated period). Marks the record changed.
  // Also called by the incapacity-type rules with the start-date field as sender.
  void QryNmIncapfec_desdChange(TField& Sender);
  // End date: refuses an end before the start ("Fecha Final es inconsistente con la Fecha
  // Inicial de la Incapacidad!!!!"); writes the inclusive count end - start + 1 into num_dias
  // when it differs, and detaches the day count's handlers when it is already equal.
  void QryNmIncapfec_hastValidate(TField& Sender);
  // Change of the end: marks the record changed, stores the inclusive count, runs the extension
  // chain and re-attaches the day count's handlers on every exit path (also when a step raises).
  void QryNmIncapfec_hastChange(TField& Sender);
  // Day count: refuses a count that is not a whole number of at least 1 ("El Número de Días de
  // la incapacidad debe ser un número entero mayor que cero.") and, in country 1 (pai_empr of
  // Qry_GnEmpre), more than 240 days; with both dates, clears base and value, sets the end
  // date, and runs the country-6 yearly total or the extension chain; then the diagnosis check.
  void QryNmIncapnum_diasValidate(TField& Sender);
  // Change of the day count: the end date from start and count, the country-6 total or the
  // extension chain, the diagnosis check.
  void QryNmIncapnum_diasChange(TField& Sender);
  // Change of the payment date: marks the record changed (for the special company of
  // gStNitEspecial only when base and value are set and liquidated days, absences and
  // novelties of the concept exist).
  void QryNmIncapfec_inicChange(TField& Sender);
  // Number of the extended incapacity: with the flexible parental licence chosen on the form
  // (DbRgpTiplicp's first item), moves the licence so that it overlaps the last days / 2 days of
  // the incapacity of that number and keeps the day count. Does not run again while it runs.
  void QryNmIncapNUM_INPRValidate(TField& Sender);

 private:
  // Binds the rules above and the extension chain's (called by DataModuleCreate).
  void BindDateRules();
  // The two states of the day count's handlers (see QryNmIncapfec_hastValidate).
  void AttachDayCountHandlers();
  void DetachDayCountHandlers();
  // gBoCambiosDatos and the server property CambioDatos true.
  void MarcarCambiosDatos();
  // The paying entity of the start date from the health or risk affiliation history.
  void EntidadPorHistorico();
  // Raises " Seleccione el Código de Diagnostico  !!!" when GN_MODUL requires a diagnosis and
  // the record has none.
  void ValidarDiagnostico();
  // Country 6: num_diat := count + the stored days of the employee in the start's year; the
  // base and gDtFechaInicio from the year's latest incapacity (QryVerificar).
  void TotalDiasAnoPeru(double count);
  // The paternity licence's end for `start` from the concept's parameters; `found` false when
  // the concept has no paternity licence (or no parameters). 0 when the calendar has no
  // working day in the window.
  TDateTime FinLicenciaPaternidad(TDateTime start, bool& found);
  // Positions QryNmContr on the record's contract (reopens it when it stands on another one);
  // false when the record has no employee and contract or the contract does not exist.
  bool ContratoDelRegistro();
  // The host's date functions (DtmGnLibre, or a module-local instance when the host has none).
  const TDtmGnLibre& GnLibre() const;
  bool num_inpr_validando_ = false;  // QryNmIncapNUM_INPRValidate is running

 public:
  // ---- Extension chain and day notices (chain_rules.cpp) ---------------------------------------
  // Validation of ind_prga: any value but "N" needs employee ("No Existe Identificación del
  // Empleado Para Verificar Incapacidades!!!"), type and start date.
  void QryNmIncapIND_PRGAValidate(TField& Sender);
  // The extension chain. "N": not an extension (liq_100p "N"; without parental-licence type
  // num_inpr and, outside country 6, num_diat cleared). "S": finds the predecessor in
  // QryVerificar (the sequence gInRmtInca when gBoLupaProrroga is set, else the latest
  // incapacity of the employee and contract that starts on or before this one, of the same type
  // and disease group or diagnosis, never the record itself), refuses a missing predecessor, a
  // changed disease group and a gap of more than 30 days after its end ("No Es posible
  // Prorrogar ninguna Incapacidad Para Este Empleado!!!"), copies its base, asks the server's
  // "DiasProrroga" for num_diat and num_inpr, sets gDtFechaInicio to its end and asks the day
  // notice once per record. Any other value does nothing. A run started while one is running
  // (through the rules it writes) is skipped.
  void QryNmIncapIND_PRGAChange(TField& Sender);
  // Validation of NUM_IREC: no check.
  void QryNmIncapNUM_IRECValidate(TField& Sender);

 private:
  // Country 6: the server's "CalcularDiasTotalesPeru" total for the record; replaces num_inpr
  // by the initial number the server gives when it differs. The server's error text raises.
  double ConsultarDiasTotalesPeru();
  void ConsultarPredecesorLupa();
  void ConsultarPredecesorFecha();
  void AvisosDias(double total);
  // Runs a remote function through the main form (or the record's connection without one);
  // raises Exception with the server's error text on failure.
  Variant FuncionRemota(const std::string& name, const Variant& params);
  bool cadena_activa_ = false;  // QryNmIncapIND_PRGAChange is running

 public:
  // ---- Auxiliary day and date calculations (day_calculations.cpp) ------------------------------
  // Public calculations over the company calendar and the payroll tables (no rule calls them).
  // The calendar walks raise "No Existe Calendario Definido para esta Empresa!!!" when the
  // calendar has no row from the start and "No Existe Calendario Definido para Calculo de Días
  // Habiles!!!" when it ends before the walk does.
  //
  // Incapacity value by type: the larger of the minimum-wage value and the entity's share of
  // the base for the days the entity pays (IGE, IGH, ATR, EPR: NumDiasInc - NumDiasEmpl; LMA:
  // NumDiasInc); 0 for another type. Country 5 takes gDoValBasMex as base when it is positive.
  double CalDias(const std::string& TipInca, long double SalMiniLeg, long double NumDiasInc,
                 long double NumDiasEmpl, double ValBase);
  // Working days of the contract's calendar from pDtFecInic to pDtFecFina, and their hours by
  // the contract's tip_remu ("C" 8 a day, "M"/"P" 4, a number that many, else 0).
  void CalcularDiasReales(TDateTime pDtFecInic, TDateTime pDtFecFina, int16_t& pSmDiaHabil,
                          long double& pExNumHora);
  // The date of the pSmDiaHabil-th working day from pDtFecInic and the calendar days used.
  void CalcularFecha(TDateTime pDtFecInic, int16_t pSmDiaHabil, TDateTime& pDtFecFina,
                     int16_t& pSmNumDias);
  // The date of the pSmDiaHabil-th calendar row of the normal calendar from pDtFecInic.
  void CalcularFechaAusen(TDateTime pDtFecInic, int16_t pSmDiaHabil, TDateTime& pDtFecFina,
                          int16_t& pSmNumDias);
  // The pSmNumDias-th working day of the vacation calendar from pDtFecCalc (the zero date for
  // 0 or less).
  TDateTime SumarDiasHabiles(TDateTime pDtFecCalc, int16_t pSmNumDias);
  // Whether NM_AUTOL holds an incapacity novelty of the employee for that process date.
  bool ExisteNovedadIncapacidad(long double pExCodEmpl, TDateTime pDtFecha);
  // With INC_D31N "S": whether the start's month has a 31st on or before pFecFina, or
  // pFecFina is a 31st. False otherwise.
  bool ExisteDia31enFechas(TDateTime pFecInic, TDateTime pFecFina);
  // Whether the liquidated period that ends on pDtFecInic holds a day 31.
  bool VerificaContinuidadEnDias(int16_t pSmCodEmpr, long double pExCodEmpl,
                                 const std::string& pStNroCont, TDateTime pDtFecInic);
  // Whether an older liquidated period contiguous with the latest one (ending on or before
  // pDtFecInic) holds a day 31, walking back while the periods are contiguous.
  bool ExisteDesplazamientoDia31(int16_t pSmCodEmpr, long double pExCodEmpl,
                                 const std::string& pStNroCont, TDateTime pDtFecInic);
  // The latest value (NM_HOCOF) of fixed concept pSmNumConc of the record's employee and
  // contract dated on or before pDtFecPago; 0 when none.
  double ValorOtroConceptoFijo(int16_t pSmNumConc, TDateTime pDtFecPago);
  // The previous and the current two-month period of a liquidation date.
  void FechasBimestreMexico(TDateTime pDtFecLiqu, TDateTime& pDtFecInic, TDateTime& pDtFecFina,
                            TDateTime& pDtFecInba, TDateTime& pDtFecFiba);
  // A base value for country 5 (never written by the module).
  double gDoValBasMex = 0;

 private:
  // Positions QryNmGprot on the contract's prototype group and reopens QryGnCalen for calendar
  // type `tipc` and initial `initial` from `from`; raises the no-calendar message when empty.
  void AbrirCalendario(int tipc, const std::string& initial, TDateTime from);

 public:

  // ---- Employee, contract and paying entity (employee_rules.cpp) ------------------------------
  // Validation of cod_empl: the movement-permission check, the employee's contracts
  // (QryEmpleado; "La Identificación [<code>] ... No Existe." when none), the several-contracts
  // question when Z0000070 is "S" and no contract is keyed (No empties cod_empl and cancels
  // silently), the contract (the first active one, or the first of QryEmpleado; a keyed one
  // must be one of the employee's, else "El Contrato [<nro>] no pertenece al Empleado
  // [<code>]", except on a new record, which then takes the employee's contract as for an
  // empty one), its prototype group (required), the social-security row (payment indicator),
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

  // ---- Save rules (save_rules.cpp) -----------------------------------------------------------
  // Before post of QryNmIncap (and QryIncRecla, which fires it on QryNmIncap's fields). The
  // ordered checks of a save; the first that fails raises Exception with its text and the post is
  // refused with the record as keyed; a No to the vacation question cancels silently (Abort).
  // At the start the contract (QryNmContr) and the concept's parameters (QryNmPainc) are put on
  // the record's own rows. In order: the incapacity number; the 30-day limit (Z0000357); the
  // contingency of country 6; the state transitions and the whitelists of approved and
  // pending-transcription records; correction-only changes; a pending transcription (its
  // whitelist, flags 1 on, 4 and 5 off, straight to the assignments); the parental-leave type;
  // the filing date; the consistency with the extended incapacity (QryVerificar); the vacation
  // overlap (flag 4); the correction question; flags 1, 2, 5 off and 3 from ChbValAusFecPago; for
  // a row not stored yet the recovery-claim question (flag 1) and the apprentice question (flag
  // 2); the key of the save; the several-contracts notice; the day milestones of an "IGE"; the
  // fixed-term contract's expiry (flag 5; a contract without expiry is not before the end); the
  // overlapping assignments (Z0000008); the audit of a stored row (act_esta "M", the user, the
  // server's time); the child-licence days. The request flags reach the server once from here
  // (when a path decides them) and once more after the apply.
  void QryNmIncapBeforePost(TDataSet& DataSet);
  // Binds the before-post, before-delete and after-delete handlers (creation handler).
  void BindSaveRules();

 private:
  // The approved-record whitelist: a data field outside the 20 names (and the four that a change
  // of TIP_LICP frees) whose value changed, also to or from null, raises.
  void ValidarCamposModificables();
  // The pending-transcription whitelist against the stored copy QryNmIncapC (reopened on the
  // record's key when closed): a data field outside the 17 names that differs, also by being
  // cleared, raises.
  void ValidarCamposTranscripcion();
  // NUM_LICP := the child-licence days (country 1, "IGE", concept with LIC_NINO "S").
  void CalcularDiasLicenciaNinez();
  int ContarDiasLicencia();
  // Save-rule steps.
  void PosicionarContratoYConcepto();
  void ValidarEstadoIncapacidad();
  void ValidarVacaciones();
  void ValidarEncargos();
  bool RegistroNuevo() const;

 public:
  // ---- Day milestones (milestones.cpp) -------------------------------------------------------
  // The milestone step of a save of an "IGE": the first milestone (60, 120, gInNumDiaX180, 360,
  // 541 days; 340 in country 6) that num_diat crosses with this incapacity asks whether to keep
  // its compliance date (Z0000224 keeps it without asking) and stores it.
  void ValidarHitosIncapacidad();

 private:
  // FEC_CUMP := fec_hast - pFlDias; LblFecCum2 shows the caption with "180" read as
  // gInNumDiaX180; the 180-day caption also sets FEC_D180.
  void AsignarFechaCumplimiento(const std::string& pStCaption, double pFlDias);

 public:
  // ---- Deletion and annulment (deletion.cpp) -------------------------------------------------
  // Before delete of QryNmIncap (and QryIncRecla; it works on QryNmIncap's current record). Every
  // check first: the movement permission, the accumulated-payroll question (only for the user
  // named by Z0000210; No cancels silently), recovery records or a closed recovery claim
  // refuse. Then one call of the server's "BorrarRegistro" does every change in one
  // transaction: this incapacity's claim detail given back (unless Z0000224), the claim header
  // released, the day and absence rows removed and the row deleted, or, when accumulated,
  // annulled (state "C"). An annulment is told to the user, the list shows the new state and
  // the deletion is cancelled; a deletion leaves the dataset without sending it again.
  void QryNmIncapBeforeDelete(TDataSet& DataSet);

 private:
  void QryNmIncapAfterDelete(TDataSet& DataSet);
  bool borrado_en_servidor_ = false;  // the server removed the row being deleted

 public:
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

  // ---- Calculated fields and record display (calc_fields.cpp) ----------------------------------
  // OnCalcFields of QryNmIncap, also bound to QryIncRecla (which has no calculated fields: fired
  // there it does nothing). Fills the 21 calculated fields of the record being calculated, which
  // is the record at the cursor or a row read in place (the grid's visible page,
  // TDataSet::ReadRecord), always from that row's own values (company, employee, contract,
  // concept and type, diagnosis, IPS):
  //   concept name; paying entity from the health list (IGE, IGH, LMA, and ATR in country 2) or
  //   the risk list; employee names and internal code ("NO EXISTE EN BASE" for a removed
  //   employee; while a new record is keyed, FState dsInsert, Exception "Identificación No
  //   Existe en La Base de Datos!!"); the contract's cost centre (0 when empty) and its name,
  //   entry date, normal calendar and initials; diagnosis and disease-group names; the ATEP
  //   sequence, form number and date (only for an ATR concept that asks for the report, never
  //   while a new record is keyed); country 6: the days after the start year's 31 December;
  //   IPS name ("NO EXISTE IPS" for an unknown code); specific parameter and risk area.
  // Cost: a stored row still as the list query fetched it takes the display columns that query
  // selects (TDataSet::FetchedValue); anything else (a record being keyed, a changed row, a
  // display column the query left empty) is looked up once per key and company and kept
  // (company-wide lists: QryConceptos, QryNmEntid, QryNmEntidARP, Qry_GnEmpre, QrySoCodia,
  // QryNmPainc, searched without moving; per-key rows: private copies of QryBiEmple,
  // QryCalenEmpl, QryGnCcost, QryNmPares, QrySoAreas, QrySoInarp, QrySoEpact, QryNmCoips, so
  // that reading the grid moves none of the datasets the rules work on). AutoCalcFields is off
  // while it runs and on afterwards, so edits recalculate from the first calculation on. Any
  // failure is raised again as Exception with the same message.
  void QryNmIncapCalcFields(TDataSet& DataSet);
  // AfterScroll of QryNmIncap: positions QryNmIncap's concept row in QryNmPainc (type and
  // concept of the record); on the main form: the caption of LblFecCum2 from FEC_CUMP, NUM_DIAT,
  // num_dias and gInNumDiaX180 ("Fecha Cumplimiento" for country 6), the state combo
  // DBCmbEstInca disabled for "C" and "N" and enabled for any other state (an empty one leaves
  // it), the parental-leave controls enabled only for an LMA concept, and
  // HabilitarCentroAsistencia(ENT_PART = "S").
  void QryNmIncapAfterScroll(TDataSet& DataSet);
  // The care-centre controls: lblRucCasi, DBERucCasi, lblDesCasi, DBEDesCasi enabled, and the
  // grid columns RUC_CASI and DES_CASI editable, as pBoHabilita says; disabling them while the
  // record is edited or inserted also empties RUC_CASI and DES_CASI. Without a main form only
  // the fields are emptied.
  void HabilitarCentroAsistencia(bool pBoHabilita);
  // Forgets every look-up the calculated fields keep for the session's company. The company
  // change calls it; a calculation for another company than the one kept drops them as well.
  void InvalidarCacheEmpresa();

 private:
  struct TCalcCache;
  struct TCalcCacheDeleter {
    void operator()(TCalcCache* cache) const;
  };
  // Binds the calculated fields, the after-scroll handler and the field checks (called by
  // DataModuleCreate).
  void BindDisplayRules();
  TCalcCache& CalcCache();
  void CalcularCampos();
  std::unique_ptr<TCalcCache, TCalcCacheDeleter> calc_cache_;

 public:
  // ---- Field checks (field_checks.cpp) ------------------------------------------------------
  // Validation handlers refuse the keyed value with Exception (the field keeps its old value):
  //   ind_pago  null, "S" or "N"                     "Valor no es valido para este campo!!!!"
  //   REQ_HOSP, SUS_PATR  "S" or "N"                 "Los valores permitidos son S o  N"
  //   ENT_PART  "S" or "N"; CON_TING  EC AC AT MA AR EM; TIP_AMED  N C E H I (exact, empty
  //             refused)                             "Valor no valido para el campo " + label
  //   IND_CORR  "S" refused in insert state          "La corrección no aplica para nuevas
  //                                                   incapacidades"
  //   fec_radi  not before fec_desd (empty counts as before) "Fecha de Radicacion es
  //             inconsistente con la Fecha Inicial de la Incapacidad!!!!"
  //   num_reso  while FState is dsInsert: no other incapacity of the company, employee and
  //             contract with that number   "Número de Incapacidad Ya Existe en la Base de Datos"
  //   COD_DIAR  a code of SO_CODIA for the company; the record's GRU_ENFE takes its group (empty
  //             code: GRU_ENFE emptied); an unknown code is refused and GRU_ENFE stays as it was
  //             "Código de Diágnostico No Existe en La Base de Datos!!!"
  //   COD_COIP  never refuses; in edit or insert sets DtfNmbIPS (name or "NO EXISTE IPS")
  // The look-ups run through QryTemporal (left open with their result) and QryNmCoips.
  void QryNmIncapind_pagoValidate(TField& Sender);
  void QryNmIncapREQ_HOSPValidate(TField& Sender);
  void QryNmIncapSUS_PATRValidate(TField& Sender);
  void QryNmIncapENT_PARTValidate(TField& Sender);
  void QryNmIncapCON_TINGValidate(TField& Sender);
  void QryNmIncapTIP_AMEDValidate(TField& Sender);
  void QryNmIncapIND_CORRValidate(TField& Sender);
  void QryNmIncapfec_radiValidate(TField& Sender);
  // Without a transcribed number, a payment start before the incapacity's start is refused:
  // "La Fecha de Pago no puede ser menor a la Fecha Inicial."
  void QryNmIncapfec_inicValidate(TField& Sender);
  void QryNmIncapnum_resoValidate(TField& Sender);
  void QryNmIncapCOD_DIARValidate(TField& Sender);
  void QryNmIncapCOD_COIPValidate(TField& Sender);
  // Change handlers. The three server switches follow their fields once per change (a write of
  // the value the field already holds puts nothing):
  //   ind_pago  gBoCambiosDatos and CambioDatos := true
  //   liq_100p  gBoLiqProrro100 and LiqProrro100 := (liq_100p = "S")
  //   des_di31  gBoDia31Pagos and Dia31Pagos := not (des_di31 = "S"); a positive val_inca is
  //             emptied (to be calculated again)
  // In edit state BAS_LIQC and VAL_CORR set DIF_BALI := BAS_LIQC - bas_liqu and DIF_VALI :=
  // VAL_CORR - val_inca. NUM_LICP of a shared licence (TIP_LICP "C") on a maternity concept
  // that is not a paternity licence takes the change of NUM_LICP off num_dias (from 0 to 14
  // takes 14 off, from 14 to 10 gives 4 back). ENT_PART runs HabilitarCentroAsistencia;
  // tip_inca runs the start date's change rule again (the handler bound to fec_desd's OnChange,
  // when there is one).
  void QryNmIncapind_pagoChange(TField& Sender);
  void QryNmIncapliq_100pChange(TField& Sender);
  void QryNmIncapdes_di31Change(TField& Sender);
  void QryNmIncapBAS_LIQCChange(TField& Sender);
  void QryNmIncapVAL_CORRChange(TField& Sender);
  void QryNmIncapNUM_LICPChange(TField& Sender);
  void QryNmIncapENT_PARTChange(TField& Sender);
  void QryNmIncaptip_incaChange(TField& Sender);

 private:
  void BindFieldChecks();

 public:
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
