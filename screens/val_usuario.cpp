/*
 * Decides whether the session user may touch a record, by comparing its employee field with the
 * user's own employee code. The constructor runs three small queries and reduces them to two flags
 * and a code; the check then works from these alone, without going back to the server for them.
 * The free functions manage the checker through a holder, where an empty holder means refusal and
 * not permission.
 */
#include "screens/val_usuario.h"

#include <utility>

#include "platform/data/client_dataset.h"
#include "records/rule_support.h"
#include "rtl/exceptions.h"

namespace zn {
namespace {

// Returns the dataset still closed, so that the caller can bind its parameters before calling
// Open.
std::unique_ptr<SClientDataSet> OpenTemporal(SDCOMConnection* server, const char* sql) {
  auto ds = std::make_unique<SClientDataSet>();
  ds->SetProviderName("DtsPTemporal");
  ds->SetRemoteServer(server);
  ds->SQL().SetText(sql);
  return ds;
}

// No row counts as not "S", and only the first row is looked at; the comparison is exact, so "s"
// is false.
bool FirstIsS(SClientDataSet& ds, const char* field) {
  if (ds.IsEmpty()) return false;
  return ds.FieldByName(field).AsString() == "S";
}

}  // namespace

TZValUsuario::TZValUsuario(SDCOMConnection* pCSRemoteServer, int16_t pSmCodEmpr,
                           std::string pStCodiUsua) {
  // 1.
  FQryGnUsuar =
      OpenTemporal(pCSRemoteServer, "SELECT COD_EMPL FROM GN_USUAR   WHERE COD_USUA = :P_COD_USUA");
  // pStCodiUsua is moved from here and must not be used further down.
  FQryGnUsuar->ParamByName("P_COD_USUA").SetAsString(std::move(pStCodiUsua));
  FQryGnUsuar->Open();
  // 2.
  FQryGnPsegu = OpenTemporal(pCSRemoteServer, "SELECT PER_MOUS FROM GN_PSEGU");
  FQryGnPsegu->Open();
  // 3. The company only; the country is not part of this look-up.
  FQryGnDigif = OpenTemporal(pCSRemoteServer,
                             "SELECT VAL_VARI FROM GN_DIGIF   WHERE COD_VARI = :P_COD_VARI   "
                             "AND EMP_VARI = :P_EMP_VARI");
  FQryGnDigif->ParamByName("P_COD_VARI").SetAsString("Z0000224");
  FQryGnDigif->ParamByName("P_EMP_VARI").SetAsSmallInt(pSmCodEmpr);
  FQryGnDigif->Open();
  // 4 .. 6.
  if (!FQryGnUsuar->IsEmpty() && !FQryGnUsuar->FieldByName("COD_EMPL").IsNull())
    gDbCodEmplUsr = FQryGnUsuar->FieldByName("COD_EMPL").AsFloat();
  gBoPerMous = FirstIsS(*FQryGnPsegu, "PER_MOUS");
  gBoDigiEPM = FirstIsS(*FQryGnDigif, "VAL_VARI");
}

// Defined here, where SClientDataSet is a complete type, because the header only declares it and
// unique_ptr needs the full type to delete it.
TZValUsuario::~TZValUsuario() = default;

void TZValUsuario::ValidarPermisoMovi(TDataSet& pQry, const std::string& pStNomCamp,
                                      bool pBoGrupo) const {
  // With no employee code the initial -1 is still there and ends the check. For example, PER_MOUS
  // "S", Z0000224 "N" and code 1050 go on to the comparison.
  if (gBoDigiEPM || !gBoPerMous || gDbCodEmplUsr < 0) return;
  bool own = false;
  if (pBoGrupo) {
    // Lookup gives Null when no row matches, so any other result means that a row holds the user's
    // code.
    own = !pQry.Lookup(pStNomCamp, Variant(gDbCodEmplUsr), pStNomCamp).IsNull();
  } else {
    const TField& field = pQry.FieldByName(pStNomCamp);
    own = !field.IsNull() && field.AsFloat() == gDbCodEmplUsr;
  }
  if (own) throw Exception("Usuario no tiene permiso para realizar este movimiento.");
}

void RenovarValUsuario(std::unique_ptr<TZValUsuario>& holder, SDCOMConnection* connection,
                       int16_t codEmpr, const std::string& codUsua) {
  std::unique_ptr<TZValUsuario> fresh;
  try {
    fresh = std::make_unique<TZValUsuario>(connection, codEmpr, codUsua);
  } catch (...) {
    // Keeping the old checker would judge the new company by the old one's settings.
    holder.reset();
    throw;
  }
  holder = std::move(fresh);
}

void ValidarPermisoMovi(const std::unique_ptr<TZValUsuario>& holder, TDataSet& dataSet,
                        const std::string& fieldName, bool allRows) {
  if (!holder) throw Exception(kSinControlPermisos);
  holder->ValidarPermisoMovi(dataSet, fieldName, allRows);
}

}  // namespace zn
