/*
 * Turns the argument list into a THostOptions and finds the password and the default demo
 * database. ParseOptions makes one pass over the arguments: it splits off a "=value" part, takes
 * the next argument when there was none, and stores the text, with ports and company codes checked
 * on the way. Errors in the arguments leave as an Exception with a Spanish text. The two password
 * readers return std::nullopt when their source cannot be used, which is different from an empty
 * password.
 */
#include "webhost/options.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "rtl/exceptions.h"

namespace zn::webhost {

namespace {

// Options listed here take a value. A new one needs a branch in ParseOptions as well, or its value
// is consumed and dropped.
bool TakesValue(const std::string& name) {
  static const char* const kNames[] = {"--db",      "--pg",   "--user",   "--password",
                                       "--company", "--port", "--params", "--library"};
  for (const char* n : kNames)
    if (name == n) return true;
  return false;
}

int ParsePort(const std::string& text) {
  // At most five digits keep the sum at 99999 or less, so int cannot overflow before the range
  // check. Leading zeros count: "000080" is refused.
  if (text.empty() || text.size() > 5) throw Exception("Puerto no válido: " + text);
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') throw Exception("Puerto no válido: " + text);
    value = value * 10 + (c - '0');
  }
  // Only the upper bound is tested, because 0 is a valid request for any free port.
  if (value > 65535) throw Exception("Puerto no válido: " + text);
  return value;
}

// A company code is a number of the company table (a 16-bit code): "01" is company 1.
std::string ParseCompany(const std::string& text) {
  const std::string bad = "Empresa no válida en --company: '" + text + "' (se espera su código)";
  if (text.empty() || text.size() > 5) throw Exception(bad);
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') throw Exception(bad);
    value = value * 10 + (c - '0');
  }
  // The range is tested on the number, so "00" is refused, while "007" passes and is returned as
  // "7".
  if (value < 1 || value > 32767) throw Exception(bad);
  return std::to_string(value);
}

}  // namespace

THostOptions ParseOptions(const std::vector<std::string>& args) {
  THostOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    // The split is at the first '=', so "--pg=host=a" gives the value "host=a". "--db=" gives an
    // empty value that still counts as present, and the next argument is not taken.
    if (auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    // Parsing goes on after --help, so a bad option later in the line still raises.
    if (name == "--help" || name == "-h") {
      o.Help = true;
      continue;
    }
    if (!TakesValue(name)) throw Exception("Opción desconocida: " + name);
    if (!value) {
      if (i + 1 >= args.size()) throw Exception("Falta el valor de " + name);
      // The next argument is taken as it stands, even when it looks like an option: "--user
      // --port" sets the user to "--port".
      value = args[++i];
    }
    // An option given twice keeps its last value.
    if (name == "--db")
      o.Db = *value;
    else if (name == "--pg")
      o.Pg = *value;
    else if (name == "--user")
      o.User = *value;
    else if (name == "--password")
      o.Password = *value;
    else if (name == "--company")
      o.Company = ParseCompany(*value);
    else if (name == "--port")
      o.Port = ParsePort(*value);
    else if (name == "--params")
      o.Params = *value;
    else if (name == "--library")
      o.Library = *value;
  }
  // Tested after the loop, so the order of the two does not matter; an empty value counts as not
  // given.
  if (!o.Db.empty() && !o.Pg.empty()) throw Exception("Use --db o --pg, no ambos");
  return o;
}

// Works out the path only and creates nothing. A variable set to "" counts as unset, and a
// relative XDG_DATA_HOME is passed over. With just HOME=/home/u the result is
// /home/u/.local/share/znmincap/znmincap-demo.db.
std::string DefaultDemoDb() {
  if (const char* env = std::getenv("ZN_DEMO_DB"); env && *env) return env;
  std::string base;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data && data[0] == '/')
    base = data;
  else if (const char* home = std::getenv("HOME"); home && *home)
    base = std::string(home) + "/.local/share";
  else
    base = "/tmp";
  return base + "/znmincap/znmincap-demo.db";
}

std::string UsageText() {
  return "Uso: znmincap [--db ARCHIVO | --pg CONEXION] [--user USUARIO] [--password CLAVE]\n"
         "                [--company EMPRESA] [--port PUERTO] [--params LINEA] [--library RUTA]\n"
         "  --db ARCHIVO      base SQLite; sin --db ni --pg, la base de demostración\n"
         "                    (" +
         DefaultDemoDb() +
         ", o ZN_DEMO_DB),\n"
         "                    creada la primera vez\n"
         "  --pg CONEXION     cadena de conexión de PostgreSQL (libpq)\n"
         "  --user USUARIO    usuario (por omisión ADMIN)\n"
         "  --password CLAVE  clave; otros usuarios del equipo la ven en la lista de procesos:\n"
         "                    mejor ZN_PASSWORD o la pregunta en la terminal (sin --password;\n"
         "                    la base de demostración la guarda en ARCHIVO.password)\n"
         "  --company N       código de la empresa que se muestra primero (por omisión, la\n"
         "                    primera); una empresa que no existe se rechaza\n"
         "  --port N          puerto en 127.0.0.1 (por omisión 8080; 0 = uno libre)\n"
         "  --params LINEA    línea de parámetros adicionales del programa anfitrión\n"
         "  --library RUTA    libznmincap.so que se carga (por omisión, la que está junto al\n"
         "                    programa)\n"
         "  --help            muestra esta ayuda\n";
}

// An empty file gives "", not std::nullopt. getline already drops the '\n', so the loop is there
// for the '\r' of a CRLF file.
std::optional<std::string> ReadPasswordFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  return line;
}

std::optional<std::string> ReadPasswordFromTerminal(const std::string& prompt) {
  // Leaves piped input unread.
  if (!isatty(STDIN_FILENO)) return std::nullopt;
  termios old{};
  if (tcgetattr(STDIN_FILENO, &old) != 0) return std::nullopt;
  termios quiet = old;
  // Only ECHO is cleared, so line editing such as backspace keeps working.
  quiet.c_lflag &= ~tcflag_t(ECHO);
  std::cerr << prompt << std::flush;
  // TCSAFLUSH also discards what was typed before the prompt.
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  std::string line;
  // The result is kept rather than returned at once: the old settings must be restored on failure
  // too, or the shell would stay without echo.
  bool ok = bool(std::getline(std::cin, line));
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
  std::cerr << "\n";
  if (!ok) return std::nullopt;
  return line;
}

}  // namespace zn::webhost
