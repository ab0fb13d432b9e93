// The remote function "BorrarRegistro": everything the deletion of an incapacity changes, in one
// transaction, so that a failure part-way leaves the database as it was.
//
// Inputs, in order: the record's cod_empl, nro_cont, fec_desd, fec_hast, cod_conc, tip_inca,
// num_reso, IND_IREC, NUM_IREC, rmt_dias, ind_pago, rmt_inca, fec_inic, NRO_INTR (texts "" and
// numbers 0 when null), then cod_empr, the recovery claim RMT_RECI (0: none), whether the claim's
// detail is given back, whether the incapacity is annulled instead of deleted, and optionally a
// list of [column, value] pairs of NM_INCAP that the stored row must still hold.
//
// Within the transaction: the claim detail rows of this incapacity (NUM_RESO) that are active
// ("A"/"A") become "B"/"C"; the claim header's INC_ASOC "S" becomes "N"; the incapacity's day and
// absence rows (NM_DIASN, NM_AUSEN by rmt_dias) go; the incapacity is deleted, or set to "C".
// Every row written takes the audit columns (the connection's user, the server's time, "M").
// A row that no longer holds the values read answers "El registro fue modificado o eliminado por
// otro usuario." and nothing is written. Outputs: [detail rows given back, new state ("C" or
// "")].
#include <string>
#include <vector>

#include "appserver/embedded_server.h"
#include "appserver/schema.h"
#include "appserver/server_extensions.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"

namespace zn::appserver {
namespace {

constexpr const char* kRowChanged = "El registro fue modificado o eliminado por otro usuario.";
constexpr size_t kValues = 18;

TParamValue P(const char* name, TFieldType type, Variant value) {
  return {name, type, std::move(value)};
}

int BorrarRegistro(TServerContext& ctx, const Variant& in, Variant& out, std::string& error) {
  if (!in.IsArray() || in.ArrayLength() < kValues) {
    error = "BorrarRegistro espera " + std::to_string(kValues) + " valores";
    return 1;
  }
  const double empl = in[0].AsFloat();
  const std::string cont = in[1].AsString();
  const std::string reso = in[6].AsString();
  const int dias = in[9].AsInteger();
  const int inca = in[11].AsInteger();
  const int empr = in[14].AsInteger();
  const int reci = in[15].AsInteger();
  const bool devolver = in[16].AsBoolean();
  const bool anular = in[17].AsBoolean();
  const TTableDef* incap = FindTable("NM_INCAP");

  // The row as it was read: its key and the values the client found it by.
  std::vector<TParamValue> key = {
      P("E", TFieldType::ftSmallint, empr), P("I", TFieldType::ftInteger, inca),
      P("L", TFieldType::ftFloat, empl), P("C", TFieldType::ftString, cont)};
  std::string where = "COD_EMPR = :E AND RMT_INCA = :I AND COD_EMPL = :L AND NRO_CONT = :C";
  std::vector<TParamValue> whereParams = key;
  if (in.ArrayLength() > kValues && in[kValues].IsArray()) {
    const Variant& pairs = in[kValues];
    for (size_t i = 0; i < pairs.ArrayLength(); ++i) {
      const Variant& pair = pairs[i];
      if (!pair.IsArray() || pair.ArrayLength() != 2)
        throw EDatabaseError("BorrarRegistro: valor de comparación mal formado");
      const TColumnDef* c = incap->FindColumn(pair[0].AsString());
      if (c == nullptr)
        throw EDatabaseError("BorrarRegistro: NM_INCAP no tiene la columna '" + pair[0].AsString() +
                             "'");
      bool isKey = false;
      for (const char* k : {"COD_EMPR", "RMT_INCA", "COD_EMPL", "NRO_CONT"})
        isKey = isKey || SameText(c->Name, k);
      if (isKey) continue;
      if (pair[1].IsNullOrEmpty()) {
        where += " AND " + c->Name + " IS NULL";
      } else {
        const std::string name = "W" + std::to_string(i);
        where += " AND " + c->Name + " = :" + name;
        whereParams.push_back({name, c->Type, pair[1]});
      }
    }
  }

  TDatabase& db = ctx.Db();
  const Variant user(ctx.User());
  const Variant now = Variant::Date(ServerNow());
  TTransaction tx(db);
  int64_t devueltos = 0;
  if (devolver && reci > 0) {
    devueltos = db.Execute(
        "UPDATE NM_DETIN SET EST_INCA = 'B', IND_INCA = 'C', ACT_USUA = :U, ACT_HORA = :H, "
        "ACT_ESTA = 'M' WHERE COD_EMPR = :E AND RMT_RECI = :R AND NUM_RESO = :N AND "
        "EST_INCA = 'A' AND IND_INCA = 'A'",
        {P("U", TFieldType::ftString, user), P("H", TFieldType::ftDateTime, now),
         P("E", TFieldType::ftSmallint, empr), P("R", TFieldType::ftInteger, reci),
         P("N", TFieldType::ftString, reso)});
  }
  db.Execute(
      "UPDATE NM_RECIN SET INC_ASOC = 'N', ACT_USUA = :U, ACT_HORA = :H, ACT_ESTA = 'M' "
      "WHERE COD_EMPR = :E AND RMT_RECI = :R AND INC_ASOC = 'S'",
      {P("U", TFieldType::ftString, user), P("H", TFieldType::ftDateTime, now),
       P("E", TFieldType::ftSmallint, empr), P("R", TFieldType::ftInteger, reci)});
  if (dias > 0) {
    for (const char* table : {"NM_DIASN", "NM_AUSEN"}) {
      db.Execute(std::string("DELETE FROM ") + table +
                     " WHERE COD_EMPR = :E AND RMT_DIAS = :D AND COD_EMPL = :L AND "
                     "NRO_CONT = :C",
                 {P("E", TFieldType::ftSmallint, empr), P("D", TFieldType::ftInteger, dias),
                  P("L", TFieldType::ftFloat, empl), P("C", TFieldType::ftString, cont)});
    }
  }
  int64_t n = 0;
  if (anular) {
    std::vector<TParamValue> params = whereParams;
    params.push_back(P("U", TFieldType::ftString, user));
    params.push_back(P("H", TFieldType::ftDateTime, now));
    n = db.Execute(
        "UPDATE NM_INCAP SET EST_INCA = 'C', ACT_USUA = :U, ACT_HORA = :H, ACT_ESTA = 'M' "
        "WHERE " +
            where,
        params);
  } else {
    n = db.Execute("DELETE FROM NM_INCAP WHERE " + where, whereParams);
  }
  if (n != 1) {
    error = n == 0 ? std::string(kRowChanged)
                   : "Los valores del registro no lo identifican: el cambio afectaría " +
                         std::to_string(n) + " registros.";
    return 1;  // the transaction rolls back as it goes
  }
  tx.Commit();
  out = Variant::Array({Variant(static_cast<int>(devueltos)), Variant(anular ? "C" : "")});
  error.clear();
  return 0;
}

}  // namespace

void RegisterDeletionFunctions() {
  RegisterRemoteFunction("BorrarRegistro", BorrarRegistro);
}

}  // namespace zn::appserver
