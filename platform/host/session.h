// The host session: process-wide values shared by every module loaded into the host.
//
// They live in libznhost.so, so the module and the host that loaded it see one copy. Texts are
// UTF-8; the module's entry points convert from UTF-16 as they write them.
//
// Written by the module's load entry point before any form exists: the connection values
// (gStParSrv ... gStProtocolo), the identity of the application server (gStServerGUID ...
// gStPublicKeyToken), the client's version and date, and gSlParams.
// Written by the base form's set-up (forma_maestro.h): gStCodiUsua and gStPassUsua from the
// connection's user and password; gStCodiEmpr, kept in step with the company combo together
// with the application object's Tag.
// Written by the main form: gStNombProg, gByParametro, gStCampoLlave, gpStPerMod.
//
// The password values (gStParPas, gStPassUsua) are held only in memory: nothing in the host
// writes them to a log, a message or a file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "rtl/string_list.h"

namespace zn {

class TDtmGnLibre;
class TFrmGnArchi;
class TFrmPuImage;

// ---- Connection values (load entry point) ---------------------------------------------------
extern std::string gStParSrv;     // server (for protocol "postgres": a libpq connection string)
extern std::string gStParUsu;     // user
extern std::string gStParPas;     // user's password
extern std::string gStParEmp;     // company code as text
extern std::string gStParHpv;     // the extra parameter line; after the load its "AND" condition
extern std::string gStAliasCnx;   // connection alias (for protocol "sqlite": the database file)
extern std::string gStProtocolo;  // protocol: "sqlite", "postgres"

// ---- Identity of the application server (load entry point) ----------------------------------
extern std::string gStServerGUID;
extern std::string gStServerName;
extern std::string gStServerGUIDNet;
extern std::string gStServerNameNet;
extern std::string gStPublicKeyToken;

// ---- Client (load entry point) ---------------------------------------------------------------
extern std::string gStVersionCliente;
extern std::string gStFechaCliente;

// The tokens of the extra parameter line other than its "AND" condition. The load replaces the
// list on every load with a non-blank line; the host owns it (nullptr until the first such load).
extern std::unique_ptr<TStringList> gSlParams;

// ---- User and company ------------------------------------------------------------------------
extern std::string gStCodiEmpr;     // current company code as text (see the company combo)
extern std::string gStCodiUsua;     // user code
extern std::string gStPassUsua;     // user's password
extern std::string gStTipoUsuario;  // user type (a server call may rewrite it)
extern bool gBoUsuaAudi;            // the user may see the audit columns (query by example)

// ---- Program (written by the main form) ------------------------------------------------------
extern std::string gStNombProg;    // program code, "ZNmIncap"
extern uint8_t gByParametro;       // kept for the host's other programs; the base form ignores it
extern std::string gStCampoLlave;  // key field of the program's list, "cod_empl"
extern std::string gpStPerMod;     // module-permission value of the session

// ---- Shared instances --------------------------------------------------------------------------
// Variables of the host shared by every module. A module that creates one of these instances
// stores it here and frees it (clearing the variable) when it unloads; an instance found here
// that the module did not create is not the module's to free.
extern TDtmGnLibre* DtmGnLibre;
extern TFrmGnArchi* FrmGnArchi;
extern TFrmPuImage* FrmPuImage;

// Puts every value above back to its start value (texts empty, flags false, gByParametro 0,
// gSlParams empty). The shared instance variables are left alone. For tests and for a host
// that starts a new session.
void ResetSession();

}  // namespace zn
