// The main form's server calculations (liquidation base and value of the current incapacity),
// the grid's ellipsis buttons and the hidden panel that tries the approval-flow functions.
#include <string>
#include <vector>

#include "platform/data/client_dataset.h"
#include "platform/data/connection.h"
#include "platform/host/host_controls.h"
#include "platform/host/pickers.h"
#include "platform/ui/application.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/std_controls.h"
#include "records/dtm_nm_incap.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"
#include "screens/frm_nm_incap.h"

namespace zn {

namespace {

// Keeps a null field null in the argument arrays, so the server can tell a missing value from a
// zero or an empty text. The typed getters lose that difference, which is why only some arguments
// use them.
Variant FieldValue(const TField& f) {
  return f.IsNull() ? Variant::Null() : f.Value();
}

// Element i of a calculation's answer; Null when the answer has none.
Variant AnswerItem(const Variant& answer, size_t i) {
  // The array test comes first, so a scalar or empty answer is never indexed. With a two-element
  // answer, asking for element 2 gives Null, which the callers turn into an empty text or 0.
  return answer.IsArray() && i < answer.ArrayLength() ? answer[i] : Variant::Null();
}

// Restores AutoCalcFields on every exit path.
class TAutoCalcOff {
 public:
  // Switches the calculation off for the lifetime of the object. The dataset is held by reference
  // and must outlive it.
  explicit TAutoCalcOff(TDataSet& ds) : ds_(ds) { ds_.SetAutoCalcFields(false); }
  // Sets the property to true without remembering the earlier value, so the guard belongs where
  // automatic calculation is normally on and should not be nested.
  ~TAutoCalcOff() { ds_.SetAutoCalcFields(true); }
  // A copy would switch the calculation on again when it is destroyed, while the first guard still
  // needs it off.
  TAutoCalcOff(const TAutoCalcOff&) = delete;
  TAutoCalcOff& operator=(const TAutoCalcOff&) = delete;

