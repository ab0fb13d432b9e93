// The recovery association: attaching a saved incapacity to an open recovery claim of the same
// employee and contract.
//
// Remote function "AsociarRecobroIncapacidad", inputs [company, rmt_inca, cod_empl, nro_cont,
// rmt_reci, authorised beyond the notice threshold (Boolean), the client's date and time],
// outputs [new RMT_DETI, new RMT_MOVI]. In one transaction, so that a failure writes nothing:
//   - the incapacity is read as stored (NM_INCAP by its key) and the claim (NM_RECIN of the
//     company, employee and contract) checked: it exists, is not associated yet (INC_ASOC "S")
//     and its dates are exactly the incapacity's; its active incapacity details (EST_INCA "A")
//     refuse it, closed (IND_INCA "C") or not;
//   - the claim is updated (CUM_PAPE, CUM_RELE, INC_ASOC "S" and its days), and an incapacity
//     detail (NM_DETIN), a recovery detail (NM_DETRE, the client's clock) and a movement
//     (NM_MOVII, the movement category of parameter Z0000032) are added.
// Days: num_dias less the concept's employer days (NM_PAINC.DIA_EMPL) for a first incapacity
// (IND_PRGA "N"), all of them for an extension; never below 0. Audit columns: the logged-in
// user, the server's clock, "A". Every value is a bound parameter.
#include <cmath>
#include <string>
#include <vector>

#include "appserver/database.h"
#include "appserver/embedded_server.h"
#include "appserver/server_extensions.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"

