// The server's liquidation base and value of an incapacity: the members CalculoBase and
// CalculoValor.
//
// CalculoBase(var request[12], var answer) -> True with answer [daily base, ""], or False with
// answer [Null, error text]. Request: cod_empr, cod_empl, nro_cont, cod_conc, fec_desd, fec_inic,
// fec_hast, tip_inca, ind_prga, num_diat, "C" (a correction) or "N", COD_ENTI.
//   The daily base is the average of the employee's monthly payroll accumulations on the
//   contract (NM_ACUMU, every concept, grouped by the month of FEC_ACUM) over the twelve calendar
//   months before the month of fec_desd, months without accumulations left out, divided by 30
//   (commercial month). With no accumulations in that window it is the contract's monthly
//   salary SUE_BASI divided by 30. A correction is computed the same way, with the data as it
//   stands now. Rounded to cents.
//
// CalculoValor(var request[13], var answer) -> True with answer [value, observation, ""], or
// False with answer [Null, "", error text]. Request: cod_empr, cod_empl, nro_cont, the daily
// base, tip_inca, cod_conc, num_dias, fec_desd, fec_hast, des_di31, ind_prga, num_diat,
// liq_100p = "S".
//   The days paid are num_dias, less the 31st days of the months between fec_desd and fec_hast
//   when des_di31 is "S". Each paid day has its place in the extension chain: the last one is
//   num_diat (num_dias when num_diat is smaller), the others count back from it.
//   Country 1 (the statutory rates):
//     | type             | chain day 1-2            | days 3-90  | from day 91 |
//     | IGE, IGH         | 2/3 of the base (employer) | 2/3      | 1/2         |
//     | ATR, EPR, LMA    | 100 %                      | 100 %    | 100 %       |
//     | liq_100p = "S"   | 100 %                      | 100 %    | 100 %       |
//   Other countries: every day at POR_ENTI % of the base, the concept's incapacity parameter
//   (NM_PAINC of the company and concept; 100 % when it is not set); liq_100p = "S" pays 100 %.
//   No day is paid below the daily minimum wage, the company's SAL_MINI (NM_PARSS, a monthly
//   amount) divided by 30, when the company keeps one. The value is the sum of the days, rounded
//   to cents. The observation is empty (the record keeps its own).
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "appserver/server_extensions.h"
#include "rtl/date_time.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"

