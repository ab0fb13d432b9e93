// The incapacity record's life cycle: defaults of a new record, preparation of an edit, the
// server properties that follow the client's marks, the request flags after each apply, and the
// recovery from post and reconcile errors.
#include <string>

#include "platform/data/connection.h"
#include "platform/ui/application.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/std_controls.h"
#include "records/dtm_nm_incap.h"
#include "records/rule_support.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"

namespace zn {
namespace {

// Switches the record's automatic calculated fields back on when it goes out of scope.
class TAutoCalcOn {
 public:
  explicit TAutoCalcOn(TDataSet& dataSet) : data_set_(dataSet) {}
  TAutoCalcOn(const TAutoCalcOn&) = delete;
  TAutoCalcOn& operator=(const TAutoCalcOn&) = delete;
  ~TAutoCalcOn() { data_set_.SetAutoCalcFields(true); }

 private:
  TDataSet& data_set_;
};

// Gives the main form's module permission the value "S" for its lifetime and puts the value it
// had back when it goes out of scope, whatever happens in between.
class TPerModOverride {
 public:
  explicit TPerModOverride(TDtmNmIncap& dtm) {
    if (!dtm.HasMainForm()) return;
    TMainFormLinkView& form = dtm.MainForm();
    if (!form.ReadPerMod || !form.WritePerMod) return;
    saved_ = form.ReadPerMod();
    form_ = &form;
    form.WritePerMod("S");
  }
  TPerModOverride(const TPerModOverride&) = delete;
  TPerModOverride& operator=(const TPerModOverride&) = delete;
  ~TPerModOverride() {
    if (!form_) return;
    try {
      form_->WritePerMod(saved_);
    } catch (...) {
      // Writing a text back does not fail; a destructor must not raise in any case.
    }
  }

