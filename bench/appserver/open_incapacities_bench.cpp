// Opening 10,000 incapacity rows through a client dataset and the embedded server, against
// reading the same statement straight through the SQLite C API. Prints both times and their
// ratio (the aim is at most 1.5).
//
// appserver_bench [ROWS] [ROUNDS]; the database goes to $ZN_TEST_TMP (or /tmp).
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "appserver/credentials.h"
#include "appserver/database.h"
#include "appserver/embedded_server.h"
#include "platform/data/client_dataset.h"
#include "platform/data/connection.h"
#include "rtl/date_time.h"

namespace {

using Clock = std::chrono::steady_clock;
// Both measurements run this same text, so the ratio compares equal work.
constexpr const char* kStatement = "SELECT * FROM NM_INCAP";

// Adds rows whose values follow from the row index alone, so runs with the same count hold the
// same data. The table must already exist.
void Fill(const std::string& file, int rows) {
  std::unique_ptr<zn::appserver::TDatabase> db = zn::appserver::OpenSqliteDatabase(file);
  // One transaction spans the inserts; in autocommit mode SQLite would commit after each row,
  // which is far slower.
  zn::appserver::TTransaction tx(*db);
  const char* tipos[] = {"IGE", "IGH", "LMA", "ATR", "EPR"};
  for (int i = 0; i < rows; ++i) {
    // For i = 31 the start is 1 January 2020 plus 31 days, 1 February, and days is 1 + 31 % 30 =
    // 2. The end date counts the first day, so it is 2 February, and VAL_INCA is 133333.34.
    zn::TDateTime from = zn::EncodeDate(2020, 1, 1) + i % 2000;
    int days = 1 + i % 30;
    // The SQL text stays the same from row to row and just the values change, so the driver can
    // reuse its compiled statement.
    db->Execute(
        "INSERT INTO NM_INCAP (COD_EMPR, RMT_INCA, RMT_DIAS, COD_EMPL, NRO_CONT, COD_CONC, "
        "IND_PRGA, IND_PAGO, NUM_RESO, NUM_DIAS, NUM_DIAT, TIP_INCA, FEC_DESD, FEC_HAST, "
        "BAS_LIQU, VAL_INCA, COD_ENTI, FEC_INIC, FEC_RADI, NUM_RADI, DES_DI31, LIQ_100P, "
        "OBS_ERVA, ACT_USUA, ACT_HORA, ACT_ESTA, COD_DIAR, IND_IREC, SUS_PATR, COD_COIP, "
        "EST_INCA, DIA_ATRA, VAL_ATRA, IND_CORR, CAM_GRUE, TRA_CRIP, REQ_HOSP) VALUES (1, :R, "
        ":R, :E, :C, 101, 'N', 'S', :N, :D, :D, :T, :F, :H, :B, :V, 1, :F, :H, 'R-1', 'N', "
        "'N', :O, 'ADMIN', :A, 'A', 'J11', 'N', 'N', 'IPS001', 'A', 0, 0, 'N', 'N', 'N', 'N')",
        {{"R", zn::TFieldType::ftInteger, i + 1},
         {"E", zn::TFieldType::ftFloat, 1000.0 + i % 500},
         {"C", zn::TFieldType::ftString, "C-" + std::to_string(1000 + i % 500)},
         {"N", zn::TFieldType::ftString, "INC-" + std::to_string(i + 1)},
         {"D", zn::TFieldType::ftFloat, double(days)},
         {"T", zn::TFieldType::ftString, tipos[i % 5]},
         {"F", zn::TFieldType::ftDateTime, zn::Variant::Date(from)},
         {"H", zn::TFieldType::ftDateTime, zn::Variant::Date(from + days - 1)},
         {"B", zn::TFieldType::ftFloat, 100000.0 * days},
         {"V", zn::TFieldType::ftFloat, 66666.67 * days},
         {"O", zn::TFieldType::ftString, "REG. INCAP INC-" + std::to_string(i + 1)},
         {"A", zn::TFieldType::ftDateTime,
          zn::Variant::Date(from + days + zn::EncodeTime(9, 30, 0))}});
  }
  tx.Commit();
}

// The baseline: every value of every row read with the C API into owned values, on a
// connection kept open (its page cache warm, as the server's is).
double ReadRaw(sqlite3* db, size_t& rowsRead) {
  // The clock starts before the prepare, so compiling the statement is part of the baseline. It is
  // read again before the rows are destroyed, so freeing them is not counted.
  auto start = Clock::now();
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, kStatement, -1, &stmt, nullptr);
  int n = sqlite3_column_count(stmt);
  std::vector<std::vector<zn::Variant>> rows;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    std::vector<zn::Variant> row;
    row.reserve(n);
    for (int c = 0; c < n; ++c) {
      switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER:
          row.emplace_back(int64_t(sqlite3_column_int64(stmt, c)));
          break;
        case SQLITE_FLOAT:
          row.emplace_back(sqlite3_column_double(stmt, c));
          break;
        case SQLITE_NULL:
          row.emplace_back(zn::Variant::Null());
          break;
        default:
          row.emplace_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                       sqlite3_column_bytes(stmt, c)));
      }
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(stmt);
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  rowsRead = rows.size();
  return ms;
}

