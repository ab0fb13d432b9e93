// webhost_bench_fill DB ROWS: the demo database at DB (created when missing, its password kept
// beside it) with ROWS more incapacities of company 1, spread over its four employees.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "appserver/database.h"
#include "appserver/embedded_server.h"
#include "rtl/date_time.h"

// Prepares the demo database first, then opens it and inserts every row inside one transaction
// with a single commit after the loop. Row values derive only from the loop index, so equal
// arguments produce equal rows. Exit status is 2 for a wrong argument count, 1 for a caught
// exception and 0 after the commit.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: webhost_bench_fill DB ROWS\n");
    return 2;
  }
  const std::string file = argv[1];
  // Text that is not a number gives 0; with zero or less the loop inserts nothing, though the
  // database is still prepared.
  const int rows = std::atoi(argv[2]);
  try {
    zn::appserver::RegisterEmbeddedServers();
    zn::appserver::PrepareDemoDatabase("sqlite", file);
    auto db = zn::appserver::OpenSqliteDatabase(file);
    db->SetQueriesOnly(false);
    zn::appserver::TTransaction tx(*db);
    const char* types[] = {"IGE", "IGH", "IGE", "EPR"};
    for (int i = 0; i < rows; ++i) {
      // The employee and the type both follow i % 4, so each employee keeps one type: i = 5 gives
      // 1002 with IGH.
      const int employee = 1001 + i % 4;
      const zn::TDateTime from = zn::EncodeDate(2015, 1, 1) + i;
      const int days = 1 + i % 20;
      // Named parameters repeat: :R fills both RMT columns. The end date counts the first day, so
      // i = 4 gives 5 days, 5 to 9 January 2015.
      db->Execute(
          "INSERT INTO NM_INCAP (COD_EMPR, RMT_INCA, RMT_DIAS, COD_EMPL, NRO_CONT, COD_CONC, "
          "IND_PRGA, IND_PAGO, NUM_RESO, NUM_DIAS, NUM_DIAT, TIP_INCA, FEC_DESD, FEC_HAST, "
          "BAS_LIQU, VAL_INCA, COD_ENTI, FEC_INIC, FEC_RADI, NUM_RADI, DES_DI31, LIQ_100P, "
          "OBS_ERVA, ACT_USUA, ACT_HORA, ACT_ESTA, COD_DIAR, IND_IREC, SUS_PATR, COD_COIP, "
          "EST_INCA, DIA_ATRA, VAL_ATRA, IND_CORR, CAM_GRUE, TRA_CRIP, REQ_HOSP) VALUES (1, :R, "
          ":R, :E, :C, 101, 'N', 'S', :N, :D, :D, :T, :F, :H, :B, :V, 2, :F, :H, 'R-1', 'N', "
          "'N', :O, 'ADMIN', :F, 'A', 'J11', 'N', 'N', 'IPS001', 'A', 0, 0, 'N', 'N', 'N', 'N')",
          {{"R", zn::TFieldType::ftInteger, 1000 + i},
           {"E", zn::TFieldType::ftFloat, double(employee)},
           {"C", zn::TFieldType::ftString, "C-" + std::to_string(employee)},
           {"N", zn::TFieldType::ftString, "BEN-" + std::to_string(i + 1)},
           {"D", zn::TFieldType::ftFloat, double(days)},
           {"T", zn::TFieldType::ftString, types[i % 4]},
           {"F", zn::TFieldType::ftDateTime, zn::Variant::Date(from)},
           {"H", zn::TFieldType::ftDateTime, zn::Variant::Date(from + days - 1)},
           {"B", zn::TFieldType::ftFloat, 100000.0 * days},
           {"V", zn::TFieldType::ftFloat, 66666.67 * days},
           {"O", zn::TFieldType::ftString, "BENCH " + std::to_string(i + 1)}});
    }
    // An exception from any insert skips this commit.
    tx.Commit();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "webhost_bench_fill: %s\n", e.what());
    return 1;
  }
}