 private:
  TDataSet& ds_;
};

// Moving the focus is a convenience here: a control that refuses it, or throws an Exception while
// taking it, must not stop the calculation that called this.
void FocusIfPossible(TWinControl& control) {
  if (!control.CanFocus()) return;
  try {
    control.SetFocus();
  } catch (const Exception&) {
  }
}

}  // namespace

// The flag lives in two places, the data module and the server's "Modificar" property. Change it
// through this method so that both hold the same value.
void TfrmNmIncap::SetModificar(bool value) {
  TDtmNmIncap& dtm = Dtm();
  dtm.gBoModificar = value;
  DCOMCnction->AppServer().SetProperty("Modificar", Variant(value));
}

// Calculates the value of the incapacity on the server and stores it in the current record. The
// record's IND_CORR, not the button pressed, decides whether the normal or the correction fields
// are used. Nothing is written to the record until the server has answered with success.
void TfrmNmIncap::SpB6Click(TComponent* /*Sender*/) {
  TDtmNmIncap& dtm = Dtm();
  auto F = [&dtm](const char* name) -> TField& { return dtm.IncapField(name); };
  // 1.
  if (DBEval_inca->CanFocus()) DBEval_inca->SetFocus();
  // 2.
  if (dtm.FState == dsEdit) SetModificar(F("val_inca").AsFloat() == 0);
  // 3. A correction without a base cannot be converted to a number.
  const bool correction = F("IND_CORR").AsString() == "S";
  // A correction is valued from its own base, BAS_LIQC; any other record from bas_liqu. A null
  // bas_liqu is not refused as a null BAS_LIQC is.
  const TField& baseField = correction ? F("BAS_LIQC") : F("bas_liqu");
  if (correction && baseField.IsNull())
    throw EConvertError("'' is not a valid floating point value");
  // CalculoValor takes its 13 inputs by position inside the first argument, so their order is part
  // of the contract. The second argument starts empty and holds the answer after the call: value,
  // observation, error text. num_diat loses any fraction, so 2.9 is sent as 2.
  std::vector<Variant> args = {
      VarArrayOf({FieldValue(F("cod_empr")), FieldValue(F("cod_empl")), FieldValue(F("nro_cont")),
                  Variant(baseField.AsFloat()), FieldValue(F("tip_inca")),
                  FieldValue(F("cod_conc")), FieldValue(F("num_dias")), FieldValue(F("fec_desd")),
                  FieldValue(F("fec_hast")), FieldValue(F("des_di31")), FieldValue(F("ind_prga")),
                  Variant(static_cast<int32_t>(F("num_diat").AsFloat())),
                  Variant(F("liq_100p").AsString() == "S")}),
      Variant()};
  // 4.
  const bool ok = DCOMCnction->AppServer().Call("CalculoValor", args).AsBoolean();
  // 5.
  auto Element = [&args](size_t i) { return AnswerItem(args[1], i); };
  const std::string error = Element(2).IsNullOrEmpty() ? "" : Element(2).AsString();
  const double value = Element(0).IsNullOrEmpty() ? 0 : Element(0).AsFloat();
  std::string observation = Element(1).IsNullOrEmpty() ? "" : Element(1).AsString();
  // An answer without an observation, or with blanks only, leaves the text already in the record,
  // so a recalculation does not wipe it.
  if (Trim(observation).empty()) observation = F("obs_erva").AsString();
  // 6. The record keeps its values.
  if (!ok)
    throw Exception(error.empty() ? "No se pudo calcular el valor de la incapacidad" : error);
  // 7.
  F("obs_erva").SetAsString(observation);
  if (correction) {
    F("VAL_CORR").SetAsFloat(value);
    // The difference is taken only for a positive corrected value. With VAL_CORR 500 and val_inca
    // 450 it is 50; with VAL_CORR 0 it is 0, not -450. VAL_CORR must be set first because it is
    // read back here.
    F("DIF_VALI")
        .SetAsFloat(F("VAL_CORR").AsFloat() > 0 ? F("VAL_CORR").AsFloat() - F("val_inca").AsFloat()
                                                : 0);
  } else {
    F("val_inca").SetAsFloat(value);
  }
  // 8.
  if (ActiveControl() != DBEval_inca && DBEval_inca->Enabled()) FocusIfPossible(*DBEval_inca);
  // 9.
  if (dtm.FState == dsEdit && F("val_inca").AsFloat() == 0) SetModificar(false);
}

// Calculates the liquidation base in the same pattern as SpB6Click: flag, server call, error
// check, then the write. SpB6Click reads the field stored here, so the base has to be calculated
// before the value.
void TfrmNmIncap::SpBCalculaBaseClick(TComponent* /*Sender*/) {
  TDtmNmIncap& dtm = Dtm();
  auto F = [&dtm](const char* name) -> TField& { return dtm.IncapField(name); };
  // 1.
  if (F("fec_hast").IsNull()) FocusIfPossible(*DBEfec_hast);
  // 2.
  if (dtm.FState == dsEdit)
    SetModificar(F("bas_liqu").AsFloat() == 0 && F("val_inca").AsFloat() == 0);
  // 3. On again on every path (8).
  TAutoCalcOff autoCalc(*dtm.QryNmIncap);
  // 4.
  const bool correction = F("IND_CORR").AsString() == "S";
  // Twelve inputs by position, in a different order from CalculoValor. The correction mark travels
  // as "C" or "N", not as the "S" stored in IND_CORR. This answer has only two elements, the base
  // and the error text, so the error is at index 1 here and at index 2 there.
  std::vector<Variant> args = {
      VarArrayOf({FieldValue(F("cod_empr")), FieldValue(F("cod_empl")), FieldValue(F("nro_cont")),
                  FieldValue(F("cod_conc")), FieldValue(F("fec_desd")), FieldValue(F("fec_inic")),
                  FieldValue(F("fec_hast")), FieldValue(F("tip_inca")), FieldValue(F("ind_prga")),
                  Variant(static_cast<int32_t>(F("num_diat").AsFloat())),
                  Variant(correction ? "C" : "N"), FieldValue(F("COD_ENTI"))}),
      Variant()};
  const bool ok = DCOMCnction->AppServer().Call("CalculoBase", args).AsBoolean();
  // 5.
  auto Element = [&args](size_t i) { return AnswerItem(args[1], i); };
  const std::string error = Element(1).IsNullOrEmpty() ? "" : Element(1).AsString();
  const double base = Element(0).IsNullOrEmpty() ? 0 : Element(0).AsFloat();
  // 6.
  if (!ok) throw Exception(error.empty() ? "No se pudo calcular la base de liquidación" : error);
  // 7.
  if (correction) {
    F("BAS_LIQC").SetAsFloat(base);
    // Same rule as DIF_VALI: BAS_LIQC 1200 against bas_liqu 1000 gives 200, and a base of 0 gives
    // 0 instead of a negative difference.
    F("DIF_BALI")
        .SetAsFloat(F("BAS_LIQC").AsFloat() > 0 ? F("BAS_LIQC").AsFloat() - F("bas_liqu").AsFloat()
                                                : 0);
  } else {
    F("bas_liqu").SetAsFloat(base);
  }
}

// Forwards the ellipsis of a grid cell to the form control that already does the work for that
// field, so grid and form share one behaviour. Names are compared with their exact case, and a
// field not listed here does nothing.
void TfrmNmIncap::DBGFrmEditButtonClick(TComponent* /*Sender*/) {
  const TField* field = DBGFrm->SelectedField();
  if (!field) return;
  const std::string& name = field->FieldName();
  TControl* target = nullptr;
  if (name == "fec_desd")
    target = ZsFecha1;
  else if (name == "fec_hast")
    target = ZsFecha2;
  else if (name == "fec_inic")
    target = ZsFecha3;
  else if (name == "fec_radi")
    target = ZsFecha4;
  else if (name == "bas_liqu")
    target = SpBCalculaBase;
  else if (name == "FEC_EMID")
    target = ZsFecEmid;
  if (target) target->Click();
}

// ---- Hidden test panel ------------------------------------------------------------------------

namespace {

// The values of the current row in the kinds the approval-flow functions take: a number or a
// date of a null field reads 0, a text of a null field empty.
struct TRowReader {
  // Held by reference, so each read sees the row that is current at that moment. The reader must
  // not outlive the data module.
  TDtmNmIncap& dtm;
  Variant Int(const char* f) const { return Variant(dtm.IncapField(f).AsInteger()); }
  Variant Float(const char* f) const { return Variant(dtm.IncapField(f).AsFloat()); }
  Variant Text(const char* f) const { return Variant(dtm.IncapField(f).AsString()); }
  Variant Date(const char* f) const { return Variant::Date(dtm.IncapField(f).AsDateTime()); }
};

// The 37 values of AgregarRegistro (the 44 of the flow adds the medical-care columns).
std::vector<Variant> AgregarRegistroValues(const TRowReader& r, bool flujo) {
  // The order and the kind of each value matter, since the function receives them without names.
  // bas_liqu, for example, goes as text while num_dias goes as a number.
  std::vector<Variant> v = {
      r.Int("cod_empr"),         r.Int("rmt_inca"),   r.Float("cod_empl"),   r.Text("nro_cont"),
      r.Int("cod_conc"),         r.Text("tip_inca"),  r.Text("ind_prga"),    r.Text("ind_pago"),
      r.Text("num_reso"),        r.Float("num_dias"), r.Date("fec_desd"),    r.Date("fec_hast"),
      r.Int("cod_enti"),         r.Int("cod_diag"),   r.Date("fec_inic"),    r.Text("des_di31"),
      r.Text("obs_erva"),        r.Text("act_usua"),  r.Text("act_esta"),    r.Text("COD_DIAR"),
      r.Text("IND_IREC"),        r.Text("GRU_ENFE"),  r.Text("SUS_PATR"),    r.Text("EST_INCA"),
      r.Float("DIA_ATRA"),       r.Float("VAL_ATRA"), r.Text("IND_CORR"),    r.Text("CAM_GRUE"),
      r.Text("TRA_CRIP"),        r.Text("liq_100p"),  r.Float("num_diat"),   r.Text("num_inpr"),
      r.Text("bas_liqu"),        r.Date("FEC_CUMP"),  Variant(int32_t(123)), r.Int("CAS_CONT"),
      Variant(flujo ? "S" : "N")};
  // The extra seven values must follow the first 37 in this order. FEC_EMID is pushed apart from
  // the loops because it goes as a date between texts.
  if (flujo) {
    for (const char* f : {"TIP_AMED"}) v.push_back(r.Text(f));
    v.push_back(r.Date("FEC_EMID"));
    for (const char* f : {"ENT_PART", "RUC_CASI", "DES_CASI", "COL_MEPE", "CON_TING"})
      v.push_back(r.Text(f));
  }
  return v;
}

// Element 0 of a function's results as text; empty when there is none.
std::string FirstResult(const Variant& results) {
  if (!results.IsArray() || results.ArrayLength() == 0 || results[0].IsNullOrEmpty()) return "";
  return results[0].AsString();
}

}  // namespace

// Packs the values into one array argument and passes the call on. A return of 0 means success;
// results and error are filled for the caller to report.
int TfrmNmIncap::LlamarFuncionPrueba(const std::string& name, std::vector<Variant> values,
                                     Variant& results, std::string& error) {
  return ExecRemoteFunction(name, Variant::Array(std::move(values)), results, error);
}

// The outcome is shown by throwing in both cases: the function's first result on success, the
// error text otherwise. No "exito" or "error" prefix is added, unlike ReportarFuncionPrueba.
void TfrmNmIncap::BitBtn1Click(TComponent* /*Sender*/) {
  Variant results;
  std::string error;
  const TRowReader r{Dtm()};
  if (LlamarFuncionPrueba("AgregarRegistro", AgregarRegistroValues(r, false), results, error) == 0)
    throw Exception(FirstResult(results));
  throw Exception(error);
}

// Never returns normally, so code placed after a call to it would not run. A failure prefers the
// function's own first result: with code 1, no results and error "x", the message is "error x".
void TfrmNmIncap::ReportarFuncionPrueba(int rc, const Variant& results, const std::string& error) {
  // A refused call answers no results: its reason is the error text.
  if (rc == 0) throw Exception("exito " + FirstResult(results));
  const std::string first = FirstResult(results);
  throw Exception("error " + (first.empty() ? error : first));
}

void TfrmNmIncap::BitBtn2Click(TComponent* /*Sender*/) {
  const TRowReader r{Dtm()};
  Variant results;
  std::string error;
  const int rc = LlamarFuncionPrueba(
      "CancelarRegistro",
      {r.Int("cod_empr"), r.Float("cod_empl"), r.Text("nro_cont"), r.Int("CAS_CONT"),
       r.Int("rmt_inca"), r.Int("rmt_dias"), r.Text("num_reso"), r.Text("EST_INCA")},
      results, error);
  ReportarFuncionPrueba(rc, results, error);
}

void TfrmNmIncap::BitBtn3Click(TComponent* /*Sender*/) {
  const TRowReader r{Dtm()};
  Variant results;
  std::string error;
  // Here fec_desd and fec_hast go as text, while AgregarRegistroValues sends the same fields as
  // dates.
  const int rc = LlamarFuncionPrueba(
      "ModificarTranscrita",
      {r.Int("cod_empr"), r.Float("cod_empl"), r.Text("nro_cont"), r.Int("rmt_inca"),
       r.Text("num_reso"), r.Text("COD_DIAR"), r.Text("fec_desd"), r.Text("fec_hast"),
       r.Float("num_dias"), r.Text("obs_erva"), r.Text("NRO_INTR"), r.Text("TRA_CRIP"),
       r.Text("act_usua"), r.Float("val_inca"), Variant("241541")},
      results, error);
  ReportarFuncionPrueba(rc, results, error);
}

void TfrmNmIncap::BitBtn4Click(TComponent* /*Sender*/) {
  const TRowReader r{Dtm()};
  Variant results;
  std::string error;
  const int rc = LlamarFuncionPrueba(
      "CancelarTranscrita",
      {r.Int("cod_empr"), r.Float("cod_empl"), r.Text("nro_cont"), r.Int("rmt_inca"),
       r.Text("NRO_INTR"), r.Text("TRA_CRIP"), r.Text("act_usua"), r.Text("EST_INCA")},
      results, error);
  ReportarFuncionPrueba(rc, results, error);
}

// Choosing an entry runs nothing; BtnFuncionClick reads the selection when it is pressed.
void TfrmNmIncap::CmbFuncionesChange(TComponent* /*Sender*/) {}

void TfrmNmIncap::BtnFuncionClick(TComponent* /*Sender*/) {
  TDtmNmIncap& dtm = Dtm();
  const int item = CmbFunciones->ItemIndex();
  if (item < 0) throw Exception("Selecione una función");
  // Entry 2 adds a record and is let through without a current row; the others act on an existing
  // one. Active is tested first, so IsEmpty is not asked of a closed dataset.
  if (item != 2 && (!dtm.QryNmIncap->Active() || dtm.QryNmIncap->IsEmpty()))
    throw Exception("Selecione un registro a procesar");
  const TRowReader r{dtm};
  std::string name;
  std::vector<Variant> values;
  switch (item) {
    // Entries 0 and 1 call the same function and differ only in the fifth value, "A" for 0 and "N"
    // for 1.
    case 0:
    case 1:
      name = "gestionarFlujo";
      values = {r.Int("cod_empr"),
                r.Int("rmt_inca"),
                r.Float("cod_empl"),
                r.Text("nro_cont"),
                Variant(item == 0 ? "A" : "N"),
                r.Text("OBS_SOLI"),
                r.Text("fec_inic")};
      break;
    case 2:
      name = "AgregarRegistro";
      values = AgregarRegistroValues(r, true);
      break;
    // Takes entry 3 and any later one, so a new entry in the list needs its own case above.
    default:
      name = "ActualizarRegistroP";
      values = {r.Int("cod_empr"),  r.Int("rmt_inca"),  r.Float("cod_empl"),
                r.Text("nro_cont"), r.Text("COD_DIAR"), r.Text("GRU_ENFE"),
                r.Text("num_reso"), r.Text("ind_prga"), r.Text("num_radi")};
      break;
  }
  Variant results;
  std::string error;
  // The values are moved into the call and must not be used after it.
  if (LlamarFuncionPrueba(name, std::move(values), results, error) != 0)
    throw Exception("error " + error);
  ShowMessage("Función ejecutada exitosamente");
}

void TfrmNmIncap::Button1Click(TComponent* /*Sender*/) {
  MessageDlgCaption(
      "Incapacidades. ",
      "El Empleado pasa más de los 180 dias. Tiene autorización de la " + Dtm().gStNomEPS + "? ",
      TMsgDlgType::mtConfirmation, {mbYes, mbNo});
}

// Connects the controls to the handlers of this part of the form. Until it has run, the grid's
// ellipsis on bas_liqu has no calculation to reach through SpBCalculaBase.
void TfrmNmIncap::BindCalculationHandlers() {
  auto bind = [this](TControl* control, void (TfrmNmIncap::*handler)(TComponent*)) {
    // The handler pointer is captured by value because it must survive this method. The form is
    // captured as a bare pointer, so it has to outlive any click on these controls.
    control->OnClick = [this, handler](TComponent* sender) { (this->*handler)(sender); };
  };
  // The normal and the correction button share one handler, for the value here and for the base
  // below, as the handlers read the mode from the record.
  bind(SpB6, &TfrmNmIncap::SpB6Click);
  bind(SpBValorCorrecion, &TfrmNmIncap::SpB6Click);
  bind(SpBCalculaBase, &TfrmNmIncap::SpBCalculaBaseClick);
  bind(SpBBaseCorrecion, &TfrmNmIncap::SpBCalculaBaseClick);
  DBGFrm->OnEditButtonClick = [this](TComponent* sender) { DBGFrmEditButtonClick(sender); };
  bind(BitBtn1, &TfrmNmIncap::BitBtn1Click);
  bind(BitBtn2, &TfrmNmIncap::BitBtn2Click);
  bind(BitBtn3, &TfrmNmIncap::BitBtn3Click);
  bind(BitBtn4, &TfrmNmIncap::BitBtn4Click);
  bind(BtnFuncion, &TfrmNmIncap::BtnFuncionClick);
  CmbFunciones->OnChange = [this](TComponent* sender) { CmbFuncionesChange(sender); };
}

}  // namespace zn