double OpenDataSet(zn::SDCOMConnection& connection, size_t& rowsRead) {
  // A new dataset per call makes each round fetch the rows again. Its setup stays outside the
  // timed part, and so does its destruction, as in ReadRaw.
  zn::SClientDataSet ds;
  ds.SetRemoteServer(&connection);
  ds.SetProviderName("DtsPNmIncap");
  ds.SetSMainTable("NM_INCAP");
  ds.SQL().SetText(kStatement);
  auto start = Clock::now();
  ds.Open();
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  rowsRead = ds.RecordCount();
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
  const char* tmp = std::getenv("ZN_TEST_TMP");
  // An empty ZN_TEST_TMP is treated like an unset one and falls back to /tmp.
  std::filesystem::path dir = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / "appserver";
  std::filesystem::create_directories(dir);
  std::string file = (dir / "bench_open_incapacities.db").string();
  // The side files must go along with the database: a write-ahead log left by an earlier run would
  // not belong to the new file. Removing a file that does not exist is no error.
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix);

  // The password is made afresh for each run and is needed just to create the database and log in
  // below.
  std::string password = zn::appserver::GenerateSecret(16);
  // Must come before Fill, which inserts into NM_INCAP but creates no table.
  zn::appserver::CreateServerDatabase("sqlite", file, "BENCH", password);
  Fill(file, rows);
  zn::appserver::RegisterEmbeddedServers();
  zn::SDCOMConnection connection;
  connection.SetConnectionParams({"sqlite", file, "", "BENCH", password});
  connection.Open();  // the login is not part of what is measured

  sqlite3* rawDb = nullptr;
  // Opened after Fill has committed; the baseline just reads, so a read-only handle is enough.
  if (sqlite3_open_v2(file.c_str(), &rawDb, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    std::fprintf(stderr, "cannot open %s\n", file.c_str());
    return 1;
  }
  std::vector<double> raw, server;
  size_t rawRows = 0, serverRows = 0;
  // The two readings alternate within each round, so a slow change in the machine's load falls on
  // both and not on one side.
  for (int r = 0; r < rounds; ++r) {
    raw.push_back(ReadRaw(rawDb, rawRows));
    server.push_back(OpenDataSet(connection, serverRows));
  }
  sqlite3_close(rawDb);
  std::sort(raw.begin(), raw.end());
  std::sort(server.begin(), server.end());
  // After sorting, the middle element is the median: with 7 rounds it is index 3, the fourth
  // fastest. An even count takes the upper of the two middle values, index 2 of 4.
  double rawMs = raw[raw.size() / 2], serverMs = server[server.size() / 2];
  // The counts come from the last round; if they differ, the two sides did not read the same rows
  // and the ratio means little.
  std::printf("rows: %zu (C API) / %zu (dataset)\n", rawRows, serverRows);
  std::printf("SQLite C API, median of %d: %.2f ms\n", rounds, rawMs);
  std::printf("SClientDataSet + embedded server, median of %d: %.2f ms\n", rounds, serverMs);
  // Divides the two medians, so 6 ms against 4 ms prints 1.50x. The aim is just printed: a higher
  // ratio does not change the exit status.
  std::printf("ratio: %.2fx (aim: at most 1.5x)\n", serverMs / rawMs);
  return 0;
}
