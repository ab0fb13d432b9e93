// The data module's auxiliary operations: a concept's next novelty sequence, the vacation
// absences and vacations of the current incapacity, the reserved diagnosis check, the decipher
// of packed secrets, the incapacity view check and two sums over the payroll accumulations.
#include <string>

#include "platform/data/client_dataset.h"
#include "platform/data/connection.h"
#include "platform/host/gn_funci.h"
#include "records/dtm_nm_incap.h"
#include "records/rule_support.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"

namespace zn {

namespace {

// Widens the session's 16-bit company code to a 32-bit Variant. The company parameters of the
// queries below are filled from it, so they follow the session's company and not the cod_empr of
// the record.
Variant Company(const TDtmNmIncap& dtm) { return Variant(int32_t(rules::SessionCompany(dtm))); }

}  // namespace

// Takes the employee and contract from the current incapacity, so that record must be in place
// before the call. The number is only read, not reserved: a second call before the first novelty
// is stored returns the same one.
Variant TDtmNmIncap::GenerarSecuencialConcepto(int16_t pSmCodConc) {
  SClientDataSet& tmp = *QryTemporal;
  tmp.Close();
  tmp.SetCommandText(
      "select max(sec_conc) AS secuencial from nm_noved where  cod_empr = :PCODEMPR and    "
      "cod_empl = :PCODEMPL and    nro_cont = :PNROCONT and    cod_conc = :PCODCONC ");
  tmp.ParamByName("PCODEMPR").SetValue(Company(*this));
  tmp.ParamByName("PCODEMPL").SetAsFloat(IncapField("cod_empl").AsFloat());
  tmp.ParamByName("PNROCONT").SetAsString(IncapField("nro_cont").AsString());
  tmp.ParamByName("PCODCONC").SetAsInteger(pSmCodConc);
  tmp.Open();
  // MAX without GROUP BY yields one row even when nothing matches, and its value is then null: the
  // first novelty gets 1, while a highest sequence of 7 gives 8.
  const TField& last = tmp.FieldByName("secuencial");
  return Variant(last.IsNull() ? 1 : last.AsInteger() + 1);
}

// Copies dates, day counts and hours from the current row of QryUpdateDiasVacaciones to the
// absence that its RMT_DIAS selects. The caller must have that dataset open on the wanted row;
// only the row the absence query opens on is changed.
void TDtmNmIncap::ActualizarDiasAusentimosVacaciones() {
  TClientDataSet& dias = *QryUpdateDiasVacaciones;
  rules::Reopen(*QryUpdateAusenVacaciones,
                {{"P_COD_EMPR", Company(*this)},
                 {"P_RMT_DIAS", Variant(dias.FieldByName("RMT_DIAS").AsInteger())}});
  TClientDataSet& ausen = *QryUpdateAusenVacaciones;
  // With no absence linked to these vacation days there is nothing to edit, and the call ends
  // quietly.
  if (ausen.IsEmpty()) return;
  ausen.Edit();
  ausen.FieldByName("fec_desd").SetValue(dias.FieldByName("FEC_DESD").Value());
  ausen.FieldByName("fec_hast").SetValue(dias.FieldByName("FEC_HAST").Value());
  ausen.FieldByName("can_ause").SetValue(dias.FieldByName("NUM_DIAS").Value());
  ausen.FieldByName("dia_real").SetValue(dias.FieldByName("DIA_REAL").Value());
  ausen.FieldByName("num_hora").SetValue(dias.FieldByName("NUM_HORA").Value());
  ausen.Post();
}

// Leaves QryNmVacac open on the result for the caller to read; employee and contract come from the
// current incapacity.
void TDtmNmIncap::AbrirVacaciones(TDateTime pDtFechaControl) {
  rules::Reopen(*QryNmVacac, {{"P_COD_EMPR", Company(*this)},
                              {"P_COD_EMPL", Variant(IncapField("cod_empl").AsFloat())},
                              {"P_NRO_CONT", Variant(IncapField("nro_cont").AsString())},
                              {"P_FEC_DIS1", Variant::Date(pDtFechaControl)}});
}

void TDtmNmIncap::QryNmIncapcod_diagValidate(TField& Sender) {
  if (Sender.IsNull()) return;
  if (!QrySoCodia->Active()) {
    try {
      rules::Reopen(*QrySoCodia, {{"P_COD_EMPR", Company(*this)}});
    } catch (const Exception&) {
      // A diagnosis list that cannot be opened lets the value through instead of blocking data
      // entry.
      return;
    }
  }
  if (!Trim(IncapField("COD_DIAR").AsString()).empty())
    throw Exception("Código de Diágnostico No Existe en La Base de Datos!!!");
}

std::string TDtmNmIncap::Desencriptar(const std::string& pStString) {
  std::string unpacked = FstGn_Desempaquetar(pStString);
  // The first unpacked character is not part of the ciphered text, so "XABC" would pass on "ABC".
  if (!unpacked.empty()) unpacked.erase(0, 1);
  return FStGn_DesencriptaClave(unpacked);
}

bool TDtmNmIncap::ManejaVistaOracle() {
  const std::string driver =
      UpperCase(rules::AppServer(*this).Call("DriverDB").AsString());
  // Other databases answer false here, before QryVista is touched.
  if (driver != "ORACLE") return false;
  // Closing first forces the count to be read again on each call.
  QryVista->Close();
  QryVista->Open();
  return QryVista->FieldByName("NUM_REGI").AsInteger() > 0;
}

// Adds up accumulated values into pDoValBase. Rows with INC_VARI "S" count only for the part above
// MAX_HEXP, other rows in full. QryNmPares1 must already stand on the contract's parameters,
// because it is read here but not opened.
void TDtmNmIncap::CalculoBaseExtra(double pReCodEmpl, const std::string& pStNroCont,
                                   TDateTime pDtFecInic, TDateTime pDtFecFina,
                                   int16_t pSmCodProt, double& pDoValBase) {
  try {
    rules::Reopen(*QryCalBaseExt, {{"P_COD_EMPR", Company(*this)},
                                   {"P_COD_EMPL", Variant(pReCodEmpl)},
                                   {"P_NRO_CONT", Variant(pStNroCont)},
                                   {"P_COD_PROT", Variant(int32_t(pSmCodProt))},
                                   {"P_FEC_INIC", Variant::Date(pDtFecInic)},
                                   {"P_FEC_FINA", Variant::Date(pDtFecFina)}});
    // Reset only after the query has opened, so a failed opening leaves the caller's value as it
    // was; a failure inside the loop leaves a partial sum.
    pDoValBase = 0;
    TClientDataSet& rows = *QryCalBaseExt;
    for (rows.First(); !rows.Eof(); rows.Next()) {
      const double quantity = rows.FieldByName("CAN_ACUM").AsFloat();
      const double value = rows.FieldByName("VAL_ACUM").AsFloat();
      if (rows.FieldByName("INC_VARI").AsString() == "S") {
        const double limit = QryNmPares1->FieldByName("MAX_HEXP").AsFloat();
        // The value of the quantity above the contract's limit.
        if (limit < quantity) pDoValBase += value / quantity * (quantity - limit);
      } else {
        pDoValBase += value;
      }
    }
  } catch (const std::exception& e) {
    throw Exception(std::string("Error Calculando Base Extra!!!\r") + e.what());
  }
}

// Sums VAL_ACUM for one concept over the given dates; no rows give 0.
double TDtmNmIncap::ValorConcepto(double pReCodEmpl, const std::string& pStNroCont,
                                  TDateTime pDtFecInic, TDateTime pDtFecFina,
                                  int16_t pSmCodConc) {
  try {
    rules::Reopen(*QryValConc, {{"P_COD_EMPR", Company(*this)},
                                {"P_COD_EMPL", Variant(pReCodEmpl)},
                                {"P_NRO_CONT", Variant(pStNroCont)},
                                {"P_COD_CONC", Variant(int32_t(pSmCodConc))},
                                {"P_FEC_INIC", Variant::Date(pDtFecInic)},
                                {"P_FEC_FINA", Variant::Date(pDtFecFina)}});
    double total = 0;
    TClientDataSet& rows = *QryValConc;
    for (rows.First(); !rows.Eof(); rows.Next()) total += rows.FieldByName("VAL_ACUM").AsFloat();
    return total;
  } catch (const std::exception&) {
    // Unlike CalculoBaseExtra, a failure is not raised but answered as 0, which the caller cannot
    // tell from an empty total.
    return 0;
  }
}

}  // namespace zn
