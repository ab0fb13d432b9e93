/*
 * Creates, opens and removes the throwaway databases of the screen tests. Each creator clears
 * leftovers of the same name, seeds the demo data and returns a TTestDb, whose Protocol then
 * steers how Params, Open and Drop treat Target. The caller must call Drop itself, as nothing is
 * removed on destruction.
 */
#include "tests/screens/test_db.h"

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "appserver/credentials.h"
#include "appserver/embedded_server.h"

namespace zn::testing {

// Generated once per process, so the seeded user and later logins agree on it.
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

namespace {

std::string ProcessSuffix() {
  return "_" + std::to_string(::getpid());
}

}  // namespace

void TTestDb::Drop() const {
  if (Protocol == "sqlite") {
    // With an error code, a file that cannot be removed does not throw during teardown.
    std::error_code ignored;
    std::filesystem::remove(Target, ignored);
  } else if (Protocol == "postgres") {
    // Uses the plain conninfo, not Target. It is set here because PostgresDemoDb fills Protocol
    // only when it is.
    auto admin = appserver::OpenPostgresDatabase(std::getenv("ZN_PG_CONNINFO"));
    admin->ExecScript("DROP SCHEMA IF EXISTS " + Schema + " CASCADE");
  }
}

TTestDb SqliteDemoDb(const std::string& name) {
  const char* tmp = std::getenv("ZN_TEST_TMP");
  // An empty ZN_TEST_TMP counts as unset.
  std::filesystem::path dir = tmp && *tmp ? tmp : std::filesystem::temp_directory_path();
  dir /= "screens";
  std::filesystem::create_directories(dir);
  std::filesystem::path file = dir / (name + ProcessSuffix() + ".db");
  // Process ids get reused, so an old file may already bear this name.
  std::filesystem::remove(file);
  TTestDb db{"sqlite", file.string(), ""};
  appserver::CreateDemoDatabase(db.Protocol, db.Target, kTestUser, TestPassword());
  return db;
}

TTestDb PostgresDemoDb(const std::string& name) {
  const char* conninfo = std::getenv("ZN_PG_CONNINFO");
  if (!conninfo || !*conninfo) return {};
  const std::string schema = name + ProcessSuffix();
  {
    auto admin = appserver::OpenPostgresDatabase(conninfo);
    admin->ExecScript("DROP SCHEMA IF EXISTS " + schema + " CASCADE; CREATE SCHEMA " + schema);
  }
  // The search path makes unqualified table names resolve to the private schema, for example
  // zn_screens_list_1234 for process 1234.
  TTestDb db{"postgres", std::string(conninfo) + " options='-c search_path=" + schema + "'",
             schema};
  appserver::CreateDemoDatabase(db.Protocol, db.Target, kTestUser, TestPassword());
  return db;
}

}  // namespace zn::testing
