// Deleting an incapacity: the checks that may refuse it, then one call of the server's
// "BorrarRegistro", which gives the recovery claim's detail back, removes what depends on the
// incapacity and deletes it (or annuls it when payroll has accumulated it) in one transaction.
#include <string>
#include <vector>

#include "platform/data/connection.h"
#include "platform/host/forma_maestro.h"
#include "platform/host/host_controls.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "records/dtm_nm_incap.h"
#include "records/rule_support.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"

namespace zn {
namespace {

// A text value for the server: the field's text, "" when null.
Variant TextOf(const TField& f) {
  return Variant(f.IsNull() ? std::string() : f.AsString());
}

// A number or date for the server: the field's value as a number, 0 when null.
Variant NumberOf(const TField& f) {
  return Variant(f.IsNull() ? 0.0 : f.AsFloat());
}

// The caption of the accumulated question: the title of the main form's notes.
std::string TituloNotas(const TDtmNmIncap& dtm) {
  if (dtm.HasMainForm()) {
    TfrmFormaMaestro* form = dtm.MainForm().Form;
    if (form && form->NotasZolvex && !form->NotasZolvex->TituloForma.empty())
      return form->NotasZolvex->TituloForma;
  }
  return "Incapacidades";
}

// Calls a remote function through the form's base-form call when a form is linked, else
// straight on the record's connection.
int RemoteFunction(TDtmNmIncap& dtm, const std::string& name, const Variant& inputs,
                   Variant& outputs, std::string& error) {
  if (dtm.HasMainForm() && dtm.MainForm().Form)
    return dtm.MainForm().Form->ExecRemoteFunction(name, inputs, outputs, error);
  std::vector<Variant> args = {Variant(name), inputs, Variant::Array({}), Variant("")};
  const int rc = rules::AppServer(dtm).Invoke("ExecRemoteFunction", args).AsInteger();
  outputs = args[2];
  error = args[3].AsString();
  return rc;
}

}  // namespace

void TDtmNmIncap::QryNmIncapBeforeDelete(TDataSet& /*DataSet*/) {
  auto F = [this](const char* name) -> TField& { return IncapField(name); };
  borrado_en_servidor_ = false;
  // 1.
  rules::ValidarPermisoMovi(*this, *QryNmIncap, "COD_EMPL", false);
  const int16_t company = rules::RecordCompany(*this);
  const int16_t session = int16_t(Application().Tag());

  // 2. Accumulated in payroll: asked of the user named by Z0000210 only.
  bool acumulada = false;
  if (!gZ0000210.empty() && gZ0000210 == rules::UserCode(*this)) {
    QryTemporal->Close();
    QryTemporal->SQL().SetText(
        "SELECT COD_EMPR, COD_EMPL, NRO_CONT, OBS_ERVA, STR_RES1\n"
        "FROM NM_ACUMU\n"
        "WHERE COD_EMPR = :P_COD_EMPR\n"
        "AND COD_EMPL = :P_COD_EMPL\n"
        "AND NRO_CONT = :P_NRO_CONT\n"
        "AND OBS_ERVA = :P_OBS_ERVA\n"
        "AND STR_RES1 = :P_STR_RES1");
    QryTemporal->ParamByName("P_COD_EMPR").SetAsSmallInt(company);
    QryTemporal->ParamByName("P_COD_EMPL").SetAsFloat(F("cod_empl").AsFloat());
    QryTemporal->ParamByName("P_NRO_CONT").SetAsString(F("nro_cont").AsString());
    QryTemporal->ParamByName("P_OBS_ERVA").SetAsString(F("obs_erva").AsString());
    QryTemporal->ParamByName("P_STR_RES1").SetAsString(F("num_reso").AsString());
    QryTemporal->Open();
    if (!QryTemporal->IsEmpty()) {
      const int answer =
          Application().MessageBox("La incapacidad ya se encuentra acumulada, Desea continuar ?",
                                   TituloNotas(*this), MB_YESNO | MB_ICONQUESTION);
      if (answer != IDYES) Abort();
      acumulada = true;
    }
    QryTemporal->Close();
  }

  // 3. The recovery claim the incapacity belongs to (0: none).
  QryTemporal->Close();
  QryTemporal->SetCommandText(
      " SELECT A.RMT_RECI  FROM NM_RECIN A, NM_DETIN B  WHERE A.COD_EMPR = B.COD_EMPR AND     "
      "   A.RMT_RECI = B.RMT_RECI AND        A.COD_EMPR = :PSM_COD_EMPR AND        A.COD_EMPL = "
      ":PFL_COD_EMPL AND        A.NRO_CONT = :PST_NRO_CONT AND        B.NUM_RESO = :PST_NUM_RESO ");
  QryTemporal->ParamByName("PSM_COD_EMPR").SetAsSmallInt(session);
  QryTemporal->ParamByName("PFL_COD_EMPL").SetAsFloat(F("cod_empl").AsFloat());
  QryTemporal->ParamByName("PST_NRO_CONT").SetAsString(F("nro_cont").AsString());
  QryTemporal->ParamByName("PST_NUM_RESO").SetAsString(F("num_reso").AsString());
  QryTemporal->Open();
  const int32_t reci =
      QryTemporal->IsEmpty() ? 0 : QryTemporal->FieldByName("RMT_RECI").AsInteger();
  QryTemporal->Close();

  // 4. Recovery records.
  QryTemporal->SetCommandText(
      "SELECT RMT_RECI, RMT_DETR FROM NM_DETRE WHERE COD_EMPR = :P_COD_EMPR AND "
      "RMT_RECI = :P_RMT_RECI");
  QryTemporal->ParamByName("P_COD_EMPR").SetAsSmallInt(session);
  QryTemporal->ParamByName("P_RMT_RECI").SetAsInteger(reci);
  QryTemporal->Open();
  const bool registros =
      !QryTemporal->IsEmpty() && QryTemporal->FieldByName("RMT_DETR").AsInteger() != 0;
  QryTemporal->Close();
  if (registros)
    throw Exception("No se puede eliminar la incapacidad, ya Cuenta con registros de Recobro!!!");

  // 5. A closed claim.
  QryTemporal->SetCommandText(
      "SELECT EST_INCA, IND_INCA FROM NM_DETIN WHERE COD_EMPR = :P_COD_EMPR AND "
      "RMT_RECI = :P_RMT_RECI AND EST_INCA = 'A' AND IND_INCA = 'C'");
  QryTemporal->ParamByName("P_COD_EMPR").SetAsSmallInt(session);
  QryTemporal->ParamByName("P_RMT_RECI").SetAsInteger(reci);
  QryTemporal->Open();
  const bool cerrado = !QryTemporal->IsEmpty();
  QryTemporal->Close();
  if (cerrado)
    throw Exception(
        "No Puede Borrar la Incapacidad, el Proceso de Recobro ya se Encuentra Cerrado!!!");

  // 6 to 9 on the server, all or nothing: the 14 values of the record, then the company, the
  // claim, whether its detail goes back, whether the row is annulled, and the stored values the
  // row must still have (so that a change by another user is not deleted unseen).
  std::vector<Variant> where;
  for (TField* f : QryNmIncap->Fields()) {
    if (f->FieldKind() != fkData || !f->ProviderFlags().Contains(pfInWhere)) continue;
    where.push_back(Variant::Array({Variant(f->FieldName()), f->OldValue()}));
  }
  const Variant inputs = Variant::Array({
      F("cod_empl").IsNull() ? Variant(0.0) : Variant(F("cod_empl").AsFloat()),
      TextOf(F("nro_cont")),
      NumberOf(F("fec_desd")),
      NumberOf(F("fec_hast")),
      Variant(F("cod_conc").AsInteger()),
      TextOf(F("tip_inca")),
      TextOf(F("num_reso")),
      TextOf(F("IND_IREC")),
      TextOf(F("NUM_IREC")),
      Variant(F("rmt_dias").AsInteger()),
      TextOf(F("ind_pago")),
      Variant(F("rmt_inca").AsInteger()),
      NumberOf(F("fec_inic")),
      TextOf(F("NRO_INTR")),
      Variant(int32_t(company)),
      Variant(reci),
      Variant(reci > 0 && !gZ0000224),
      Variant(acumulada),
      Variant::Array(std::move(where)),
  });
  Variant outputs = Variant::Array({});
  std::string error;
  if (RemoteFunction(*this, "BorrarRegistro", inputs, outputs, error) != 0) {
    if (acumulada) throw Exception("Error Actualizando incapacidad " + error);
    throw Exception(error);
  }
  const int devueltos = outputs.IsArray() && outputs.ArrayLength() > 0 ? outputs[0].AsInteger() : 0;
  for (int i = 0; i < devueltos; ++i)
    MessageDlg("Registro asociado borrado en Recobro de Incapacidades.", TMsgDlgType::mtInformation,
               {mbOK});

  if (acumulada) {
    // The row stays, annulled: the user hears it and the list shows its new state.
    MessageDlg(
        "La incapacidad ya se encuentra acumulada en nómina: no se borró, quedó anulada (estado "
        "C).",
        TMsgDlgType::mtInformation, {mbOK});
    if (QryNmIncap->State() == dsEdit || QryNmIncap->State() == dsInsert) QryNmIncap->Cancel();
    QryNmIncap->Refresh();
    Abort();
  }
  // The server deleted the row: the dataset only lets it go.
  borrado_en_servidor_ = true;
}

void TDtmNmIncap::QryNmIncapAfterDelete(TDataSet& DataSet) {
  if (!borrado_en_servidor_) return;
  borrado_en_servidor_ = false;
  // The deletion is already stored; nothing of it goes to the server again.
  if (auto* ds = dynamic_cast<TClientDataSet*>(&DataSet); ds && ds->ChangeCount() == 1)
    ds->MergeChangeLog();
}

}  // namespace zn
