/*
 * Gives each parameterized server test a freshly created demo database and the means to reach it.
 * SetUp picks the backend, clears what an earlier run left under the same test name, records
 * protocol_, target_ and password_, and seeds the database. Params, Connect and OpenRaw work from
 * those fields, so they need SetUp to have finished.
 */
#include "tests/appserver/server_fixture.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "appserver/credentials.h"

namespace zn::appserver::testing {

std::string BackendName(const ::testing::TestParamInfo<std::string>& info) {
  return info.param;
}

void ServerTest::SetUp() {
  RegisterEmbeddedServers();
  const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string id = std::string(t->test_suite_name()) + "_" + t->name();
  // The slashes of a parameterized test name become '_', as in "backends_logintest_..._sqlite", so
  // the id fits a file name and an unquoted schema name.
  for (char& c : id) c = std::isalnum(static_cast<unsigned char>(c)) ? std::tolower(c) : '_';
  password_ = GenerateSecret(16);
  if (IsPostgres()) {
    const char* conn = std::getenv("ZN_PG_CONNINFO");
    if (conn == nullptr || *conn == 0) {
      const char* req = std::getenv("ZN_REQUIRE_PG");
      if (req && std::string(req) == "1") FAIL() << "ZN_PG_CONNINFO is not set and ZN_REQUIRE_PG=1";
      GTEST_SKIP() << "PostgreSQL tests skipped: ZN_PG_CONNINFO is not set "
                      "(source scripts/test-env.sh)";
    }
    // PostgreSQL cuts identifiers to 63 bytes by default; cutting here keeps one spelling in the
    // DDL and in search_path. Test ids have to differ within their first 57 characters.
    std::string schema = ("zn_as_" + id).substr(0, 63);
    {
      std::unique_ptr<TDatabase> admin = OpenPostgresDatabase(conn);
      admin->ExecScript("DROP SCHEMA IF EXISTS " + schema + " CASCADE; CREATE SCHEMA " + schema);
    }
    protocol_ = "postgres";
    target_ = std::string(conn) + " options='-csearch_path=" + schema + "'";
  } else {
    const char* tmp = std::getenv("ZN_TEST_TMP");
    std::filesystem::path dir = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / "appserver";
    std::filesystem::create_directories(dir);
    std::filesystem::path file = dir / (id + ".db");
    // A write-ahead log left by an earlier run belongs to the old file and must not meet the new
    // one.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
    protocol_ = "sqlite";
    target_ = file.string();
  }
  // The result is true when the demo data was seeded and false when it was already there.
  ASSERT_TRUE(CreateDemoDatabase(protocol_, target_, "ADMIN", password_));
}

TConnectionParams ServerTest::Params(const std::string& user) const {
  TConnectionParams p;
  p.Protocol = protocol_;
  if (IsPostgres()) {
    p.Server = target_;
  } else {
    p.Alias = target_;
  }
  p.User = user;
  p.Password = password_;
  return p;
}

std::unique_ptr<IAppServer> ServerTest::Connect() const {
  return CreateAppServer(Params());
}

std::unique_ptr<TDatabase> ServerTest::OpenRaw() const {
  return IsPostgres() ? OpenPostgresDatabase(target_) : OpenSqliteDatabase(target_);
}

}  // namespace zn::appserver::testing