namespace zn::appserver {
namespace {

constexpr const char* kSinDatos = "Debe Ingresar Primero los Datos de la Incapacidad!!!";
constexpr const char* kFechas =
    "La Fecha del Registro de Recobro de Incapacidades no Coincide con la Fecha de la "
    "Incapacidad Registrada!!!";
constexpr const char* kCerrada =
    "La Incapacidad ya se Encuentra Cerrada en Recobro de Incapacidades!!!";
constexpr const char* kActiva =
    "La Incapacidad ya Tiene un Registro Activo en Recobro de Incapacidades!!!";

// The first column of the first row, or Null.
Variant Scalar(TDatabase& db, const std::string& sql, const std::vector<TParamValue>& params) {
  TDbResult r = db.Query(sql, params);
  return r.Rows.empty() || r.Rows[0].empty() ? Variant::Null() : r.Rows[0][0];
}

int64_t NextNumber(TDatabase& db, const std::string& sql, const std::vector<TParamValue>& params) {
  Variant v = Scalar(db, sql, params);
  return v.IsNullOrEmpty() ? 1 : v.AsInt64() + 1;
}

int AsociarRecobro(TServerContext& ctx, const Variant& in, Variant& out, std::string& error) {
  if (!in.IsArray() || in.ArrayLength() != 7) {
    error = "AsociarRecobroIncapacidad espera siete valores";
    return 1;
  }
  const Variant empresa = Variant(in[0].AsInteger());
  const Variant rmtInca = Variant(in[1].AsInteger());
  const Variant codEmpl = Variant(in[2].AsFloat());
  const Variant nroCont = Variant(in[3].AsString());
  const Variant reclamo = Variant(in[4].AsInteger());
  const bool autorizado = in[5].AsBoolean();
  const TDateTime clienteAhora = in[6].AsDateTime();
  const Variant usuario = Variant(ctx.User());

  TDatabase& db = ctx.Db();
  TTransaction tx(db);
  // Two associations of the same claim wait for each other.
  db.LockKey(LockHash("NM_RECIN"), LockHash(in[0].AsString() + "|" + in[4].AsString()));

  TDbResult inc = db.Query(
      "SELECT COD_CONC, IND_PRGA, NUM_RESO, NUM_DIAS, COD_ENTI, FEC_DESD, FEC_HAST, BAS_LIQU, "
      "VAL_INCA, EST_INCA, TIP_INCA FROM NM_INCAP WHERE COD_EMPR = :E AND RMT_INCA = :R "
      "AND COD_EMPL = :L AND NRO_CONT = :C",
      {Param("E", empresa), Param("R", rmtInca), Param("L", codEmpl), Param("C", nroCont)});
  if (inc.Rows.empty()) throw Exception("La incapacidad no está guardada");
  const std::vector<Variant>& row = inc.Rows[0];
  for (size_t i = 0; i < 10; ++i)
    if (row[i].IsNullOrEmpty()) throw Exception(kSinDatos);
  const Variant codConc = row[0];
  const std::string indPrga = Trim(row[1].AsString());
  const double numDias = row[3].AsFloat();
  const TDateTime fecDesd = row[5].AsDateTime();
  const TDateTime fecHast = row[6].AsDateTime();
  const std::string tipInca = UpperCase(Trim(row[10].AsString()));

  TDbResult rec = db.Query(
      "SELECT FEC_INIC, FEC_FINA, INC_ASOC FROM NM_RECIN WHERE COD_EMPR = :E AND RMT_RECI = :R "
      "AND COD_EMPL = :L AND NRO_CONT = :C",
      {Param("E", empresa), Param("R", reclamo), Param("L", codEmpl), Param("C", nroCont)});
  if (rec.Rows.empty())
    throw Exception(
        "El registro de recobro no existe para el empleado y el contrato de la "
        "incapacidad");
  if (Trim(rec.Rows[0][2].AsString()) == "S")
    throw Exception("El registro de recobro ya tiene una incapacidad asociada");
  if (rec.Rows[0][0].IsNullOrEmpty() || rec.Rows[0][1].IsNullOrEmpty() ||
      rec.Rows[0][0].AsDateTime() != fecDesd || rec.Rows[0][1].AsDateTime() != fecHast)
    throw Exception(kFechas);

  TDbResult det = db.Query(
      "SELECT IND_INCA FROM NM_DETIN WHERE COD_EMPR = :E AND RMT_RECI = :R AND EST_INCA = 'A' "
      "ORDER BY RMT_DETI",
      {Param("E", empresa), Param("R", reclamo)});
  if (!det.Rows.empty())
    throw Exception(Trim(det.Rows[0][0].AsString()) == "C" ? kCerrada : kActiva);

  const int64_t rmtDeti =
      NextNumber(db, "SELECT MAX(RMT_DETI) FROM NM_DETIN WHERE COD_EMPR = :E AND RMT_RECI = :R",
                 {Param("E", empresa), Param("R", reclamo)});

  Variant diaEmplV =
      Scalar(db, "SELECT DIA_EMPL FROM NM_PAINC WHERE COD_EMPR = :E AND COD_CONC = :C",
             {Param("E", empresa), Param("C", codConc)});
  const double diaEmpl = diaEmplV.IsNullOrEmpty() ? 0 : diaEmplV.AsFloat();
  const bool primera = indPrga == "N";
  int64_t diasRecin = static_cast<int64_t>(std::trunc(numDias)) -
                      (primera ? static_cast<int64_t>(std::trunc(diaEmpl)) : 0);
  if (diasRecin < 0) diasRecin = 0;
  double diasDetin = numDias - (primera ? diaEmpl : 0);
  if (std::trunc(diasDetin) < 0) diasDetin = 0;

  db.Execute(
      "UPDATE NM_RECIN SET CUM_PAPE = 'S', CUM_RELE = 'S', INC_ASOC = 'S', NUM_DIAS = :D "
      "WHERE COD_EMPR = :E AND RMT_RECI = :R",
      {Param("D", Variant(diasRecin)), Param("E", empresa), Param("R", reclamo)});

  const std::string tipo = autorizado                               ? "AFP"
                           : (tipInca == "ATR" || tipInca == "EPR") ? "ARL"
                                                                    : "EPS";
  db.Execute(
      "INSERT INTO NM_DETIN (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_RECI, COD_CONC, "
      "IND_PRGA, NUM_RESO, NUM_DIAS, COD_ENTI, FEC_DESD, FEC_HAST, BAS_LIQU, VAL_INCA, EST_INCA, "
      "IND_INCA, DEP_CART, RMT_DETI, TIP_INCA) VALUES (:U, :H, 'A', :E, :R, :CONC, :PRGA, :RESO, "
      ":DIAS, :ENTI, :DESD, :HAST, :BASE, :VALOR, 'A', 'A', 'N', :DETI, :TIPO)",
      {Param("U", usuario), Param("H", Variant::Date(ServerNow())), Param("E", empresa),
       Param("R", reclamo), Param("CONC", codConc), Param("PRGA", row[1]), Param("RESO", row[2]),
       Param("DIAS", Variant(diasDetin)), Param("ENTI", row[4]), Param("DESD", row[5]),
       Param("HAST", row[6]), Param("BASE", row[7]), Param("VALOR", row[8]),
       Param("DETI", Variant(rmtDeti)), Param("TIPO", Variant(tipo))});

  db.Execute(
      "INSERT INTO NM_DETRE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_RECI, RMT_DETI, "
      "RMT_DETR, REG_CONT, VAL_RECO, FEC_RECO, DIA_RECO) VALUES (:U, :H, 'A', :E, :R, :DETI, 0, "
      "'N', 0, :FECHA, 0)",
      {Param("U", usuario), Param("H", Variant::Date(clienteAhora)), Param("E", empresa),
       Param("R", reclamo), Param("DETI", Variant(rmtDeti)),
       Param("FECHA", Variant::Date(DateOf(clienteAhora)))});

  Variant codFrep = Scalar(
      db, "SELECT COD_FREP FROM NM_CONTR WHERE COD_EMPR = :E AND COD_EMPL = :L AND NRO_CONT = :C",
      {Param("E", empresa), Param("L", codEmpl), Param("C", nroCont)});
  Variant pais =
      Scalar(db, "SELECT PAI_EMPR FROM GN_EMPRE WHERE COD_EMPR = :E", {Param("E", empresa)});
  // The most specific row of the parameter wins (company and country before "all").
  Variant categoriaV = Scalar(
      db,
      "SELECT VAL_VARI FROM GN_DIGIF WHERE COD_VARI = 'Z0000032' AND (PAI_VARI = :P OR PAI_VARI "
      "= 0) AND (EMP_VARI = :E OR EMP_VARI = 0) ORDER BY EMP_VARI DESC, PAI_VARI DESC",
      {Param("P", Variant(pais.IsNullOrEmpty() ? 0 : pais.AsInteger())), Param("E", empresa)});
  const int categoria =
      categoriaV.IsNullOrEmpty() ? 0 : StrToIntDef(Trim(categoriaV.AsString()), 0);
  Variant leeInca =
      Scalar(db, "SELECT LEE_INCA FROM NM_CAMOI WHERE COD_EMPR = :E AND COD_CATE = :K",
             {Param("E", empresa), Param("K", Variant(categoria))});
  const Variant pagador = !leeInca.IsNullOrEmpty() && Trim(leeInca.AsString()) == "S"
                              ? codEmpl
                              : Variant(codFrep.IsNullOrEmpty() ? 0.0 : codFrep.AsFloat());
  const int64_t rmtMovi =
      NextNumber(db, "SELECT MAX(RMT_MOVI) FROM NM_MOVII WHERE COD_EMPR = :E AND RMT_RECI = :R",
                 {Param("E", empresa), Param("R", reclamo)});
  Variant estado = Scalar(db, "SELECT COD_ESTA FROM NM_DCAES WHERE COD_EMPR = :E AND COD_CATE = :K",
                          {Param("E", empresa), Param("K", Variant(categoria))});
  const Variant horaMovimiento = Variant::Date(ServerNow());
  const Variant fechaMovimiento = Variant::Date(ServerNow());
  db.Execute(
      "INSERT INTO NM_MOVII (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_RECI, RMT_MOVI, COD_EMPA, "
      "FEC_MOVI, COD_CATE, OBS_ERVA, COD_ESTA, EMP_ORIG) VALUES (:U, :H, 'A', :E, :R, :MOVI, "
      ":EMPA, :FECHA, :CATE, '.', :ESTA, :E)",
      {Param("U", usuario), Param("H", horaMovimiento), Param("E", empresa), Param("R", reclamo),
       Param("MOVI", Variant(rmtMovi)), Param("EMPA", pagador), Param("FECHA", fechaMovimiento),
       Param("CATE", Variant(categoria)),
       Param("ESTA", Variant(estado.IsNullOrEmpty() ? 0 : estado.AsInteger()))});

  tx.Commit();
  out = VarArrayOf({Variant(rmtDeti), Variant(rmtMovi)});
  error.clear();
  return 0;
}

}  // namespace

void RegisterRecoveryFunctions() {
  RegisterRemoteFunction("AsociarRecobroIncapacidad", AsociarRecobro);
}

}  // namespace zn::appserver
