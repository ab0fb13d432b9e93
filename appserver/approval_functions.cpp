// The remote functions of the incapacity approval flow: add a record, cancel it, change or
// cancel a pending transcription, approve or refuse a pending record, and update a pending
// record's diagnosis and numbers.
//
// Each takes one array of values in its fixed layout (below), checks the values and the stored
// record's state, writes in one transaction with the audit columns (the logged-in user, the
// server's time, "A" for a new row and "M" for a change), and answers 0 with one output, a text
// (AgregarRegistro: the new record's sequence), or 1 with the reason.
//
// States of EST_INCA: "P" pending, "A" approved, "N" not approved, "C" cancelled. A pending
// transcription is TRA_CRIP "S".
//
// Layouts (indexes from 0):
//   AgregarRegistro (37 values, or 44 through the flow): cod_empr, rmt_inca (ignored: the server
//     numbers the record), cod_empl, nro_cont, cod_conc, tip_inca, ind_prga, ind_pago, num_reso,
//     num_dias, fec_desd, fec_hast, cod_enti, cod_diag, fec_inic, des_di31, obs_erva, act_usua
//     (ignored: the audit user is the logged-in one), act_esta (ignored), COD_DIAR, IND_IREC,
//     GRU_ENFE, SUS_PATR, EST_INCA, DIA_ATRA, VAL_ATRA, IND_CORR, CAM_GRUE, TRA_CRIP, liq_100p,
//     num_diat, num_inpr, bas_liqu (text), FEC_CUMP, the caller's mark 123 (ignored), CAS_CONT,
//     "S" through the flow (the record starts pending) or "N" (it takes EST_INCA, "A" when
//     empty); the flow adds TIP_AMED, FEC_EMID, ENT_PART, RUC_CASI, DES_CASI, COL_MEPE, CON_TING.
//   CancelarRegistro (8): cod_empr, cod_empl, nro_cont, CAS_CONT, rmt_inca, rmt_dias, num_reso,
//     EST_INCA. The stored number must be num_reso; a cancelled record stays as it is.
//   ModificarTranscrita (15): cod_empr, cod_empl, nro_cont, rmt_inca, num_reso, COD_DIAR,
//     fec_desd, fec_hast (texts in the short date format), num_dias, obs_erva, NRO_INTR,
//     TRA_CRIP, act_usua (ignored), val_inca, the caller's reference (ignored). Only a pending
//     transcription; num_dias must be the days from fec_desd to fec_hast, both included.
//   CancelarTranscrita (8): cod_empr, cod_empl, nro_cont, rmt_inca, NRO_INTR, TRA_CRIP, act_usua
//     (ignored), EST_INCA. Only a pending transcription: it ends (TRA_CRIP "N", NRO_INTR
//     cleared) and the record is cancelled.
//   gestionarFlujo (7): cod_empr, rmt_inca, cod_empl, nro_cont, "A" (approve) or "N" (refuse),
//     OBS_SOLI, fec_inic (text in the short date format, may be empty). Only a pending record.
//   ActualizarRegistroP (9): cod_empr, rmt_inca, cod_empl, nro_cont, COD_DIAR, GRU_ENFE,
//     num_reso, ind_prga, num_radi. Only a pending record.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "appserver/embedded_server.h"
#include "appserver/server_extensions.h"
#include "rtl/date_time.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"

