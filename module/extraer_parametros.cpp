#include "module/extraer_parametros.h"

#include <memory>
#include <vector>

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
  std::vector<std::string> tokens;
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
      size_t fin = texto.find(' ', pos);
      if (fin == std::string::npos) fin = n;
      token = std::string_view(texto).substr(pos, fin - pos);
      pos = fin;
    }
    tokens.push_back(Trim(token));
    while (pos < n && Blank(texto[pos])) ++pos;
  }
  // The AND tokens leave the list in one pass (deleting them one by one from the list would
  // cost quadratic time in their number); the first of them is the condition.
  auto lista = std::make_unique<TStringList>();
  std::string condicion;
  bool found = false;
  for (std::string& t : tokens) {
    const bool isAnd = t.size() >= 3 && (t[0] == 'A' || t[0] == 'a') &&
                       (t[1] == 'N' || t[1] == 'n') && (t[2] == 'D' || t[2] == 'd');
    if (!isAnd) {
      lista->Add(std::move(t));
    } else if (!found) {
      condicion = std::move(t);
      found = true;
    }
  }
  linea = std::move(condicion);
  gSlParams = std::move(lista);
}

}  // namespace zn
