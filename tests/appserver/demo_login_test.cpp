// The demo database's password: from the environment, from its file, or generated once.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "appserver/embedded_server.h"
#include "rtl/exceptions.h"

namespace zn::appserver {
namespace {

// Checks where PrepareDemoDatabase takes the password from and what it leaves on disk. Each test
// starts without a database, a password file or the environment variable, calls it, and then tries
// the password with a real login through CanLogIn.
class DemoLoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEmbeddedServers();
    // A variable inherited from the shell would be used instead of a generated password, so it is
    // cleared before each test.
    unsetenv("ZN_DEMO_PASSWORD");
    const char* tmp = std::getenv("ZN_TEST_TMP");
    std::filesystem::path dir = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / "appserver";
    std::filesystem::create_directories(dir);
    // One file per test: ctest runs the tests of this binary in parallel.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    db_ = (dir / ("demo_login_" + name + ".db")).string();
    // Files of an earlier run have to go, SQLite's -wal and -shm companions included: a leftover
    // database would not be reported as created. Removing a file that does not exist is no error.
    for (const char* s : {"", "-wal", "-shm", ".password"}) std::filesystem::remove(db_ + s);
  }
  void TearDown() override { unsetenv("ZN_DEMO_PASSWORD"); }
  // Only a database error counts as a refused login; any other exception passes through and fails
  // the test.
  bool CanLogIn(const std::string& password) {
    try {
      CreateAppServer({"sqlite", db_, "", "ADMIN", password});
      return true;
    } catch (const EDatabaseError&) {
      return false;
    }
  }
  std::string db_;
};

TEST_F(DemoLoginTest, GeneratedOnceIntoAPrivateFileThenRead) {
  TDemoLogin first = PrepareDemoDatabase("sqlite", db_);
  EXPECT_TRUE(first.Created);
  EXPECT_TRUE(first.Generated);
  EXPECT_GE(first.Password.size(), 16u);
  EXPECT_EQ(first.PasswordFile, db_ + ".password");
  struct stat st;
  ASSERT_EQ(stat(first.PasswordFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(CanLogIn(first.Password));
  // The database and its journal are the owner's alone, as the password file.
  auto open = CreateAppServer({"sqlite", db_, "", "ADMIN", first.Password});
  for (const char* suffix : {"", "-wal"}) {
    SCOPED_TRACE(suffix);
    ASSERT_EQ(stat((db_ + suffix).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  open.reset();

  TDemoLogin second = PrepareDemoDatabase("sqlite", db_);
  EXPECT_FALSE(second.Created);
  EXPECT_FALSE(second.Generated);
  EXPECT_EQ(second.Password, first.Password);

  // An existing database without the file or the variable cannot be opened on a guess.
  std::filesystem::remove(first.PasswordFile);
  EXPECT_THROW(PrepareDemoDatabase("sqlite", db_), EDatabaseError);
  EXPECT_FALSE(std::filesystem::exists(first.PasswordFile));
}

TEST_F(DemoLoginTest, EnvironmentPasswordIsUsedAndNotWritten) {
  setenv("ZN_DEMO_PASSWORD", "clave-de-entorno-1", 1);
  TDemoLogin login = PrepareDemoDatabase("sqlite", db_);
  EXPECT_TRUE(login.Created);
  EXPECT_FALSE(login.Generated);
  EXPECT_FALSE(std::filesystem::exists(login.PasswordFile));
  EXPECT_TRUE(CanLogIn("clave-de-entorno-1"));
  EXPECT_FALSE(CanLogIn("clave-de-entorno-2"));
}

// A database file that cannot be used is named in the message, whatever is wrong with it.
TEST_F(DemoLoginTest, ADamagedOrUnreadableDatabaseIsNamed) {
  TDemoLogin demo = PrepareDemoDatabase("sqlite", db_);
  const std::string damaged = db_ + ".damaged", folder = db_ + ".folder";
  {
    std::ofstream out(damaged, std::ios::binary);
    out << std::string(8192, 'x');
  }
  std::filesystem::create_directories(folder);
  for (const std::string& file : {damaged, folder}) {
    SCOPED_TRACE(file);
    try {
      CreateAppServer({"sqlite", file, "", "ADMIN", demo.Password});
      ADD_FAILURE() << "opened";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(e.Message().find("'" + file + "'"), std::string::npos) << e.Message();
    }
  }
  std::filesystem::remove(damaged);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace zn::appserver