namespace zn::appserver {
namespace {

double Cents(double v) {
  return std::round(v * 100.0) / 100.0;
}

// The answer of a refused calculation: False, with the error text in its place.
Variant Refuse(std::vector<Variant>& args, size_t errorIndex, const std::string& error) {
  std::vector<Variant> answer(errorIndex + 1, Variant(std::string()));
  answer[0] = Variant::Null();
  answer[errorIndex] = Variant(error);
  args[1] = Variant::Array(std::move(answer));
  return Variant(false);
}

double NumberOf(const Variant& v) {
  return v.IsNullOrEmpty() ? 0.0 : v.AsFloat();
}

// The daily minimum wage of the company, 0 when it keeps none.
double DailyMinimumWage(TServerContext& ctx, int32_t company) {
  TDbResult r = ctx.Db().Query("select SAL_MINI from NM_PARSS where COD_EMPR = :E",
                               {Param("E", Variant(company))});
  if (r.Rows.empty() || r.Rows[0][0].IsNullOrEmpty()) return 0;
  return std::max(0.0, r.Rows[0][0].AsFloat() / 30.0);
}

int32_t CountryOf(TServerContext& ctx, int32_t company) {
  TDbResult r = ctx.Db().Query("select PAI_EMPR from GN_EMPRE where COD_EMPR = :E",
                               {Param("E", Variant(company))});
  if (r.Rows.empty()) throw Exception("La empresa " + std::to_string(company) + " no existe");
  return r.Rows[0][0].IsNullOrEmpty() ? 0 : r.Rows[0][0].AsInteger();
}

// Whether the text of a request element is empty.
bool Blank(const Variant& v) {
  return v.IsNullOrEmpty() || Trim(v.AsString()).empty();
}

Variant CalculoBaseOf(TServerContext& ctx, std::vector<Variant>& args) {
  const Variant& rq = args[0];
  if (!rq.IsArray() || rq.ArrayLength() != 12)
    return Refuse(args, 1, "La solicitud de la base de liquidación debe tener 12 valores");
  if (Blank(rq[0]) || Blank(rq[1]) || Blank(rq[2]))
    return Refuse(args, 1, "Falta la empresa, el empleado o el contrato de la incapacidad");
  if (rq[4].IsNullOrEmpty()) return Refuse(args, 1, "Falta la fecha inicial de la incapacidad");
  const int32_t company = rq[0].AsInteger();
  const double employee = rq[1].AsFloat();
  const std::string contract = rq[2].AsString();
  TDbResult c = ctx.Db().Query(
      "select SUE_BASI from NM_CONTR where COD_EMPR = :E and COD_EMPL = :P "
      "and NRO_CONT = :C",
      {Param("E", Variant(company)), Param("P", Variant(employee)), Param("C", Variant(contract))});
  if (c.Rows.empty()) return Refuse(args, 1, "El contrato " + contract + " del empleado no existe");
  // The twelve months before the start's month.
  int y = 0, m = 0, d = 0;
  DecodeDate(rq[4].AsDateTime(), y, m, d);
  const TDateTime windowEnd = EncodeDate(y, m, 1);  // exclusive
  int fy = y - 1, fm = m;
  const TDateTime windowStart = EncodeDate(fy, fm, 1);
  TDbResult a = ctx.Db().Query(
      "select FEC_ACUM, VAL_ACUM from NM_ACUMU where COD_EMPR = :E and "
      "COD_EMPL = :P and NRO_CONT = :C and FEC_ACUM >= :D1 and FEC_ACUM < :D2",
      {Param("E", Variant(company)), Param("P", Variant(employee)), Param("C", Variant(contract)),
       Param("D1", Variant::Date(windowStart)), Param("D2", Variant::Date(windowEnd))});
  std::map<int, double> months;
  for (const auto& row : a.Rows) {
    if (row[0].IsNullOrEmpty()) continue;
    int ry = 0, rm = 0, rd = 0;
    DecodeDate(row[0].AsDateTime(), ry, rm, rd);
    months[ry * 12 + rm] += NumberOf(row[1]);
  }
  double base = 0;
  if (!months.empty()) {
    double total = 0;
    for (const auto& [month, value] : months) total += value;
    base = total / static_cast<double>(months.size()) / 30.0;
  } else {
    const double salary = NumberOf(c.Rows[0][0]);
    if (salary <= 0)
      return Refuse(args, 1,
                    "El contrato no tiene acumulados de nómina ni salario básico para calcular "
                    "la base de liquidación");
    base = salary / 30.0;
  }
  args[1] = Variant::Array({Variant(Cents(base)), Variant(std::string())});
  return Variant(true);
}

// The 31st days between two dates, both included.
int Days31(TDateTime from, TDateTime to) {
  int n = 0;
  for (TDateTime t = std::floor(from); t <= std::floor(to); t += 1) {
    int y = 0, m = 0, d = 0;
    DecodeDate(t, y, m, d);
    if (d == 31) ++n;
  }
  return n;
}

Variant CalculoValorOf(TServerContext& ctx, std::vector<Variant>& args) {
  const Variant& rq = args[0];
  if (!rq.IsArray() || rq.ArrayLength() != 13)
    return Refuse(args, 2, "La solicitud del valor de la incapacidad debe tener 13 valores");
  if (Blank(rq[0])) return Refuse(args, 2, "Falta la empresa de la incapacidad");
  const int32_t company = rq[0].AsInteger();
  const double base = NumberOf(rq[3]);
  if (!(base > 0)) return Refuse(args, 2, "La base de liquidación debe ser mayor que cero");
  const double days = NumberOf(rq[6]);
  if (!(days > 0) || days != std::floor(days) || days > 100000)
    return Refuse(args, 2, "El número de días de la incapacidad debe ser un entero mayor que cero");
  const std::string type = UpperCase(Trim(rq[4].AsString()));
  const bool full = rq[12].IsNullOrEmpty() ? false : rq[12].AsBoolean();
  int paid = static_cast<int>(days);
  if (UpperCase(Trim(rq[9].AsString())) == "S" && !rq[7].IsNullOrEmpty() && !rq[8].IsNullOrEmpty())
    paid = std::max(0, paid - Days31(rq[7].AsDateTime(), rq[8].AsDateTime()));
  const int chainTotal = std::max(static_cast<int>(days), static_cast<int>(NumberOf(rq[11])));
  const int country = CountryOf(ctx, company);
  const double minimum = DailyMinimumWage(ctx, company);

  // The rate of each chain day.
  double flatRate = 1.0;
  bool statutory = false;
  if (!full) {
    if (country == 1) {
      statutory = type == "IGE" || type == "IGH";
    } else {
      if (Blank(rq[5])) return Refuse(args, 2, "Falta el concepto de la incapacidad");
      TDbResult r =
          ctx.Db().Query("select POR_ENTI from NM_PAINC where COD_EMPR = :E and COD_CONC = :C",
                         {Param("E", Variant(company)), Param("C", Variant(rq[5].AsInteger()))});
      if (!r.Rows.empty() && !r.Rows[0][0].IsNullOrEmpty()) {
        const double pct = r.Rows[0][0].AsFloat();
        if (pct < 0 || pct > 100)
          return Refuse(args, 2, "El porcentaje de la entidad del concepto no es válido");
        flatRate = pct / 100.0;
      }
    }
  }
  double value = 0;
  const int firstDay = chainTotal - static_cast<int>(days) + 1;
  for (int i = 0; i < paid; ++i) {
    const int chainDay = firstDay + i;
    const double rate = statutory ? (chainDay <= 90 ? 2.0 / 3.0 : 0.5) : flatRate;
    value += std::max(base * rate, minimum);
  }
  args[1] = Variant::Array({Variant(Cents(value)), Variant(std::string()), Variant(std::string())});
  return Variant(true);
}

// A member with its two arguments; a failure of the database or of a look-up is a refusal with
// its text, in the answer's error element.
template <Variant (*Calculation)(TServerContext&, std::vector<Variant>&)>
TServerMember Member(const char* name, size_t errorIndex) {
  return [name, errorIndex](TServerContext& ctx, std::vector<Variant>& args) {
    if (args.size() != 2) throw EDatabaseError(std::string(name) + " espera 2 argumentos");
    try {
      return Calculation(ctx, args);
    } catch (const Exception& e) {
      return Refuse(args, errorIndex, e.Message());
    }
  };
}

}  // namespace

void RegisterCalculationMembers() {
  RegisterServerMember("CalculoBase", Member<CalculoBaseOf>("CalculoBase", 1));
  RegisterServerMember("CalculoValor", Member<CalculoValorOf>("CalculoValor", 2));
}

}  // namespace zn::appserver
