// A demo database for the screen tests: a SQLite file under $ZN_TEST_TMP, or a private schema of
// the PostgreSQL test database (ZN_PG_CONNINFO), seeded by the embedded server's demo data.
#pragma once

#include <memory>
#include <string>

#include "appserver/database.h"
#include "platform/data/app_server.h"

namespace zn::testing {

struct TTestDb {
  std::string Protocol;  // "sqlite" or "postgres"
  std::string Target;    // file or conninfo (with the schema on its search path)
  std::string Schema;    // PostgreSQL: the private schema
  TConnectionParams Params() const;
  // A direct connection to the same database, for fixtures.
  std::unique_ptr<appserver::TDatabase> Open() const;
  // Removes the file or drops the schema.
  void Drop() const;
};

inline constexpr const char* kTestUser = "ADMIN";

// Names carry the process id, so test processes that run at the same time keep apart.
// A fresh SQLite demo database named after `name`.
TTestDb SqliteDemoDb(const std::string& name);
// A fresh demo schema named after `name` in the PostgreSQL test database; Protocol is empty
// when ZN_PG_CONNINFO is unset (the caller skips, or fails under ZN_REQUIRE_PG=1).
TTestDb PostgresDemoDb(const std::string& name);
// The password of kTestUser in every test database.
const std::string& TestPassword();

}  // namespace zn::testing
