// Command line of the web host.
//
//   znmincap [--db FILE | --pg CONNINFO] [--user USER] [--password PASSWORD] [--company CODE]
//            [--port PORT] [--params LINE] [--data-dir DIR]
//
// --db names a SQLite database (the demo database of DefaultDemoDb when none is given, created and
// seeded on first run); --pg a PostgreSQL connection string instead. --port 0 takes any free port.
// The password comes from --password, else from ZN_PASSWORD, else (the demo database) from the file
// the demo creation wrote beside it, else from the terminal without echo. It is never printed.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zn::webhost {

struct THostOptions {
  std::string Db;    // SQLite file ("" when --pg is used)
  std::string Pg;    // libpq connection string
  std::string User;  // login user ("" until resolved)
  std::optional<std::string> Password;
  std::string Company;  // company code as digits without leading zeros, "" for the first company
  int Port = 8080;
  std::string Params;   // the extra parameter line
  std::string Library;  // path of libznmincap.so ("" = next to the program, then the loader path)
  bool Help = false;
};

// Parses argv (without the program name). Raises Exception with a readable text for an unknown
// option, a missing value, a bad port, a company code that is no number of 1 .. 32767 (the code
// is kept without leading zeros) or --db together with --pg. "--opt=value" is accepted too.
THostOptions ParseOptions(const std::vector<std::string>& args);

// The demo database used without --db and --pg: ZN_DEMO_DB when set, else
// $XDG_DATA_HOME/znmincap/znmincap-demo.db (~/.local/share/znmincap/ when XDG_DATA_HOME is unset).
std::string DefaultDemoDb();

// The usage text printed by --help: every option.
std::string UsageText();

// The first line of a password file (trailing CR/LF removed); std::nullopt when it cannot be read.
std::optional<std::string> ReadPasswordFile(const std::string& path);

// Reads a line from the terminal with echo off, after printing `prompt` to standard error.
// std::nullopt when standard input is no terminal or is closed.
std::optional<std::string> ReadPasswordFromTerminal(const std::string& prompt);

}  // namespace zn::webhost
