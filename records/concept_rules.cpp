// The concept rules of the incapacity record: the concepts the session user may use, the
// validation of cod_conc and the lock on the concept of a stored record.
#include <string>

#include "platform/ui/application.h"
#include "records/dtm_nm_incap.h"
#include "records/rule_support.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"

namespace zn {

namespace {

// Every concept of the company with an incapacity parameter row.
constexpr const char* kConceSql =
    "select a.*, b.tip_inca from  nm_conce a, nm_painc b  where a.cod_empr = :P_COD_EMPR  and   "
    "a.cod_empr = b.cod_empr and   a.cod_conc = b.cod_conc order by nom_conc ";
// The same, restricted to the concepts granted to the user in NM_UCONC.
constexpr const char* kConceUsuarioSql =
    "select a.*, b.tip_inca from  nm_conce a, nm_painc b, nm_uconc c  where a.cod_empr = "
    ":P_COD_EMPR  and   a.cod_empr = b.cod_empr and   a.cod_conc = b.cod_conc and   c.cod_empr "
    "= a.cod_empr and   c.cod_conc = a.cod_conc and   c.cod_usua = :P_COD_USUA order by "
    "nom_conc ";

// Opens `dataSet` for the company unless it is open already. Only the company parameter is
// given, so that any other parameter (the user of QryConce) keeps its value.
void OpenForCompany(TClientDataSet& dataSet, const char* param, int16_t company) {
  if (dataSet.Active()) return;
  dataSet.ParamByName(param).SetAsSmallInt(company);
  dataSet.Open();
}

}  // namespace

void TDtmNmIncap::GenerarSQLConceptos(const std::string& pStCodiUsua) {
  rules::Reopen(*QryGnUsuar, {{"pcodusua", Variant(pStCodiUsua)}});
  const bool todos =
      !QryGnUsuar->IsEmpty() && Trim(QryGnUsuar->FieldByName("tip_usua").AsString()) == "D";
  QryConce->Close();
  QryConce->SetCommandText(todos ? kConceSql : kConceUsuarioSql);
  if (!todos) QryConce->ParamByName("P_COD_USUA").SetAsString(pStCodiUsua);
  QryConce->ParamByName("P_COD_EMPR").SetDataType(TFieldType::ftSmallint);
}

void TDtmNmIncap::QryNmIncapcod_concValidate(TField& Sender) {
  const int16_t company = rules::SessionCompany(*this);
  OpenForCompany(*QryConceptos, "P_COD_EMPR", company);
  OpenForCompany(*QryConce, "P_COD_EMPR", company);
  OpenForCompany(*QryNmPainc, "pcodempr", company);
  if (Sender.IsNull()) return;

  const Variant codConc = Variant(Sender.AsInteger());
  if (!QryConceptos->Locate("cod_conc", codConc))
    throw Exception("Código de Concepto No Existe en la Base de Datos!!!!");
  if (!QryConce->Locate("cod_conc", codConc))
    throw Exception("Concepto No Permitido para este Usuario!!!");
  if (!QryNmPainc->Locate("cod_conc", codConc))
    throw Exception("Concepto No Esta Parametrizado para Incapacidades!!!");
  // The parameter row as it stands now: the rules that the type runs below may move the
  // dataset.
  const std::string licPate = Trim(QryNmPainc->FieldByName("LIC_PATE").AsString());
  const std::string tipInca = Trim(QryNmPainc->FieldByName("TIP_INCA").AsString());
  const std::string resAtep = Trim(QryNmPainc->FieldByName("RES_ATEP").AsString());

  IncapField("DtfNmbConce").SetAsString(QryConceptos->FieldByName("nom_conc").AsString());
  IncapField("tip_inca").SetAsString(QryConce->FieldByName("tip_inca").AsString());

  QryTemporal->Close();
  QryTemporal->SetCommandText(
      "SELECT TIP_CONC FROM NM_CONCE WHERE COD_EMPR = :PCOD_EMPR AND COD_CONC = :PCOD_CONC");
  QryTemporal->ParamByName("PCOD_EMPR").SetAsSmallInt(company);
  QryTemporal->ParamByName("PCOD_CONC").SetAsSmallInt(int16_t(Sender.AsInteger()));
  QryTemporal->Open();
  if (!QryTemporal->IsEmpty() && Trim(QryTemporal->FieldByName("TIP_CONC").AsString()) == "E")
    IncapField("num_reso").SetAsString("0");

  // A paternity licence carries no diagnosis.
  if (licPate == "S") IncapField("COD_DIAR").Clear();
  // The work-accident report picker: offered for an ATR concept that asks for the report.
  if (tipInca == "ATR") {
    if (resAtep == "S") rules::SetControl(*this, "ZPFldAtep", true);
  } else {
    rules::SetControl(*this, "ZPFldAtep", false);
  }
}

void TDtmNmIncap::QryNmIncapcod_concChange(TField& /*Sender*/) {
  if (FState == dsEdit) throw Exception("Código de Incapacidad No Puede Ser Modificado!!");
}

}  // namespace zn
