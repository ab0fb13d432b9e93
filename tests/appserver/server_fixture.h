// A demo database per test, on a real SQLite file under $ZN_TEST_TMP or in a PostgreSQL schema of
// its own on the server of ZN_PG_CONNINFO. PostgreSQL tests skip when that is unset, unless
// ZN_REQUIRE_PG=1.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "appserver/database.h"
#include "appserver/embedded_server.h"
#include "platform/data/app_server.h"

namespace zn::appserver::testing {

class ServerTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override;

  bool IsPostgres() const { return GetParam() == "PostgreSQL"; }
  TConnectionParams Params(const std::string& user = "ADMIN") const;
  // A new connection logged in as the demo administrator.
  std::unique_ptr<IAppServer> Connect() const;
  // The database itself, below the server.
  std::unique_ptr<TDatabase> OpenRaw() const;

  std::string protocol_;
  std::string target_;
  std::string password_;
};

// "SQLite" and "PostgreSQL" as test names.
std::string BackendName(const ::testing::TestParamInfo<std::string>& info);

#define ZN_SERVER_BACKENDS(Suite)                                                      \
  INSTANTIATE_TEST_SUITE_P(Backends, Suite, ::testing::Values("SQLite", "PostgreSQL"), \
                           ::zn::appserver::testing::BackendName)

}  // namespace zn::appserver::testing
