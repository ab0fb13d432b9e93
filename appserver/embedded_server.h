// The embedded application server: IAppServer over a SQLite file or a PostgreSQL database, in
// the caller's process.
//
// Connections: CreateAppServer with protocol "sqlite" (Alias = the database file, which must
// exist) or "postgres" (Server = a libpq connection string; Alias is taken when Server is
// empty). User and Password must match a user of the database's credentials; otherwise the
// connection is refused with EDatabaseError "Usuario o contraseña no válidos".
//
// Providers (AS_GetRecords): those holding their own statement ignore the command text; every
// other "DtsP..." name (and "DtsGnPsegu") runs the client's text, one statement, with its
// parameters bound. Any other name is an EDatabaseError. Statements that name the credentials
// table are refused.
//
// Apply (AS_ApplyUpdates): one transaction per delta. Updates and deletes find the row by the
// old values of the fields marked InWhere, null-safely ("IS NULL" for a null, "=" otherwise),
// and updates also by the old value of every field they write (update-only fields included);
// a row that no longer matches comes back as a reconcile error "El registro fue modificado o
// eliminado por otro usuario." with the row's current values; a constraint violation, or a
// value that does not fit its column (kind, range, length), as a reconcile error with the
// server's text; in every case nothing of the delta is written. Where-fields that match more
// than one row are refused the same way. A delta without a table name goes to the provider's
// table ("DtsPNmIncap" -> NM_INCAP). The table and columns of a delta must be in the schema:
// an unknown table raises EDatabaseError, fields that are no column of the table (display and
// calculated fields) are not written. New NM_INCAP rows whose rmt_inca is 0 or empty get the
// next number of their company; the value comes back in TApplyResult::Assigned. GN_ARCHI
// rmt_arch is numbered the same way per employee and program.
//
// Data request of "DtsPNmIncap": an array of five Booleans (the request flags), kept with the
// connection; answers "" on success, an error text for a malformed request.
//
// Members (Invoke, names case-insensitive, arguments by reference):
//   BuscarFechaServidor()                          the server clock (SetServerClock), a date
//   EjecutarSQL(var [sql, values...], var result, var error) -> 0 or 1 with the error text;
//                                                  result: rows (each an array) of a query, or
//                                                  [rows changed]
//   DriverDB()                                     "SQLite" or "PostgreSQL"
//   ExecRemoteFunction(name, params, var result, var error) -> 0 or non-zero with error text
//   Generic(var [name, inputs...], var answer)     -> the function's result (0 is success);
//                                                  answer: [error text, outputs...], the text
//                                                  empty on success
//   ProviderParams(provider)                       the parameter names a provider declares
//   BuscarPathProgramaArreglo(var [programs], session, var user type, var user code,
//                             var [company])      the programs' help paths (GN_AYUDA) as comma
//                                                  text in element 0 of the last argument
//   AsignarEmpresaInc()                            nothing to do, answers nothing
//   CalculoValor, CalculoBase                      the liquidation base and the value of an
//                                                  incapacity (calculation_members.cpp)
// Remote functions: "CamposTabla" ([table] -> [[column names]], read from the database's
// catalogue; an unknown or reserved table answers 1 with "Tabla desconocida"); "BorrarRegistro"
// (deletion_functions.cpp); the approval flow (approval_functions.cpp); "DiasProrroga" and
// "CalcularDiasTotalesPeru" (chain_functions.cpp); "AsociarRecobroIncapacidad" (the recovery
// association in one transaction, recovery_functions.cpp). An unknown name answers non-zero with
// "Función remota desconocida".
//
// Further members and remote functions register through server_extensions.h.
//
// Properties (Boolean, kept for the next apply): CambioDatos, Modificar, AuEps180,
// LiqProrro100, Dia31Pagos.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/data/app_server.h"

namespace zn::appserver {

// Registers the factories of "sqlite" and "postgres". Also done at static initialisation; call
// it to be sure when the library is linked statically. Idempotent.
void RegisterEmbeddedServers();

// Opens a connection directly (what the factories do).
std::unique_ptr<IAppServer> OpenEmbeddedServer(const TConnectionParams& Params);

// The clock behind BuscarFechaServidor. An empty function restores the system clock.
using TServerClock = std::function<TDateTime()>;
void SetServerClock(TServerClock Clock);
TDateTime ServerNow();

// Creates the schema (idempotent) and, when the database holds no company yet, the demo data
// with AdminUser as the one user who can log in, with AdminPassword. Protocol "sqlite" (Target =
// file, created when missing) or "postgres" (Target = conninfo). Answers true when it seeded.
bool CreateDemoDatabase(const std::string& Protocol, const std::string& Target,
                        const std::string& AdminUser, const std::string& AdminPassword);
// The demo database ready for a login: created and seeded when it does not exist yet. The
// password comes from the environment variable ZN_DEMO_PASSWORD; else from the password file
// (SQLite: "<Target>.password"; PostgreSQL: "zn-demo-pg.password" in the working directory);
// else, for a database created now, it is generated and written to that file with mode 0600
// (Generated is then true: the caller shows it once). A database that exists without either
// source raises EDatabaseError. There is no built-in password.
struct TDemoLogin {
  std::string User;
  std::string Password;
  std::string PasswordFile;
  bool Created = false;    // the demo data was seeded now
  bool Generated = false;  // the password was generated now and written to PasswordFile
};
TDemoLogin PrepareDemoDatabase(const std::string& Protocol, const std::string& Target,
                               const std::string& User = "ADMIN");

// Creates the schema only (idempotent) and stores the user's password.
void CreateServerDatabase(const std::string& Protocol, const std::string& Target,
                          const std::string& User, const std::string& Password);

}  // namespace zn::appserver
