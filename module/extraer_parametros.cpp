#include "module/extraer_parametros.h"

#include <memory>

#include "platform/host/session.h"
#include "rtl/string_list.h"
#include "rtl/sys_utils.h"

namespace zn {

void ExtraerParametros(std::string& linea) {
  auto lista = std::make_unique<TStringList>();
  std::string resto = linea;
  while (!Trim(resto).empty()) {
    std::string token;
    if (resto[0] == '"') {
      size_t fin = resto.find('"', 1);
      if (fin == std::string::npos) {
        token = resto.substr(1);
        resto.clear();
      } else {
        token = resto.substr(1, fin - 1);
        resto.erase(0, fin + 1);
      }
    } else {
      size_t fin = resto.find(' ');
      if (fin == std::string::npos) {
        token = resto;
        resto.clear();
      } else {
        token = resto.substr(0, fin);
        resto.erase(0, fin);
      }
    }
    lista->Add(Trim(token));
    resto = Trim(resto);
  }
  linea.clear();
  for (int i = lista->Count() - 1; i >= 0; --i) {
    if (UpperCase(lista->Strings(i)).rfind("AND", 0) == 0) {
      linea = lista->Strings(i);
      lista->Delete(i);
    }
  }
  gSlParams = std::move(lista);
}

}  // namespace zn
