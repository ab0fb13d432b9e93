/*
 * Defines the storage behind the session variables and resets it for a new session.
 */
#include "platform/host/session.h"

namespace zn {

std::string gStParSrv;
std::string gStParUsu;
std::string gStParPas;
std::string gStParEmp;
std::string gStParHpv;
std::string gStAliasCnx;
std::string gStProtocolo;

std::string gStServerGUID;
std::string gStServerName;
std::string gStServerGUIDNet;
std::string gStServerNameNet;
std::string gStPublicKeyToken;

std::string gStVersionCliente;
std::string gStFechaCliente;

std::unique_ptr<TStringList> gSlParams;

std::string gStCodiEmpr;
std::string gStCodiUsua;
std::string gStPassUsua;
std::string gStTipoUsuario;
bool gBoUsuaAudi = false;

std::string gStNombProg;
uint8_t gByParametro = 0;
std::string gStCampoLlave;
std::string gpStPerMod;

TDtmGnLibre* DtmGnLibre = nullptr;
TFrmGnArchi* FrmGnArchi = nullptr;
TFrmPuImage* FrmPuImage = nullptr;

void ResetSession() {
  // Going through pointers lets one loop clear the texts; a text variable added above must be
  // listed here too, or its old value survives the reset.
  for (std::string* s :
       {&gStParSrv,         &gStParUsu,        &gStParPas,        &gStParEmp,
        &gStParHpv,         &gStAliasCnx,      &gStProtocolo,     &gStServerGUID,
        &gStServerName,     &gStServerGUIDNet, &gStServerNameNet, &gStPublicKeyToken,
        &gStVersionCliente, &gStFechaCliente,  &gStCodiEmpr,      &gStCodiUsua,
        &gStPassUsua,       &gStTipoUsuario,   &gStNombProg,      &gStCampoLlave,
        &gpStPerMod})
    s->clear();
  // This leaves a null pointer, not an empty list, so readers of gSlParams must test it first.
  gSlParams.reset();
  gBoUsuaAudi = false;
  gByParametro = 0;
}

}  // namespace zn
