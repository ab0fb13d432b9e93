// The single-field rules of the incapacity record: value lists of the one- and two-letter
// codes, the filing date, the duplicate number, the diagnosis and IPS look-ups, the correction
// differences, the shared parental licence and the three switches mirrored to the server.
#include <algorithm>
#include <initializer_list>
#include <string>

#include "platform/data/client_dataset.h"
#include "records/dtm_nm_incap.h"
#include "records/rule_support.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"

namespace zn {

namespace {

// Whether `value` is one of `allowed` (exact comparison: "ec" is not "EC").
bool OneOf(const std::string& value, std::initializer_list<const char*> allowed) {
  // No trimming either: a value padded with blanks, such as "S ", matches nothing, and an empty
  // text matches only if the list holds one.
  return std::any_of(allowed.begin(), allowed.end(),
                     [&](const char* a) { return value == a; });
}

// There is no null test, so a field that reads as empty text is refused: none of the lists passed
// here holds an empty entry. The message names the field by its display label.
void CheckList(const TField& field, std::initializer_list<const char*> allowed) {
  if (!OneOf(field.AsString(), allowed))
    throw Exception("Valor no valido para el campo " + field.DisplayLabel());
}

void CheckSiNo(const TField& field) {
  if (!OneOf(field.AsString(), {"S", "N"})) throw Exception("Los valores permitidos son S o  N");
}

// The write changed the field's value (a write of the value it held changes nothing).
bool Changed(const TField& field) {
  return field.PriorValue() != field.Value();
}

}  // namespace

// Each table row fills only the slots it names. The null entries matter: BindEmployeeRules gives
// tip_inca its OnValidate, and assigning the empty one from this table would remove it.
void TDtmNmIncap::BindFieldChecks() {
  struct TRule {
    const char* Field;
    void (TDtmNmIncap::*Validate)(TField&);
    void (TDtmNmIncap::*Change)(TField&);
  };
  using T = TDtmNmIncap;
  // The table holds member pointers and no instance, so one static copy serves every module; the
  // instance joins in the lambdas below.
  static const TRule kRules[] = {
      {"ind_pago", &T::QryNmIncapind_pagoValidate, &T::QryNmIncapind_pagoChange},
      {"REQ_HOSP", &T::QryNmIncapREQ_HOSPValidate, nullptr},
      {"SUS_PATR", &T::QryNmIncapSUS_PATRValidate, nullptr},
      {"ENT_PART", &T::QryNmIncapENT_PARTValidate, &T::QryNmIncapENT_PARTChange},
      {"CON_TING", &T::QryNmIncapCON_TINGValidate, nullptr},
      {"TIP_AMED", &T::QryNmIncapTIP_AMEDValidate, nullptr},
      {"IND_CORR", &T::QryNmIncapIND_CORRValidate, nullptr},
      {"fec_radi", &T::QryNmIncapfec_radiValidate, nullptr},
      {"fec_inic", &T::QryNmIncapfec_inicValidate, nullptr},
      {"num_reso", &T::QryNmIncapnum_resoValidate, nullptr},
      {"COD_DIAR", &T::QryNmIncapCOD_DIARValidate, nullptr},
      {"COD_COIP", &T::QryNmIncapCOD_COIPValidate, nullptr},
      {"liq_100p", nullptr, &T::QryNmIncapliq_100pChange},
      {"des_di31", nullptr, &T::QryNmIncapdes_di31Change},
      {"BAS_LIQC", nullptr, &T::QryNmIncapBAS_LIQCChange},
      {"VAL_CORR", nullptr, &T::QryNmIncapVAL_CORRChange},
      {"NUM_LICP", nullptr, &T::QryNmIncapNUM_LICPChange},
      {"tip_inca", nullptr, &T::QryNmIncaptip_incaChange},
  };
  for (const TRule& r : kRules) {
    TField& f = IncapField(r.Field);
    // The member pointer is copied into the lambda, but the module is captured by address, so the
    // handler must not run after the module is gone.
    if (r.Validate) f.OnValidate = [this, h = r.Validate](TField& s) { (this->*h)(s); };
    if (r.Change) f.OnChange = [this, h = r.Change](TField& s) { (this->*h)(s); };
  }
}

// ---- Value lists -------------------------------------------------------------------------------

void TDtmNmIncap::QryNmIncapind_pagoValidate(TField& Sender) {
  // Empty is accepted here, unlike in the lists below, so ind_pago can be cleared.
  if (!Sender.IsNull() && !OneOf(Sender.AsString(), {"S", "N"}))
    throw Exception("Valor no es valido para este campo!!!!");
}

void TDtmNmIncap::QryNmIncapREQ_HOSPValidate(TField& Sender) {
  CheckSiNo(Sender);
}

void TDtmNmIncap::QryNmIncapSUS_PATRValidate(TField& Sender) {
  CheckSiNo(Sender);
}

void TDtmNmIncap::QryNmIncapENT_PARTValidate(TField& Sender) {
  CheckList(Sender, {"S", "N"});
}

// QryNmIncapNewRecord writes "EC" here when gSmPaiEmpr is 6, so that code has to stay in the list.
void TDtmNmIncap::QryNmIncapCON_TINGValidate(TField& Sender) {
  CheckList(Sender, {"EC", "AC", "AT", "MA", "AR", "EM"});
}

void TDtmNmIncap::QryNmIncapTIP_AMEDValidate(TField& Sender) {
  CheckList(Sender, {"N", "C", "E", "H", "I"});
}

// ---- Consistency checks ----------------------------------------------------------------------

void TDtmNmIncap::QryNmIncapIND_CORRValidate(TField& Sender) {
  // "N" passes in any state, which lets QryNmIncapNewRecord write its default while the dataset is
  // inserting.
  if (Sender.AsString() == "S" && QryNmIncap->State() == dsInsert)
    throw Exception("La corrección no aplica para nuevas incapacidades");
}

void TDtmNmIncap::QryNmIncapfec_inicValidate(TField& Sender) {
  // A record with a non-blank NRO_INTR skips the date check. Otherwise both dates must be present
  // to be compared, and equal dates pass: with a start on the 10th, the 9th is refused and the
  // 10th accepted.
  if (!Trim(IncapField("NRO_INTR").AsString()).empty()) return;
  const TField& desde = IncapField("fec_desd");
  if (desde.IsNull() || Sender.IsNull()) return;
  if (Sender.AsDateTime() < desde.AsDateTime())
    throw Exception("La Fecha de Pago no puede ser menor a la Fecha Inicial.");
}

void TDtmNmIncap::QryNmIncapfec_radiValidate(TField& Sender) {
  const TField& desde = IncapField("fec_desd");
  if (desde.IsNull()) return;
  // An empty filing date reads as date 0, before any start date.
  if (Sender.AsDateTime() < desde.AsDateTime())
    throw Exception(
        "Fecha de Radicacion es inconsistente con la Fecha Inicial de la Incapacidad!!!!");
}

void TDtmNmIncap::QryNmIncapnum_resoValidate(TField& Sender) {
  // FState decides, not the dataset's state. After a failed insert, QryNmIncapReconcileError puts
  // the row in edit but sets FState to dsInsert, so the retry is still checked for a duplicate.
  if (FState != dsInsert || Sender.IsNull()) return;
  // QryTemporal is shared with the diagnosis look-up and DesDia31. Each use closes it, sets its
  // own statement and then fills that statement's parameters; a result must be read before another
  // rule reuses it.
  QryTemporal->Close();
  QryTemporal->SetCommandText(
      "SELECT NUM_RESO FROM NM_INCAP WHERE COD_EMPR = :PCOD_EMPR AND COD_EMPL = :PCOD_EMPL "
      "AND NRO_CONT = :PNRO_CONT AND NUM_RESO = :PNUM_RESO");
  QryTemporal->ParamByName("PCOD_EMPR").SetAsSmallInt(rules::SessionCompany(*this));
  QryTemporal->ParamByName("PCOD_EMPL").SetValue(IncapField("cod_empl").Value());
  QryTemporal->ParamByName("PNRO_CONT").SetValue(IncapField("nro_cont").Value());
  QryTemporal->ParamByName("PNUM_RESO").SetAsString(Sender.AsString());
  QryTemporal->Open();
  // A number counts as a duplicate only within the same company, employee and contract; another
  // contract may carry it.
  if (!QryTemporal->IsEmpty())
    throw Exception("Número de Incapacidad Ya Existe en la Base de Datos");
}

void TDtmNmIncap::QryNmIncapCOD_DIARValidate(TField& Sender) {
  TField& grupo = IncapField("GRU_ENFE");
  if (Sender.IsNull() || Trim(Sender.AsString()).empty()) {
    // Without a diagnosis there is no disease group to keep, so a blank code clears GRU_ENFE and
    // skips the query.
    grupo.Clear();
    return;
  }
  QryTemporal->Close();
  QryTemporal->SetCommandText(
      "SELECT NOM_DIAG, GRU_ENFE FROM SO_CODIA WHERE COD_EMPR = :PCOD_EMPR AND COD_DIAG = "
      ":PCOD_DIAG");
  QryTemporal->ParamByName("PCOD_EMPR").SetAsSmallInt(rules::SessionCompany(*this));
  QryTemporal->ParamByName("PCOD_DIAG").SetAsString(TrimRight(Sender.AsString()));
  QryTemporal->Open();
  // An unknown code is refused before anything changes: the record keeps the group of the
  // diagnosis it still has.
  if (QryTemporal->IsEmpty())
    throw Exception("Código de Diágnostico No Existe en La Base de Datos!!!");
  grupo.SetValue(QryTemporal->FieldByName("GRU_ENFE").Value());
}

void TDtmNmIncap::QryNmIncapCOD_COIPValidate(TField& Sender) {
  if ((FState != dsEdit && FState != dsInsert) || Sender.IsNull()) return;
  rules::Reopen(*QryNmCoips, {{"pcodempr", Variant(int(rules::SessionCompany(*this)))},
                              {"pcodcoip", Variant(Sender.AsString())}});
  // An unknown IPS does not stop the write, unlike an unknown diagnosis: the name field shows the
  // notice instead.
  IncapField("DtfNmbIPS")
      .SetValue(QryNmCoips->IsEmpty() ? Variant("NO EXISTE IPS")
                                      : QryNmCoips->FieldByName("NOM_COIP").Value());
}

// ---- Changes -----------------------------------------------------------------------------------

void TDtmNmIncap::QryNmIncapind_pagoChange(TField& Sender) {
  if (!Changed(Sender)) return;
  // The mark is only raised here, so changing "S" to "N" and back leaves it true.
  // QryNmIncapBeforeEdit and QryNmIncapAfterCancel lower it, and QryNmIncapAfterPost sends it to
  // the server again.
  gBoCambiosDatos = true;
  rules::PutServerFlag(*this, "CambioDatos", true);
}

void TDtmNmIncap::QryNmIncapliq_100pChange(TField& Sender) {
  if (!Changed(Sender)) return;
  gBoLiqProrro100 = Sender.AsString() == "S";
  rules::PutServerFlag(*this, "LiqProrro100", gBoLiqProrro100);
}

void TDtmNmIncap::QryNmIncapdes_di31Change(TField& Sender) {
  if (!Changed(Sender)) return;
  // The sense is inverted: "S" in des_di31 discards day 31, so the flag becomes false; "N" or
  // empty makes it true.
  gBoDia31Pagos = Sender.AsString() != "S";
  rules::PutServerFlag(*this, "Dia31Pagos", gBoDia31Pagos);
  // The value paid depends on day 31: it has to be calculated again.
  TField& valor = IncapField("val_inca");
  // A zero stays as it is, so the 0 that QryNmIncapNewRecord may write survives the des_di31
  // default that follows it.
  if (valor.AsFloat() > 0) valor.Clear();
}

void TDtmNmIncap::QryNmIncapBAS_LIQCChange(TField& Sender) {
  if (QryNmIncap->State() != dsEdit) return;
  // Corrected base less original base: 1200 against 1000 stores 200, and 900 stores -100.
  IncapField("DIF_BALI").SetAsFloat(Sender.AsFloat() - IncapField("bas_liqu").AsFloat());
}

void TDtmNmIncap::QryNmIncapVAL_CORRChange(TField& Sender) {
  if (QryNmIncap->State() != dsEdit) return;
  IncapField("DIF_VALI").SetAsFloat(Sender.AsFloat() - IncapField("val_inca").AsFloat());
}

void TDtmNmIncap::QryNmIncapNUM_LICPChange(TField& Sender) {
  // num_dias already went without the licence days written before: only the change counts.
  const Variant prior = Sender.PriorValue();
  // An empty prior value counts as 0. Going from 7 to 10 gives 3, which takes three more days off
  // num_dias; going from 10 to 4 gives -6, which returns six.
  const int diferencia = Sender.AsInteger() - (prior.IsNullOrEmpty() ? 0 : prior.AsInteger());
  if (diferencia == 0 || Trim(IncapField("TIP_LICP").AsString()) != "C") return;
  // The record's own concept row.
  const TField& conc = IncapField("cod_conc");
  if (conc.IsNull()) return;
  if (!QryNmPainc->Active()) {
    QryNmPainc->ParamByName("pcodempr").SetAsSmallInt(rules::SessionCompany(*this));
    QryNmPainc->Open();
  }
  // Lookup finds the row by the record's concept instead of trusting whichever row is current. The
  // result follows the field list: row[1] is tip_inca and row[2] is LIC_PATE.
  const Variant row =
      QryNmPainc->Lookup("cod_conc", Variant(int(conc.AsInteger())), "cod_conc;tip_inca;LIC_PATE");
  // The empty test must come first, because a concept that is not found has no elements to index.
  // Only an "LMA" concept whose LIC_PATE is not "S" has its days reduced.
  if (row.IsNullOrEmpty() || Trim(row[1].AsString()) != "LMA" || Trim(row[2].AsString()) == "S")
    return;
  TField& dias = IncapField("num_dias");
  dias.SetAsFloat(dias.AsFloat() - diferencia);
}

void TDtmNmIncap::QryNmIncapENT_PARTChange(TField& Sender) {
  HabilitarCentroAsistencia(Sender.AsString() == "S");
}

void TDtmNmIncap::QryNmIncaptip_incaChange(TField& /*Sender*/) {
  // The end date and days follow the new type: the start date's own change rule runs again.
  TField& desde = IncapField("fec_desd");
  // Calling the handler directly runs the rule without writing fec_desd, so the date keeps its
  // value. With no handler bound, nothing happens.
  if (TFieldNotifyEvent rule = desde.OnChange) rule(desde);
}

}  // namespace zn
