#include "webhost/options.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>

#include "rtl/exceptions.h"

namespace zn::webhost {

namespace {

bool TakesValue(const std::string& name) {
  static const char* const kNames[] = {"--db",      "--pg",   "--user",   "--password",
                                       "--company", "--port", "--params", "--library"};
  for (const char* n : kNames)
    if (name == n) return true;
  return false;
}

int ParsePort(const std::string& text) {
  if (text.empty() || text.size() > 5) throw Exception("Puerto no válido: " + text);
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') throw Exception("Puerto no válido: " + text);
    value = value * 10 + (c - '0');
  }
  if (value > 65535) throw Exception("Puerto no válido: " + text);
  return value;
}

}  // namespace

THostOptions ParseOptions(const std::vector<std::string>& args) {
  THostOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    if (auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    if (name == "--help" || name == "-h") {
      o.Help = true;
      continue;
    }
    if (!TakesValue(name)) throw Exception("Opción desconocida: " + name);
    if (!value) {
      if (i + 1 >= args.size()) throw Exception("Falta el valor de " + name);
      value = args[++i];
    }
    if (name == "--db")
      o.Db = *value;
    else if (name == "--pg")
      o.Pg = *value;
    else if (name == "--user")
      o.User = *value;
    else if (name == "--password")
      o.Password = *value;
    else if (name == "--company")
      o.Company = *value;
    else if (name == "--port")
      o.Port = ParsePort(*value);
    else if (name == "--params")
      o.Params = *value;
    else if (name == "--library")
      o.Library = *value;
  }
  if (!o.Db.empty() && !o.Pg.empty()) throw Exception("Use --db o --pg, no ambos");
  return o;
}

std::string UsageText() {
  return "Uso: znmincap [--db ARCHIVO | --pg CONEXION] [--user USUARIO] [--password CLAVE]\n"
         "                [--company EMPRESA] [--port PUERTO] [--params LINEA] [--library RUTA]\n"
         "  --db        base SQLite (por omisión, la base de demostración)\n"
         "  --pg        cadena de conexión de PostgreSQL\n"
         "  --password  clave; otros usuarios del equipo la ven en la lista de procesos:\n"
         "              mejor ZN_PASSWORD o la pregunta en la terminal (sin --password)\n"
         "  --port      puerto en 127.0.0.1 (por omisión 8080; 0 = uno libre)\n";
}

std::optional<std::string> ReadPasswordFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  return line;
}

std::optional<std::string> ReadPasswordFromTerminal(const std::string& prompt) {
  if (!isatty(STDIN_FILENO)) return std::nullopt;
  termios old{};
  if (tcgetattr(STDIN_FILENO, &old) != 0) return std::nullopt;
  termios quiet = old;
  quiet.c_lflag &= ~tcflag_t(ECHO);
  std::cerr << prompt << std::flush;
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  std::string line;
  bool ok = bool(std::getline(std::cin, line));
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
  std::cerr << "\n";
  if (!ok) return std::nullopt;
  return line;
}

}  // namespace zn::webhost
