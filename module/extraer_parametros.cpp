/*
 * Cuts the load's extra parameter line into a token list and pulls out the tokens that begin with
 * AND. The caller's string is both input and output: the scan reads it through a reference, so it
 * is overwritten only once the list is complete.
 */
#include "module/extraer_parametros.h"

#include <memory>

#include "platform/host/session.h"
#include "rtl/string_list.h"
#include "rtl/sys_utils.h"

namespace zn {

namespace {
bool Blank(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}
}  // namespace

// The line is read with a cursor instead of being cut after each token, so a long line costs
// linear time.
void ExtraerParametros(std::string& linea) {
  auto lista = std::make_unique<TStringList>();
  const std::string& texto = linea;
  const size_t n = texto.size();
  size_t pos = 0;
  bool anyToken = false;
  for (char c : texto) anyToken = anyToken || !Blank(c);
  while (anyToken && pos < n) {
    std::string_view token;
    if (texto[pos] == '"') {
      size_t fin = texto.find('"', pos + 1);
      if (fin == std::string::npos) fin = n;
      token = std::string_view(texto).substr(pos + 1, fin - pos - 1);
      pos = fin == n ? n : fin + 1;
    } else {
      // Only a space ends a plain token, so a tab inside one stays in it, although tabs between
      // tokens are skipped below.
      size_t fin = texto.find(' ', pos);
      if (fin == std::string::npos) fin = n;
      token = std::string_view(texto).substr(pos, fin - pos);
      pos = fin;
    }
    lista->Add(Trim(token));
    while (pos < n && Blank(texto[pos])) ++pos;
  }
  std::string condicion;
  // Going backwards keeps the remaining indexes valid after each Delete and makes the first match
  // in line order the last one stored.
  for (int i = lista->Count() - 1; i >= 0; --i) {
    if (StartsStr("AND", UpperCase(lista->Strings(i)))) {
      condicion = lista->Strings(i);
      lista->Delete(i);
    }
  }
  linea = std::move(condicion);
  gSlParams = std::move(lista);
}

}  // namespace zn
