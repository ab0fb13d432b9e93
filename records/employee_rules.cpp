// The employee, contract, type and paying-entity rules of the incapacity record: validation
// handlers of cod_empl, nro_cont, tip_inca and cod_enti. While a field's validation runs, the
// field reads as the value being keyed.
#include <string>

#include "platform/data/connection.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "records/dtm_nm_incap.h"
#include "records/rule_support.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"

namespace zn {
namespace {

enum class TEntityKind { kNone, kEPS, kARP };

// The paying entity's kind for an incapacity type: health insurer (EPS) for illness, hospital
// and maternity types, and in country 2 also for work accidents; risk insurer (ARP) for
// occupational illness and, outside country 2, for work accidents.
TEntityKind EntityKindOf(const std::string& tipInca, int country) {
  const std::string t = Trim(tipInca);
  if (t == "IGE" || t == "IGH" || t == "LMA") return TEntityKind::kEPS;
  if (t == "ATR") return country == 2 ? TEntityKind::kEPS : TEntityKind::kARP;
  if (t == "EPR") return TEntityKind::kARP;
  return TEntityKind::kNone;
}

bool IsS(const TField& f) {
  return Trim(f.AsString()) == "S";
}

}  // namespace

void TDtmNmIncap::BindEmployeeRules() {
  IncapField("cod_empl").OnValidate = [this](TField& f) { QryNmIncapcod_emplValidate(f); };
  IncapField("nro_cont").OnValidate = [this](TField& f) { QryNmIncapnro_contValidate(f); };
  IncapField("tip_inca").OnValidate = [this](TField& f) { QryNmIncaptip_incaValidate(f); };
  IncapField("cod_enti").OnValidate = [this](TField& f) { QryNmIncapcod_entiValidate(f); };
}

// ---- Employee
// ------------------------------------------------------------------------------------

void TDtmNmIncap::QryNmIncapcod_emplValidate(TField& Sender) {
  // 1. A refused movement stops the rule before anything is read.
  rules::ValidarPermisoMovi(*this, *QryNmIncap, "COD_EMPL", false);
  // 2.
  if (Sender.IsNull()) return;
  const int16_t company = rules::RecordCompany(*this);
  const Variant employee = Sender.Value();

  // 3.
  rules::Reopen(*QryEmpleado, {{"PCODEMPR", Variant(int32_t(company))}, {"PCODEMPL", employee}});
  if (QryEmpleado->IsEmpty())
    throw Exception("La Identificación [" + Sender.AsString() + "] ... No Existe.");

  TField& nroCont = IncapField("nro_cont");
  // A new record whose employee is keyed again still holds the contract of the one before: it
  // takes the new employee's contract as an empty contract would.
  bool takeContract = nroCont.IsNull();
  if (!takeContract && RegistroNuevo() && !QryEmpleado->Locate("NRO_CONT", nroCont.Value())) {
    takeContract = true;
    QryEmpleado->First();
  }
  // 4.
  if (gStZ0000070 == "S" && QryEmpleado->RecordCount() > 1 && takeContract) {
    const TModalResult answer = MessageDlg(
        "El Empleado tiene varios Contratos entre Activos ó Retirados en Liquidacíon  "
        "\r\n¿Desea Continuar ?",
        TMsgDlgType::mtConfirmation, {mbYes, mbNo});
    if (answer != mrYes) {
      Sender.Clear();
      Abort();
    }
  }

  // 5. The contract and its prototype group.
  Variant group;
  if (takeContract) {
    rules::Reopen(*QryNmContrA, {{"PCODEMPR", Variant(int32_t(company))}, {"PCODEMPL", employee}});
    if (!QryNmContrA->IsEmpty() && gStZ0000070 == "S") {
      group = QryNmContrA->FieldByName("COD_GPRO").Value();
      nroCont.SetValue(QryNmContrA->FieldByName("NRO_CONT").Value());
    } else {
      group = QryEmpleado->FieldByName("COD_GPRO").Value();
      nroCont.SetValue(QryEmpleado->FieldByName("NRO_CONT").Value());
    }
  } else {
    // A keyed contract that is not one of the employee's must not lend the group of another.
    if (!QryEmpleado->Locate("NRO_CONT", nroCont.Value()))
      throw Exception("El Contrato [" + nroCont.AsString() + "] no pertenece al Empleado [" +
                      Sender.AsString() + "]");
    group = QryEmpleado->FieldByName("COD_GPRO").Value();
  }

  // 6.
  if (group.IsNullOrEmpty()) {
    QryNmPares->Close();
    throw Exception("No se ha definido Grupo de Prototipos para este Empleado!!!");
  }
  const Variant groupValue(int32_t(group.AsInteger()));

  // 7. Social security: a group whose incapacities the insurer pays has no payment by the
  // company.
  rules::Reopen(*QryNmPasso,
                {{"psmCodEmpr", Variant(int32_t(company))}, {"psmCodGpro", groupValue}});
  if (IsS(QryNmPasso->FieldByName("INS_INCA"))) {
    IncapField("ind_pago").SetAsString("N");
    rules::SetControl(*this, "DBChckBxind_pago", false);
    rules::SetColumn(*this, "ind_pago", false, clBtnFace);
  } else {
    IncapField("ind_pago").SetAsString("S");
    rules::SetControl(*this, "DBChckBxind_pago", true);
    rules::SetColumn(*this, "ind_pago", true, clInfoBk);
  }

  // 8.
  VerificarEntidades();

  // 9.
  rules::Reopen(*QryNmPares, {{"pcodgpro", groupValue}, {"pcodempr", Variant(int32_t(company))}});
  if (QryNmPares->IsEmpty()) {
    QryNmPares->Close();
    throw Exception("No se ha definido Parametros Especificos para este Grupo de Prototipos");
  }

  // 10.
  IncapField("des_di31").SetAsString(IsS(QryNmPasso->FieldByName("DES_DI31")) ? "S" : "N");
}

// ---- Contract
// ------------------------------------------------------------------------------------

void TDtmNmIncap::QryNmIncapnro_contValidate(TField& Sender) {
  TField& codEmpl = IncapField("cod_empl");
  if (codEmpl.IsNull()) return;
  const int16_t company = rules::RecordCompany(*this);
  rules::Reopen(*QryEmpleado,
                {{"PCODEMPR", Variant(int32_t(company))}, {"PCODEMPL", codEmpl.Value()}});
  if (!Sender.IsNull()) return;

  // The user cleared the contract.
  rules::Reopen(*QryNmContr, {{"P_COD_EMPR", Variant(int32_t(company))},
                              {"P_COD_EMPL", codEmpl.Value()},
                              {"P_NRO_CONT", Variant(Sender.AsString())}});
  bool discard31 = false;
  if (!QryNmContr->IsEmpty()) {
    const TField& gpro = QryNmContr->FieldByName("cod_gpro");
    discard31 = !gpro.IsNull() && DesDia31(int16_t(gpro.AsInteger()));
  }
  IncapField("des_di31").SetAsString(discard31 ? "S" : "N");
  if (QryEmpleado->IsEmpty())
    throw Exception("Empleado No Tiene Contratos Activos en La Empresa!!!");
  // The first contract takes the place of the cleared one. The clearing write itself would
  // store its empty value after this handler returns, so it ends here, silently, with the
  // first contract stored.
  Sender.SetValue(QryEmpleado->FieldByName("NRO_CONT").Value());
  Abort();
}

bool TDtmNmIncap::DesDia31(int16_t pSmCodGpro) {
  QryTemporal->Close();
  QryTemporal->SetCommandText(
      "SELECT DES_DI31 FROM NM_PASSO WHERE COD_EMPR = :P_COD_EMPR AND COD_GPRO = :P_COD_GPRO");
  QryTemporal->ParamByName("P_COD_EMPR").SetAsSmallInt(rules::RecordCompany(*this));
  QryTemporal->ParamByName("P_COD_GPRO").SetAsSmallInt(pSmCodGpro);
  QryTemporal->Open();
  return !QryTemporal->IsEmpty() && IsS(QryTemporal->FieldByName("DES_DI31"));
}

// ---- Type
// ----------------------------------------------------------------------------------------

void TDtmNmIncap::QryNmIncaptip_incaValidate(TField& Sender) {
  if (!Sender.IsNull() && !IncapField("cod_empl").IsNull()) VerificarEntidades();
  // Parental leave: its days and type only for a maternity-type concept.
  rules::SetControl(*this, "DbEdtNumLicp", false);
  rules::SetControl(*this, "DbRgpTiplicp", false);
  if (QryNmPainc->Active() && !QryNmPainc->IsEmpty() &&
      Trim(QryNmPainc->FieldByName("TIP_INCA").AsString()) == "LMA") {
    rules::SetControl(*this, "DbEdtNumLicp", true);
    rules::SetControl(*this, "DbRgpTiplicp", true);
    rules::SetControl(*this, "gbxNumDias", QryNmIncap->State() == dsInsert);
  }
}

// ---- Paying entity
// -------------------------------------------------------------------------------

void TDtmNmIncap::VerificarEntidades() {
  if (!Qry_GnEmpre->Active())
    rules::Reopen(*Qry_GnEmpre, {{"P_COD_EMPR", Variant(int32_t(rules::RecordCompany(*this)))}});
  const int country = Qry_GnEmpre->FieldByName("pai_empr").AsInteger();
  switch (EntityKindOf(IncapField("tip_inca").AsString(), country)) {
    case TEntityKind::kEPS:
      AsignarEntidadEPS();
      break;
    case TEntityKind::kARP:
      AsignarEntidadARP();
      break;
    case TEntityKind::kNone:
      break;
  }
}

namespace {

// The contract's affiliation of one kind (QryNmCuentEPS or QryNmCuentARP) into cod_enti.
void AssignAffiliation(TDtmNmIncap& dtm, SClientDataSet& cuent) {
  rules::Reopen(cuent, {{"pCodEmpr", dtm.IncapField("cod_empr").Value()},
                        {"pCodEmpl", dtm.IncapField("cod_empl").Value()},
                        {"pNroCont", dtm.IncapField("nro_cont").Value()}});
  if (!cuent.IsEmpty()) {
    const Variant entity = cuent.FieldByName("cod_enti").Value();
    cuent.Close();
    dtm.IncapField("cod_enti").SetValue(entity);
    return;
  }
  cuent.Close();
}

}  // namespace

void TDtmNmIncap::AsignarEntidadEPS() {
  AssignAffiliation(*this, *QryNmCuentEPS);
}

void TDtmNmIncap::AsignarEntidadARP() {
  AssignAffiliation(*this, *QryNmCuentARP);
}

void TDtmNmIncap::QryNmIncapcod_entiValidate(TField& Sender) {
  const Variant company(int32_t(rules::RecordCompany(*this)));
  if (!QryNmEntid->Active()) rules::Reopen(*QryNmEntid, {{"pcodempr", company}});
  if (!QryNmEntidARP->Active()) rules::Reopen(*QryNmEntidARP, {{"pcodempr", company}});
  if (!Sender.IsNull()) ValidarEntidadPais();
}

void TDtmNmIncap::ValidarEntidadPais() {
  if (!Qry_GnEmpre->Active())
    rules::Reopen(*Qry_GnEmpre, {{"P_COD_EMPR", Variant(int32_t(rules::RecordCompany(*this)))}});
  TField& tipInca = IncapField("tip_inca");
  if (tipInca.IsNull()) return;
  TField& codEnti = IncapField("cod_enti");
  const int country = Qry_GnEmpre->FieldByName("pai_empr").AsInteger();
  const bool eps = EntityKindOf(tipInca.AsString(), country) == TEntityKind::kEPS;
  SClientDataSet& list = eps ? *QryNmEntid : *QryNmEntidARP;
  if (list.Locate("cod_enti", codEnti.Value())) return;
  codEnti.Clear();
  throw Exception(eps ? "Entidad EPS No Existe en La Base de Datos!!!"
                      : "Entidad ARP No Existe en La Base de Datos!!!");
}

}  // namespace zn