namespace zn::appserver {
namespace {

// A refusal of the flow: its text is the function's answer.
class ERefusal : public Exception {
 public:
  using Exception::Exception;
};

// The values of a call, read by index in the kinds the layouts give.
class TArgs {
 public:
  TArgs(const Variant& inputs, size_t count, const char* function) : in_(inputs) {
    if (!in_.IsArray() || in_.ArrayLength() != count)
      throw ERefusal(std::string(function) + " espera " + std::to_string(count) + " valores");
  }
  TArgs(const Variant& inputs, std::initializer_list<size_t> counts, const char* function)
      : in_(inputs) {
    bool ok = in_.IsArray();
    if (ok) {
      ok = false;
      for (size_t c : counts) ok = ok || in_.ArrayLength() == c;
    }
    if (!ok) {
      std::string list;
      for (size_t c : counts) list += (list.empty() ? "" : " o ") + std::to_string(c);
      throw ERefusal(std::string(function) + " espera " + list + " valores");
    }
  }
  size_t Count() const { return in_.ArrayLength(); }
  const Variant& At(size_t i) const { return in_[i]; }
  std::string Text(size_t i) const { return At(i).IsNullOrEmpty() ? "" : Trim(At(i).AsString()); }
  // A text column: empty text stores NULL.
  Variant TextOrNull(size_t i) const {
    const std::string t = Text(i);
    return t.empty() ? Variant::Null() : Variant(t);
  }
  double Number(size_t i, const char* what) const {
    const Variant& v = At(i);
    if (v.IsNullOrEmpty()) return 0;
    try {
      return v.AsFloat();
    } catch (const Exception&) {
      throw ERefusal(std::string("Valor no válido para ") + what + ": '" + v.AsString() + "'");
    }
  }
  Variant NumberOrNull(size_t i, const char* what) const {
    if (At(i).IsNullOrEmpty() || (At(i).VarType() == TVarType::varString && Text(i).empty()))
      return Variant::Null();
    return Variant(Number(i, what));
  }
  // A date value: 0 (a null field) stores NULL.
  Variant DateOrNull(size_t i) const {
    const Variant& v = At(i);
    if (v.IsNullOrEmpty()) return Variant::Null();
    const TDateTime d = v.AsDateTime();
    return d == 0 ? Variant::Null() : Variant::Date(std::floor(d));
  }
  // A date written as text in the short date format; empty text is NULL.
  Variant DateText(size_t i, const char* what) const {
    const std::string t = Text(i);
    if (t.empty()) return Variant::Null();
    TDateTime d = 0;
    if (!TryStrToDate(t, d))
      throw ERefusal(std::string("Fecha no válida para ") + what + ": '" + t + "'");
    return Variant::Date(d);
  }

