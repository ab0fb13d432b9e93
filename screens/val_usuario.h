// TZValUsuario: the movement-permission checker of the session user in one company.
//
// A user who is also an employee of the company may be barred from touching the incapacity
// records of his own. The checker reads once, when it is built, the user's employee code
// (GN_USUAR.COD_EMPL), the security switch GN_PSEGU.PER_MOUS and the company's general parameter
// Z0000224, each through a dataset of its own on provider "DtsPTemporal" that stays open for the
// checker's life; a later change of those rows is seen by the next checker only.
//
// The main form builds a checker on every company change (RenovarValUsuario) and frees it when
// it is destroyed; the data module and the log commands reach it through the form.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace zn {

class SDCOMConnection;
class SClientDataSet;
class TDataSet;

class TZValUsuario {
 public:
  // Reads the three settings through `pCSRemoteServer` (not owned; it must outlive the
  // checker). A dataset that cannot be opened lets its error (EDatabaseError) leave the
  // constructor.
  TZValUsuario(SDCOMConnection* pCSRemoteServer, int16_t pSmCodEmpr, std::string pStCodiUsua);
  TZValUsuario(const TZValUsuario&) = delete;
  TZValUsuario& operator=(const TZValUsuario&) = delete;
  ~TZValUsuario();

  // Returns when the movement is allowed; raises Exception "Usuario no tiene permiso para
  // realizar este movimiento." when it is not. The check applies only when Z0000224 is not "S"
  // for the company, PER_MOUS is "S" and the user has an employee code. pBoGrupo true: refused
  // when any visible row of pQry holds the user's employee in pStNomCamp; false: refused when the
  // current row does (a null value belongs to nobody). The dataset is not moved.
  void ValidarPermisoMovi(TDataSet& pQry, const std::string& pStNomCamp, bool pBoGrupo) const;

  // The settings as read.
  bool DigiEPM() const { return gBoDigiEPM; }
  bool PerMous() const { return gBoPerMous; }
  double CodEmplUsr() const { return gDbCodEmplUsr; }

 private:
  std::unique_ptr<SClientDataSet> FQryGnUsuar;
  std::unique_ptr<SClientDataSet> FQryGnPsegu;
  std::unique_ptr<SClientDataSet> FQryGnDigif;
  bool gBoDigiEPM = false;    // Z0000224 of the company is "S": the check is off
  bool gBoPerMous = false;    // PER_MOUS is "S": the check is on
  double gDbCodEmplUsr = -1;  // employee code of the session user, -1 when none
};

// Replaces the checker in `holder` for a company change. The new checker is built first: on
// success it takes the old one's place; when building fails the old one (read for the previous
// company) is dropped as well, so that callers refuse until a company change succeeds, and the
// error propagates.
void RenovarValUsuario(std::unique_ptr<TZValUsuario>& holder, SDCOMConnection* connection,
                       int16_t codEmpr, const std::string& codUsua);

// The check through `holder`: Exception kSinControlPermisos (records/rule_support.h) while
// there is no checker, else TZValUsuario::ValidarPermisoMovi.
void ValidarPermisoMovi(const std::unique_ptr<TZValUsuario>& holder, TDataSet& dataSet,
                        const std::string& fieldName, bool allRows);

}  // namespace zn
