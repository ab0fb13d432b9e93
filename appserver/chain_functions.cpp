// The remote functions of the extension chain: the chain's day total and initial number of an
// extension ("DiasProrroga"), and the yearly day total of an employee of a country-6 company
// ("CalcularDiasTotalesPeru").
#include <cmath>
#include <string>

#include "appserver/server_extensions.h"
#include "rtl/date_time.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"

namespace zn::appserver {
namespace {

// Element `i` of the inputs as a number; `what` names it in the error.
double Number(const Variant& in, size_t i, const char* what) {
  const Variant& v = in[i];
  if (v.IsNullOrEmpty()) return 0;
  try {
    const double n = v.AsFloat();
    if (!std::isfinite(n)) throw EConvertError("");
    return n;
  } catch (const EConvertError&) {
    throw EDatabaseError(std::string("Valor no válido para ") + what + ": '" + VarToStr(v) + "'");
  }
}

void CheckInputs(const Variant& in, size_t n, const char* function) {
  if (!in.IsArray() || in.ArrayLength() != n)
    throw EDatabaseError(std::string(function) + " espera " + std::to_string(n) + " valores y recibió " +
                         std::to_string(in.IsArray() ? in.ArrayLength() : 0));
}

// DiasProrroga([base, predecessor's num_inpr, predecessor's num_diat, predecessor's num_dias,
// days, predecessor's num_reso, ind_irec]) -> [chain total, initial number].
// A predecessor that extends nothing (no num_inpr) starts the chain: the total is its days plus
// this incapacity's and the initial number is its own number. Otherwise the total is its chain
// total (its days when it has none) plus this incapacity's, and the initial number is the one it
// carries.
int DiasProrroga(TServerContext&, const Variant& in, Variant& out, std::string& error) {
  CheckInputs(in, 7, "DiasProrroga");
  const std::string predInpr = Trim(VarToStr(in[1]));
  const double predDiat = Number(in, 2, "los días totales de la incapacidad prorrogada");
  const double predDias = Number(in, 3, "los días de la incapacidad prorrogada");
  const double dias = Number(in, 4, "los días de la incapacidad");
  const std::string predReso = Trim(VarToStr(in[5]));
  const bool startsChain = predInpr.empty();
  const double before = startsChain || predDiat <= 0 ? predDias : predDiat;
  out = VarArrayOf({Variant(before + dias), Variant(startsChain ? predReso : predInpr)});
  error.clear();
  return 0;
}

// CalcularDiasTotalesPeru([company, employee, contract, start, type, days]) -> [yearly total,
// initial number]: the days of the employee's incapacities that start in the year of `start`
// (as stored) plus `days`, and the number of the employee's first incapacity of that year that
// starts before `start` ("" when there is none).
int CalcularDiasTotalesPeru(TServerContext& ctx, const Variant& in, Variant& out,
                            std::string& error) {
  CheckInputs(in, 6, "CalcularDiasTotalesPeru");
  const double company = Number(in, 0, "la empresa");
  const double employee = Number(in, 1, "el empleado");
  const double dias = Number(in, 5, "los días de la incapacidad");
  TDateTime start = 0;
  try {
    if (in[3].IsNullOrEmpty()) throw EConvertError("");
    start = in[3].AsDateTime();
  } catch (const EConvertError&) {
    throw EDatabaseError("Valor no válido para la fecha de inicio: '" + VarToStr(in[3]) + "'");
  }
  TDatabase& db = ctx.Db();
  const TDbResult country = db.Query("SELECT PAI_EMPR FROM GN_EMPRE WHERE COD_EMPR = :EMPR",
                                     {{"EMPR", TFieldType::ftSmallint, Variant(int32_t(company))}});
  if (country.Rows.empty() || country.Rows[0][0].IsNullOrEmpty() ||
      country.Rows[0][0].AsInteger() != 6)
    throw EDatabaseError("CalcularDiasTotalesPeru solo aplica a empresas de Perú");
  int year = 0, month = 0, day = 0;
  DecodeDate(start, year, month, day);
  const std::vector<TParamValue> params = {
      {"EMPR", TFieldType::ftSmallint, Variant(int32_t(company))},
      {"EMPL", TFieldType::ftFloat, Variant(employee)},
      {"DESDE", TFieldType::ftDateTime, Variant::Date(EncodeDate(year, 1, 1))},
      {"HASTA", TFieldType::ftDateTime, Variant::Date(EncodeDate(year + 1, 1, 1))},
      {"INICIO", TFieldType::ftDateTime, Variant::Date(std::floor(start))}};
  const TDbResult sum = db.Query(
      "SELECT SUM(NUM_DIAS) FROM NM_INCAP WHERE COD_EMPR = :EMPR AND COD_EMPL = :EMPL "
      "AND FEC_DESD >= :DESDE AND FEC_DESD < :HASTA",
      params);
  const double stored =
      sum.Rows.empty() || sum.Rows[0][0].IsNullOrEmpty() ? 0.0 : sum.Rows[0][0].AsFloat();
  const TDbResult first = db.Query(
      "SELECT NUM_RESO FROM NM_INCAP WHERE COD_EMPR = :EMPR AND COD_EMPL = :EMPL "
      "AND FEC_DESD >= :DESDE AND FEC_DESD < :INICIO ORDER BY FEC_DESD, RMT_INCA",
      params);
  const std::string initial = first.Rows.empty() ? std::string() : Trim(VarToStr(first.Rows[0][0]));
  out = VarArrayOf({Variant(stored + dias), Variant(initial)});
  error.clear();
  return 0;
}

}  // namespace

void RegisterChainFunctions() {
  RegisterRemoteFunction("DiasProrroga", DiasProrroga);
  RegisterRemoteFunction("CalcularDiasTotalesPeru", CalcularDiasTotalesPeru);
}

}  // namespace zn::appserver