 private:
  const Variant& in_;
};

// The key of a stored record.
struct TKey {
  Variant Company, Seq, Employee, Contract;
  std::vector<TParamValue> Params() const {
    return {Param("K_EMPR", Company), Param("K_INCA", Seq), Param("K_EMPL", Employee),
            Param("K_CONT", Contract)};
  }
};
constexpr const char* kWhereKey =
    " WHERE COD_EMPR = :K_EMPR AND RMT_INCA = :K_INCA AND COD_EMPL = :K_EMPL AND NRO_CONT = "
    ":K_CONT";

TKey KeyOf(const TArgs& a, size_t company, size_t seq, size_t employee, size_t contract) {
  if (a.Text(company).empty() || a.Text(seq).empty() || a.Text(employee).empty() ||
      a.Text(contract).empty())
    throw ERefusal("Faltan la empresa, la incapacidad, el empleado o el contrato");
  return {Variant(static_cast<int32_t>(a.Number(company, "la empresa"))),
          Variant(static_cast<int32_t>(a.Number(seq, "la incapacidad"))),
          Variant(a.Number(employee, "el empleado")), Variant(a.Text(contract))};
}

// The stored record's state, number and transcription mark (the row is locked for the update
// on PostgreSQL).
struct TStored {
  std::string State, Number, Transcription;
};

TStored ReadStored(TDatabase& db, const TKey& key) {
  std::string sql = std::string("SELECT EST_INCA, NUM_RESO, TRA_CRIP FROM NM_INCAP") + kWhereKey;
  if (db.DriverName() == "PostgreSQL") sql += " FOR UPDATE";
  TDbResult r = db.Query(sql, key.Params());
  if (r.Rows.empty()) throw ERefusal("La incapacidad no existe");
  auto text = [](const Variant& v) { return v.IsNullOrEmpty() ? "" : Trim(v.AsString()); };
  return {text(r.Rows[0][0]), text(r.Rows[0][1]), text(r.Rows[0][2])};
}

// Updates the record with `sets` (column = :name pairs already in `params`) and the audit
// columns of a change.
void UpdateStored(TServerContext& ctx, const TKey& key, const std::string& sets,
                  std::vector<TParamValue> params) {
  for (TParamValue& p : key.Params()) params.push_back(std::move(p));
  params.push_back(Param("A_USUA", Variant(ctx.User())));
  params.push_back(Param("A_HORA", Variant::Date(ServerNow())));
  const std::string sql = "UPDATE NM_INCAP SET " + sets +
                          ", ACT_USUA = :A_USUA, ACT_HORA = :A_HORA, ACT_ESTA = 'M'" + kWhereKey;
  if (ctx.Db().Execute(sql, params) != 1) throw ERefusal("La incapacidad no existe");
}

void RequirePending(const TStored& s) {
  if (s.State != "P") throw ERefusal("La incapacidad no está pendiente (estado '" + s.State + "')");
}

void RequireTranscription(const TStored& s) {
  if (s.Transcription != "S") throw ERefusal("La incapacidad no está pendiente por transcripción");
}

// Runs `body` in one transaction; a refusal or a database failure rolls back and answers 1.
int InTransaction(TServerContext& ctx, Variant& outputs, std::string& error,
                  const std::function<std::string()>& body) {
  try {
    TTransaction tx(ctx.Db());
    std::string answer = body();
    tx.Commit();
    outputs = Variant::Array({Variant(answer)});
    error.clear();
    return 0;
  } catch (const Exception& e) {
    outputs = Variant::Array({});
    error = e.Message();
    return 1;
  }
}

int AgregarRegistro(TServerContext& ctx, const Variant& in, Variant& out, std::string& error) {
  return InTransaction(ctx, out, error, [&]() -> std::string {
    TArgs a(in, {37, 44}, "AgregarRegistro");
    TDatabase& db = ctx.Db();
    if (a.Text(0).empty() || a.Text(2).empty() || a.Text(3).empty())
      throw ERefusal("Faltan la empresa, el empleado o el contrato");
    const int32_t company = static_cast<int32_t>(a.Number(0, "la empresa"));
    const double employee = a.Number(2, "el empleado");
    const std::string contract = a.Text(3);
    const std::string number = a.Text(8);
    if (number.empty()) throw ERefusal("Falta el Número de la Incapacidad");
    const double days = a.Number(9, "los días");
    if (!(days > 0) || days != std::floor(days))
      throw ERefusal("El número de días de la incapacidad debe ser un entero mayor que cero");
    const Variant from = a.DateOrNull(10), to = a.DateOrNull(11);
    if (from.IsNull() || to.IsNull()) throw ERefusal("Faltan las fechas de la incapacidad");
    if (to.AsDateTime() < from.AsDateTime())
      throw ERefusal("La fecha final es anterior a la fecha inicial");
    if (db.Query("SELECT 1 FROM NM_CONTR WHERE COD_EMPR = :E AND COD_EMPL = :P AND NRO_CONT = :C",
                 {Param("E", Variant(company)), Param("P", Variant(employee)),
                  Param("C", Variant(contract))})
            .Rows.empty())
      throw ERefusal("El contrato " + contract + " del empleado no existe en la empresa");
    if (a.Text(4).empty() ||
        db.Query("SELECT 1 FROM NM_PAINC WHERE COD_EMPR = :E AND COD_CONC = :C",
                 {Param("E", Variant(company)),
                  Param("C", Variant(static_cast<int32_t>(a.Number(4, "el concepto"))))})
            .Rows.empty())
      throw ERefusal("Concepto No Esta Parametrizado para Incapacidades!!!");
    if (!db.Query("SELECT 1 FROM NM_INCAP WHERE COD_EMPR = :E AND COD_EMPL = :P AND NUM_RESO = :N",
                  {Param("E", Variant(company)), Param("P", Variant(employee)),
                   Param("N", Variant(number))})
             .Rows.empty())
      throw ERefusal("Ya existe la incapacidad " + number + " del empleado");
    // The next sequence of the company, under the same lock as the apply's.
    db.LockKey(LockHash("NM_INCAP"), LockHash("NM_INCAP|" + std::to_string(company)));
    TDbResult last = db.Query("SELECT MAX(RMT_INCA) FROM NM_INCAP WHERE COD_EMPR = :E",
                              {Param("E", Variant(company))});
    const int32_t seq = static_cast<int32_t>(
        (last.Rows.empty() || last.Rows[0][0].IsNull() ? 0 : last.Rows[0][0].AsInt64()) + 1);
    const bool flujo = a.Text(36) == "S";
    std::string state = flujo ? "P" : a.Text(23);
    if (state.empty()) state = "A";
    if (state != "P" && state != "A" && state != "N" && state != "C")
      throw ERefusal("Estado de la incapacidad no válido: '" + state + "'");
    std::vector<std::pair<const char*, Variant>> cols = {
        {"COD_EMPR", Variant(company)},
        {"RMT_INCA", Variant(seq)},
        {"COD_EMPL", Variant(employee)},
        {"NRO_CONT", Variant(contract)},
        {"COD_CONC", Variant(static_cast<int32_t>(a.Number(4, "el concepto")))},
        {"TIP_INCA", a.TextOrNull(5)},
        {"IND_PRGA", a.TextOrNull(6)},
        {"IND_PAGO", a.TextOrNull(7)},
        {"NUM_RESO", Variant(number)},
        {"NUM_DIAS", Variant(days)},
        {"FEC_DESD", from},
        {"FEC_HAST", to},
        {"COD_ENTI", a.NumberOrNull(12, "la entidad")},
        {"COD_DIAG", a.NumberOrNull(13, "el diagnóstico")},
        {"FEC_INIC", a.DateOrNull(14)},
        {"DES_DI31", a.TextOrNull(15)},
        {"OBS_ERVA", a.TextOrNull(16)},
        {"ACT_USUA", Variant(ctx.User())},
        {"ACT_HORA", Variant::Date(ServerNow())},
        {"ACT_ESTA", Variant("A")},
        {"COD_DIAR", a.TextOrNull(19)},
        {"IND_IREC", a.TextOrNull(20)},
        {"GRU_ENFE", a.TextOrNull(21)},
        {"SUS_PATR", a.TextOrNull(22)},
        {"EST_INCA", Variant(state)},
        {"DIA_ATRA", a.NumberOrNull(24, "los días de atraso")},
        {"VAL_ATRA", a.NumberOrNull(25, "el valor de atraso")},
        {"IND_CORR", a.TextOrNull(26)},
        {"CAM_GRUE", a.TextOrNull(27)},
        {"TRA_CRIP", a.TextOrNull(28)},
        {"LIQ_100P", a.TextOrNull(29)},
        {"NUM_DIAT", a.NumberOrNull(30, "los días totales")},
        {"NUM_INPR", a.TextOrNull(31)},
        {"BAS_LIQU", a.NumberOrNull(32, "la base de liquidación")},
        {"FEC_CUMP", a.DateOrNull(33)},
        {"CAS_CONT", a.NumberOrNull(35, "el caso")},
    };
    if (a.Count() == 44) {
      cols.push_back({"TIP_AMED", a.TextOrNull(37)});
      cols.push_back({"FEC_EMID", a.DateOrNull(38)});
      cols.push_back({"ENT_PART", a.TextOrNull(39)});
      cols.push_back({"RUC_CASI", a.TextOrNull(40)});
      cols.push_back({"DES_CASI", a.TextOrNull(41)});
      cols.push_back({"COL_MEPE", a.TextOrNull(42)});
      cols.push_back({"CON_TING", a.TextOrNull(43)});
    }
    std::string names, values;
    std::vector<TParamValue> params;
    for (auto& [name, value] : cols) {
      names += (names.empty() ? "" : ", ") + std::string(name);
      values += (values.empty() ? ":" : ", :") + std::string(name);
      params.push_back(Param(name, std::move(value)));
    }
    db.Execute("INSERT INTO NM_INCAP (" + names + ") VALUES (" + values + ")", params);
    return std::to_string(seq);
  });
}

int CancelarRegistro(TServerContext& ctx, const Variant& in, Variant& out, std::string& error) {
  return InTransaction(ctx, out, error, [&]() -> std::string {
    TArgs a(in, 8, "CancelarRegistro");
    const TKey key = KeyOf(a, 0, 4, 1, 2);
    const TStored s = ReadStored(ctx.Db(), key);
    if (a.Text(6) != s.Number)
      throw ERefusal("El número de la incapacidad no corresponde al registro");
    if (s.State == "C") throw ERefusal("La incapacidad ya está cancelada");
    UpdateStored(ctx, key, "EST_INCA = 'C'", {});
    return "Incapacidad " + s.Number + " cancelada";
  });
}

int ModificarTranscrita(TServerContext& ctx, const Variant& in, Variant& out, std::string& error) {
  return InTransaction(ctx, out, error, [&]() -> std::string {
    TArgs a(in, 15, "ModificarTranscrita");
    const TKey key = KeyOf(a, 0, 3, 1, 2);
    const TStored s = ReadStored(ctx.Db(), key);
    RequireTranscription(s);
    if (a.Text(4).empty()) throw ERefusal("Falta el Número de la Incapacidad");
    const Variant from = a.DateText(6, "la fecha inicial");
    const Variant to = a.DateText(7, "la fecha final");
    if (from.IsNull() || to.IsNull()) throw ERefusal("Faltan las fechas de la incapacidad");
    const double days = a.Number(8, "los días");
    if (to.AsDateTime() < from.AsDateTime())
      throw ERefusal("La fecha final es anterior a la fecha inicial");
    if (days != to.AsDateTime() - from.AsDateTime() + 1)
      throw ERefusal("Los días no corresponden a las fechas de la incapacidad");
    UpdateStored(ctx, key,
                 "NUM_RESO = :NUM_RESO, COD_DIAR = :COD_DIAR, FEC_DESD = :FEC_DESD, FEC_HAST = "
                 ":FEC_HAST, NUM_DIAS = :NUM_DIAS, OBS_ERVA = :OBS_ERVA, NRO_INTR = :NRO_INTR, "
                 "TRA_CRIP = :TRA_CRIP, VAL_INCA = :VAL_INCA",
                 {Param("NUM_RESO", Variant(a.Text(4))), Param("COD_DIAR", a.TextOrNull(5)),
                  Param("FEC_DESD", from), Param("FEC_HAST", to), Param("NUM_DIAS", Variant(days)),
                  Param("OBS_ERVA", a.TextOrNull(9)), Param("NRO_INTR", a.TextOrNull(10)),
                  Param("TRA_CRIP", a.Text(11).empty() ? Variant("S") : Variant(a.Text(11))),
                  Param("VAL_INCA", a.NumberOrNull(13, "el valor"))});
    return "Incapacidad " + a.Text(4) + " modificada";
  });
}

int CancelarTranscrita(TServerContext& ctx, const Variant& in, Variant& out, std::string& error) {
  return InTransaction(ctx, out, error, [&]() -> std::string {
    TArgs a(in, 8, "CancelarTranscrita");
    const TKey key = KeyOf(a, 0, 3, 1, 2);
    const TStored s = ReadStored(ctx.Db(), key);
    RequireTranscription(s);
    UpdateStored(ctx, key, "TRA_CRIP = 'N', NRO_INTR = NULL, EST_INCA = 'C'", {});
    return "Transcripción de la incapacidad " + s.Number + " cancelada";
  });
}

int GestionarFlujo(TServerContext& ctx, const Variant& in, Variant& out, std::string& error) {
  return InTransaction(ctx, out, error, [&]() -> std::string {
    TArgs a(in, 7, "gestionarFlujo");
    const TKey key = KeyOf(a, 0, 1, 2, 3);
    const std::string decision = a.Text(4);
    if (decision != "A" && decision != "N")
      throw ERefusal("La decisión debe ser 'A' (aprobación) o 'N' (no aprobación)");
    const TStored s = ReadStored(ctx.Db(), key);
    RequirePending(s);
    const Variant start = a.DateText(6, "la fecha de pago");
    std::string sets = "EST_INCA = :EST_INCA, OBS_SOLI = :OBS_SOLI";
    std::vector<TParamValue> params = {Param("EST_INCA", Variant(decision)),
                                       Param("OBS_SOLI", a.TextOrNull(5))};
    if (!start.IsNull()) {
      sets += ", FEC_INIC = :FEC_INIC";
      params.push_back(Param("FEC_INIC", start));
    }
    UpdateStored(ctx, key, sets, std::move(params));
    return "Incapacidad " + s.Number + (decision == "A" ? " aprobada" : " no aprobada");
  });
}

int ActualizarRegistroP(TServerContext& ctx, const Variant& in, Variant& out, std::string& error) {
  return InTransaction(ctx, out, error, [&]() -> std::string {
    TArgs a(in, 9, "ActualizarRegistroP");
    const TKey key = KeyOf(a, 0, 1, 2, 3);
    const TStored s = ReadStored(ctx.Db(), key);
    RequirePending(s);
    if (a.Text(6).empty()) throw ERefusal("Falta el Número de la Incapacidad");
    const std::string prga = a.Text(7);
    if (!prga.empty() && prga != "S" && prga != "N")
      throw ERefusal("Valor no valido para el campo Indicador Prórroga");
    UpdateStored(ctx, key,
                 "COD_DIAR = :COD_DIAR, GRU_ENFE = :GRU_ENFE, NUM_RESO = :NUM_RESO, IND_PRGA = "
                 ":IND_PRGA, NUM_RADI = :NUM_RADI",
                 {Param("COD_DIAR", a.TextOrNull(4)), Param("GRU_ENFE", a.TextOrNull(5)),
                  Param("NUM_RESO", Variant(a.Text(6))), Param("IND_PRGA", a.TextOrNull(7)),
                  Param("NUM_RADI", a.TextOrNull(8))});
    return "Incapacidad " + a.Text(6) + " actualizada";
  });
}

}  // namespace

void RegisterApprovalFunctions() {
  RegisterRemoteFunction("AgregarRegistro", AgregarRegistro);
  RegisterRemoteFunction("CancelarRegistro", CancelarRegistro);
  RegisterRemoteFunction("ModificarTranscrita", ModificarTranscrita);
  RegisterRemoteFunction("CancelarTranscrita", CancelarTranscrita);
  RegisterRemoteFunction("gestionarFlujo", GestionarFlujo);
  RegisterRemoteFunction("ActualizarRegistroP", ActualizarRegistroP);
}

}  // namespace zn::appserver
