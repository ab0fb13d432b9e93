/*
 * Creates, opens and drops the demo databases that tests run on. DemoDb clears the place first, by
 * removing the file or recreating the schema, then has the embedded server seed it and returns the
 * target that Params and Open turn into connections. DropDemoDb needs the name given to DemoDb,
 * because a schema is dropped by name and a file by its target.
 */
#include "tests/records/records_test_db.h"

#include <cstdlib>
#include <filesystem>

#include "appserver/credentials.h"
#include "appserver/embedded_server.h"

namespace zn::testing {
namespace {

constexpr const char* kUser = "ADMIN";

// Generated on the first call and kept for the process, so Params hands out the same password that
// DemoDb seeded the user with.
const std::string& Password() {
  static const std::string password = appserver::GenerateSecret();
  return password;
}

}  // namespace

TConnectionParams TRecordsDb::Params() const {
  TConnectionParams p;
  p.Protocol = Protocol;
  (Protocol == "sqlite" ? p.Alias : p.Server) = Target;
  p.User = kUser;
  p.Password = Password();
  return p;
}

std::unique_ptr<appserver::TDatabase> TRecordsDb::Open() const {
  return Protocol == "sqlite" ? appserver::OpenSqliteDatabase(Target)
                              : appserver::OpenPostgresDatabase(Target);
}

TRecordsDb DemoDb(const std::string& protocol, const std::string& name) {
  TRecordsDb db;
  if (protocol == "sqlite") {
    const char* tmp = std::getenv("ZN_TEST_TMP");
    std::filesystem::path dir = tmp && *tmp ? tmp : std::filesystem::temp_directory_path();
    dir /= "records";
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / (name + ".db");
    std::filesystem::remove(file);
    db = {"sqlite", file.string()};
  } else {
    const char* conninfo = std::getenv("ZN_PG_CONNINFO");
    if (!conninfo || !*conninfo) return db;
    appserver::OpenPostgresDatabase(conninfo)->ExecScript("DROP SCHEMA IF EXISTS " + name +
                                                          " CASCADE; CREATE SCHEMA " + name);
    // The search path travels in the conninfo, so unqualified table names resolve to this schema
    // on each connection opened from Target. Appending it this way needs a conninfo of
    // keyword=value pairs, not a URI.
    db = {"postgres", std::string(conninfo) + " options='-c search_path=" + name + "'"};
  }
  appserver::CreateDemoDatabase(db.Protocol, db.Target, kUser, Password());
  return db;
}

void DropDemoDb(const TRecordsDb& db, const std::string& name) {
  if (db.Protocol == "sqlite") {
    std::filesystem::remove(db.Target);
  } else if (const char* conninfo = std::getenv("ZN_PG_CONNINFO")) {
    appserver::OpenPostgresDatabase(conninfo)->ExecScript("DROP SCHEMA IF EXISTS " + name +
                                                          " CASCADE");
  }
}

}  // namespace zn::testing
