#include "tests/screens/test_db.h"

#include <cstdlib>
#include <filesystem>

#include "appserver/credentials.h"
#include "appserver/embedded_server.h"

namespace zn::testing {

const std::string& TestPassword() {
  static const std::string password = appserver::GenerateSecret();
  return password;
}

TConnectionParams TTestDb::Params() const {
  TConnectionParams p;
  p.Protocol = Protocol;
  if (Protocol == "sqlite")
    p.Alias = Target;
  else
    p.Server = Target;
  p.User = kTestUser;
  p.Password = TestPassword();
  return p;
}

std::unique_ptr<appserver::TDatabase> TTestDb::Open() const {
  if (Protocol == "sqlite") return appserver::OpenSqliteDatabase(Target);
  return appserver::OpenPostgresDatabase(Target);
}

TTestDb SqliteDemoDb(const std::string& name) {
  const char* tmp = std::getenv("ZN_TEST_TMP");
  std::filesystem::path dir = tmp && *tmp ? tmp : std::filesystem::temp_directory_path();
  dir /= "screens";
  std::filesystem::create_directories(dir);
  std::filesystem::path file = dir / (name + ".db");
  std::filesystem::remove(file);
  TTestDb db{"sqlite", file.string()};
  appserver::CreateDemoDatabase(db.Protocol, db.Target, kTestUser, TestPassword());
  return db;
}

TTestDb PostgresDemoDb(const std::string& schema) {
  const char* conninfo = std::getenv("ZN_PG_CONNINFO");
  if (!conninfo || !*conninfo) return {};
  {
    auto admin = appserver::OpenPostgresDatabase(conninfo);
    admin->ExecScript("DROP SCHEMA IF EXISTS " + schema + " CASCADE; CREATE SCHEMA " + schema);
  }
  TTestDb db{"postgres", std::string(conninfo) + " options='-c search_path=" + schema + "'"};
  appserver::CreateDemoDatabase(db.Protocol, db.Target, kTestUser, TestPassword());
  return db;
}

}  // namespace zn::testing
