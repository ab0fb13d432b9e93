// TZValUsuario: the movement-permission checker of the session user in one company. The main
// form creates it on every company change (with its connection, the company and the user) and
// frees it when it is destroyed.
#pragma once

#include <cstdint>
#include <string>

namespace zn {

class SDCOMConnection;

class TZValUsuario {
 public:
  TZValUsuario(SDCOMConnection* connection, int16_t codEmpr, std::string codUsua);
  TZValUsuario(const TZValUsuario&) = delete;
  TZValUsuario& operator=(const TZValUsuario&) = delete;
  ~TZValUsuario();

  SDCOMConnection* Connection() const { return connection_; }
  int16_t CodEmpr() const { return cod_empr_; }
  const std::string& CodUsua() const { return cod_usua_; }

 private:
  SDCOMConnection* connection_;  // not owned
  int16_t cod_empr_;
  std::string cod_usua_;
};

}  // namespace zn
