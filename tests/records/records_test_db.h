// Demo databases for the data-module tests: a fresh SQLite file under $ZN_TEST_TMP/records, or a
// private schema of the PostgreSQL test database (ZN_PG_CONNINFO), both seeded by the embedded
// server's demo data, with a direct connection for fixtures.
#pragma once

#include <memory>
#include <string>

#include "appserver/database.h"
#include "platform/data/app_server.h"

namespace zn::testing {

struct TRecordsDb {
  std::string Protocol;  // "sqlite" or "postgres"; empty: no database (PostgreSQL not set up)
  std::string Target;    // file, or conninfo with the schema on its search path
  TConnectionParams Params() const;
  std::unique_ptr<appserver::TDatabase> Open() const;
};

// `protocol` "sqlite": a new file named after `name`. "postgres": a new schema `name`; Protocol
// stays empty when ZN_PG_CONNINFO is unset.
TRecordsDb DemoDb(const std::string& protocol, const std::string& name);
// Removes what DemoDb(protocol, name) made (the file, or the schema).
void DropDemoDb(const TRecordsDb& db, const std::string& name);

}  // namespace zn::testing
