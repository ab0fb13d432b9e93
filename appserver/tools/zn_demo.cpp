// zn-demo [--db FILE | --pg CONNINFO] [--user USER]
//
// Creates and seeds the demo database when it does not exist yet, then opens the incapacity list
// through the data layer (a client dataset on provider "DtsPNmIncap" over the remote connection)
// and prints it as a table.
//
// The password of the demo user comes from ZN_DEMO_PASSWORD. Without it, a database created now
// gets a generated password, written to "<FILE>.password" (mode 0600) and printed once; later
// runs read it from there. For PostgreSQL the file is "zn-demo-pg.password" in the working
// directory. There is no built-in password.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "appserver/embedded_server.h"
#include "appserver/tools/incapacity_list_query.h"
#include "platform/data/client_dataset.h"
#include "platform/data/connection.h"
#include "rtl/date_time.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/sys_utils.h"

namespace {

int Usage() {
  std::cerr << "usage: zn-demo [--db FILE | --pg CONNINFO] [--user USER]\n";
  return 2;
}

// Display width of UTF-8 text (one column per code point).
size_t Width(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

std::string Cell(const zn::TField& f, bool money) {
  if (f.IsNull()) return "";
  if (f.DataType() == zn::TFieldType::ftDateTime)
    return zn::FormatDateTime("yyyy-mm-dd", f.AsDateTime());
  if (f.DataType() == zn::TFieldType::ftFloat)
    return zn::FormatFloat(money ? "#,##0.00" : "0.##", f.AsFloat());
  return f.AsString();
}

}  // namespace

int main(int argc, char** argv) {
  std::string protocol = "sqlite", target = "zn-demo.db", user = "ADMIN";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "--db" || a == "--pg" || a == "--user") && i + 1 < argc) {
      if (a == "--user") {
        user = argv[++i];
      } else {
        protocol = a == "--db" ? "sqlite" : "postgres";
        target = argv[++i];
      }
    } else {
      return Usage();
    }
  }
  try {
    zn::appserver::RegisterEmbeddedServers();
    zn::appserver::TDemoLogin login = zn::appserver::PrepareDemoDatabase(protocol, target, user);
    if (login.Created)
      std::cout << "Demo database created: " << (protocol == "sqlite" ? target : "PostgreSQL")
                << "\n";
    if (login.Generated)
      std::cout << "User " << login.User << ", password " << login.Password << " (kept in "
                << login.PasswordFile << ")\n";
    const std::string& password = login.Password;

    zn::SDCOMConnection connection;
    zn::TConnectionParams params;
    params.Protocol = protocol;
    (protocol == "sqlite" ? params.Alias : params.Server) = target;
    params.User = user;
    params.Password = password;
    connection.SetConnectionParams(params);

    zn::SClientDataSet list;
    list.SetRemoteServer(&connection);
    list.SetProviderName("DtsPNmIncap");
    list.SetSMainTable("NM_INCAP");
    list.SQL().SetText(zn::appserver::kIncapacityListQuery);
    list.SetIndexFieldNames("COD_EMPR;RMT_INCA");
    list.Open();

    const std::vector<std::pair<const char*, const char*>> columns = {
        {"COD_EMPR", "Emp"},          {"RMT_INCA", "Sec"},         {"COD_EMPL", "Empleado"},
        {"DTFNOMEMPL", "Nombres"},    {"DTFAPEEMPL", "Apellidos"}, {"NRO_CONT", "Contrato"},
        {"TIP_INCA", "Tipo"},         {"NUM_RESO", "Número"},      {"NUM_INPR", "Prorroga de"},
        {"FEC_DESD", "Desde"},        {"FEC_HAST", "Hasta"},       {"NUM_DIAS", "Días"},
        {"DTFNMBENTIDAD", "Entidad"}, {"VAL_INCA", "Valor"},       {"DTFNMBEMPRESA", "Empresa"},
    };
    std::vector<std::vector<std::string>> table;
    table.emplace_back();
    for (auto& c : columns) table.back().push_back(c.second);
    for (list.First(); !list.Eof(); list.Next()) {
      table.emplace_back();
      for (auto& c : columns)
        table.back().push_back(Cell(list.FieldByName(c.first), c.first == std::string("VAL_INCA")));
    }
    std::vector<size_t> width(columns.size(), 0);
    for (auto& row : table)
      for (size_t i = 0; i < row.size(); ++i) width[i] = std::max(width[i], Width(row[i]));
    for (size_t r = 0; r < table.size(); ++r) {
      std::string line;
      for (size_t i = 0; i < columns.size(); ++i) {
        line += table[r][i] + std::string(width[i] - Width(table[r][i]) + 2, ' ');
      }
      std::cout << zn::TrimRight(line) << "\n";
      if (r == 0) {
        std::string rule;
        for (size_t w : width) rule += std::string(w, '-') + "  ";
        std::cout << zn::TrimRight(rule) << "\n";
      }
    }
    std::cout << list.RecordCount() << " incapacidades\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "zn-demo: " << e.what() << "\n";
    return 1;
  }
}