 private:
  TMainFormLinkView* form_ = nullptr;
  std::string saved_;
};

// The main form's AuEps180Autorizado, when a form is linked.
void SetAuEps180Autorizado(TDtmNmIncap& dtm, bool value) {
  if (!dtm.HasMainForm()) return;
  if (bool* flag = dtm.MainForm().AuEps180Autorizado) *flag = value;
}

}  // namespace

void TDtmNmIncap::BindLifeCycleHandlers() {
  for (SClientDataSet* ds : {QryNmIncap, QryIncRecla}) {
    ds->OnNewRecord = [this](TDataSet& d) { QryNmIncapNewRecord(d); };
    ds->BeforeEdit = [this](TDataSet& d) { QryNmIncapBeforeEdit(d); };
    ds->AfterCancel = [this](TDataSet& d) { QryNmIncapAfterCancel(d); };
    ds->BeforeRefresh = [this](TDataSet& d) { QryNmIncapAfterCancel(d); };
    ds->AfterApplyUpdates = [this](TClientDataSet& d) { QryNmIncapAfterApplyUpdates(d); };
    ds->OnPostError = [this](TDataSet& d, EDatabaseError& e, TDataAction& a) {
      QryNmIncapPostError(d, e, a);
    };
    ds->OnReconcileError = [this](TClientDataSet& d, EReconcileError& e, TUpdateKind k,
                                  TReconcileAction& a) { QryNmIncapReconcileError(d, e, k, a); };
  }
  QryNmIncap->AfterPost = [this](TDataSet& d) { QryNmIncapAfterPost(d); };
  QryEmpleado->OnReconcileError = [this](TClientDataSet& d, EReconcileError& e, TUpdateKind k,
                                         TReconcileAction& a) {
    QryEmpleadoReconcileError(d, e, k, a);
  };
  QryNmRecin->BeforePost = [this](TDataSet& d) { QryNmRecinBeforePost(d); };
  QryGnInfno->AfterOpen = [this](TDataSet& d) { QryGnInfnoAfterOpen(d); };
}

TDateTime TDtmNmIncap::BuscarFechaServidor() {
  return rules::AppServer(*this).Call("BuscarFechaServidor").AsDateTime();
}

std::string TDtmNmIncap::EnviarBanderas() {
  const Variant flags =
      Variant::Array({Variant(gBoInsRecin), Variant(gBoCambFecVenc), Variant(gBoValFecAuns),
                      Variant(gBoTieneVacaciones), Variant(gBoHastaFecVenc)});
  const Variant answer = QryNmIncap->DataRequest(flags);
  return answer.IsNullOrEmpty() ? std::string() : answer.AsString();
}

// ---- New record --------------------------------------------------------------------------------

void TDtmNmIncap::QryNmIncapNewRecord(TDataSet& /*DataSet*/) {
  auto F = [this](const char* name) -> TField& { return IncapField(name); };

  // 1.
  gBoReconsileEror = false;
  SetAuEps180Autorizado(*this, false);
  gBoShowAviso = false;
  QryNmIncap->SetAutoCalcFields(false);
  TAutoCalcOn autoCalcOn(*QryNmIncap);

  // 2. Identity and audit: the server's clock, never the client's.
  F("EST_INCA").SetAsString("A");
  F("cod_empr").SetAsInteger(Application().Tag());
  F("act_usua").SetAsString(rules::UserCode(*this));
  F("act_hora").SetAsDateTime(BuscarFechaServidor());
  F("act_esta").SetAsString("A");
  F("rmt_inca").SetAsInteger(0);

  // 3. Base and value may be keyed on a new record.
  rules::SetControl(*this, "DBEbas_liqu", true, clWindow);
  rules::SetControl(*this, "DBEval_inca", true, clWindow);
  rules::SetControl(*this, "SpBCalculaBase", true);
  rules::SetControl(*this, "SpB6", true);
  rules::SetColumn(*this, "bas_liqu", true, clInfoBk);
  if (TColumn* base = rules::GridColumn(*this, "bas_liqu"))
    base->SetButtonStyle(TColumnButtonStyle::cbsEllipsis);
  rules::SetColumn(*this, "val_inca", true, clInfoBk);

  // 4.
  if (gSmPaiEmpr == 2) {
    F("ind_pago").SetAsString("N");
    F("bas_liqu").SetAsFloat(0);
    F("val_inca").SetAsFloat(0);
  } else {
    F("ind_pago").SetAsString("S");
  }

  // 5.
  F("ind_prga").SetAsString("N");
  F("des_di31").SetAsString("N");
  F("obs_erva").SetAsString("REG. INCAP " + F("num_reso").AsString());
  F("fec_inic").SetAsDateTime(Date());

  // 6.
  gBoCambiosDatos = false;
  rules::PutServerFlag(*this, "CambioDatos", false);
  QryNmIncap->SetAutoCalcFields(true);
  gBoModificar = false;
  rules::PutServerFlag(*this, "Modificar", false);

  // 7.
  F("IND_IREC").SetAsString("N");
  rules::SetControl(*this, "DBEdtNumIrec", false);
  rules::SetControl(*this, "ZPFNumIrec", false);

  // 8.
  SetAuEps180Autorizado(*this, false);
  rules::PutServerFlag(*this, "AuEps180", false);

  // 9.
  if (QryNmEparc->Active() && Trim(QryNmEparc->FieldByName("DES_DIIN").AsString()) == "S")
    F("des_di31").SetAsString("N");

  // 10.
  F("SUS_PATR").SetAsString("N");
  F("DIA_ATRA").SetAsFloat(0);
  F("VAL_ATRA").SetAsFloat(0);
  F("IND_CORR").SetAsString("N");
  if (TControl* box = rules::FormControl(*this, "ChbValAusFecPago"))
    if (auto* check = dynamic_cast<TCheckBox*>(box)) check->SetChecked(false);
  F("CAM_GRUE").SetAsString("N");
  F("TRA_CRIP").SetAsString("N");
  F("REQ_HOSP").SetAsString("N");

  // 11.
  if (gSmPaiEmpr == 6) {
    F("TIP_AMED").SetAsString("N");
    F("ENT_PART").SetAsString("N");
    F("CON_TING").SetAsString("EC");
  }
}

// ---- Edit, post, cancel ------------------------------------------------------------------------

void TDtmNmIncap::QryNmIncapBeforeEdit(TDataSet& /*DataSet*/) {
  rules::ValidarPermisoMovi(*this, *QryNmIncap, "COD_EMPL", false);
  gBoCambiosDatos = false;
  rules::PutServerFlag(*this, "CambioDatos", false);
  gBoModificar = false;
  rules::PutServerFlag(*this, "Modificar", false);
  FState = dsEdit;
}

void TDtmNmIncap::QryNmIncapAfterPost(TDataSet& /*DataSet*/) {
  QryVerificar->Close();
  rules::PutServerFlag(*this, "CambioDatos", gBoCambiosDatos);
  rules::PutServerFlag(*this, "Modificar", gBoModificar);
}

void TDtmNmIncap::QryNmIncapAfterCancel(TDataSet& /*DataSet*/) {
  gBoCambiosDatos = false;
  rules::PutServerFlag(*this, "CambioDatos", false);
  gBoModificar = false;
  rules::PutServerFlag(*this, "Modificar", false);
  QryVerificar->Close();
  SetAuEps180Autorizado(*this, false);
  rules::PutServerFlag(*this, "AuEps180", false);
  rules::SetControl(*this, "DBChckBxind_pago", true);
  rules::SetColumn(*this, "ind_pago", true, clInfoBk);
  // A refresh comes here first, so it never meets unapplied changes.
  if (QryNmIncap->Active()) QryNmIncap->CancelUpdates();
}

// ---- Apply and its errors ----------------------------------------------------------------------

void TDtmNmIncap::QryNmIncapAfterApplyUpdates(TClientDataSet& /*DataSet*/) {
  const std::string answer = EnviarBanderas();
  if (answer.empty()) return;
  Application().MessageBox("Se Presento el siguiente error \r\n" + answer, "Incapacidades. ",
                           MB_OK | MB_ICONWARNING);
}

void TDtmNmIncap::QryNmIncapPostError(TDataSet& /*DataSet*/, EDatabaseError& E,
                                      TDataAction& /*Action*/) {
  static const std::string kAtep =
      UpperCase("La Fecha Desde de la Incapacidad es menor a la Fecha del Registro ATEP");
  if (E.Message().find(kAtep) != std::string::npos) {
    MessageDlg(E.Message(), TMsgDlgType::mtError, {mbOK});
    IncapField("fec_desd").Clear();
    IncapField("fec_hast").Clear();
    IncapField("fec_inic").Clear();
    return;  // the action stays "fail": the post fails with this error
  }
  // Raised again in its place with the same text (and the class, so callers still tell a data
  // error from a rule's).
  throw EDatabaseError(E.Message());
}

void TDtmNmIncap::QryNmIncapReconcileError(TClientDataSet& /*DataSet*/, EReconcileError& E,
                                           TUpdateKind UpdateKind, TReconcileAction& Action) {
  if (UpdateKind == TUpdateKind::ukDelete) {
    // The row is gone from the view, so there is nothing to put back in edit; the record the
    // server still holds comes back instead of editing whichever row is current.
    Action = raCancel;
    throw Exception(E.Message());
  }
  gBoReconsileEror = true;
  gBoShowAviso = false;
  Action = raSkip;  // the change stays in the log for the retry
  {
    TPerModOverride perMod(*this);
    QryNmIncap->Edit();
  }
  // The retry is what the failed update was: an insert stays an insert, a modification keeps
  // the checks of an edit.
  FState = UpdateKind == TUpdateKind::ukInsert ? dsInsert : dsEdit;
  gBoCambiosDatos = gBoCambiosDatosBefore;
  rules::PutServerFlag(*this, "CambioDatos", gBoCambiosDatos);
  // The screen follows the state the rules now see.
  if (HasMainForm() && MainForm().ValidacionesPantalla) MainForm().ValidacionesPantalla();
  throw Exception(E.Message());
}

void TDtmNmIncap::QryEmpleadoReconcileError(TClientDataSet& /*DataSet*/, EReconcileError& E,
                                            TUpdateKind /*UpdateKind*/,
                                            TReconcileAction& /*Action*/) {
  ShowMessage(E.Message());
  throw Exception(E.Message());
}

// ---- Recovery-claim header and mail recipients ---------------------------------------------

void TDtmNmIncap::QryNmRecinBeforePost(TDataSet& DataSet) {
  const TDataSetState state = DataSet.State();
  if (state != dsInsert && state != dsEdit) return;
  DataSet.FieldByName("ACT_USUA").SetAsString(rules::UserCode(*this));
  DataSet.FieldByName("ACT_HORA").SetAsDateTime(BuscarFechaServidor());
  DataSet.FieldByName("ACT_ESTA").SetAsString(state == dsInsert ? "A" : "M");
}

void TDtmNmIncap::QryGnInfnoAfterOpen(TDataSet& /*DataSet*/) {
  QryGnCorno->Close();
  QryGnCorno->Open();
}

}  // namespace zn
