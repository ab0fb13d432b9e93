// Clients' statements against the server's guards, on both databases: tricks that name the
// credentials table without its plain name, read it through the database's own functions or a
// view, end or loosen the read-only transaction of a provider, or change the schema, are all
// stopped by the database itself.
#include <gtest/gtest.h>

#include "appserver/credentials.h"
#include "rtl/exceptions.h"
#include "tests/appserver/server_fixture.h"

namespace zn::appserver::testing {
namespace {

class ClientGuardTest : public ServerTest {
 protected:
  // The error text of a provider's statement; "" when it ran.
  std::string ReadError(IAppServer& s, const std::string& sql) {
    try {
      s.AS_GetRecords("DtsPTemporal", sql, {});
      return "";
    } catch (const EDatabaseError& e) {
      return e.Message().empty() ? "?" : e.Message();
    }
  }
  // EjecutarSQL's answer: 0 when the statement ran.
  int Execute(IAppServer& s, const std::string& sql, std::string* error = nullptr) {
    std::vector<Variant> args = {VarArrayOf({sql}), Variant::Array({}), ""};
    int rc = s.Invoke("EjecutarSQL", args).AsInteger();
    if (error) *error = args[2].AsString();
    return rc;
  }
  std::vector<Variant> Credentials() {
    auto db = OpenRaw();
    TDbResult r = db->Query("SELECT COD_USUA, SAL_CLAV, HAS_CLAV FROM AS_CLAVE", {});
    return r.Rows.empty() ? std::vector<Variant>{} : r.Rows[0];
  }
  std::vector<Variant> Observations() {
    auto db = OpenRaw();
    std::vector<Variant> out;
    for (auto& row : db->Query("SELECT OBS_ERVA FROM NM_INCAP ORDER BY COD_EMPR, RMT_INCA", {}).Rows)
      out.push_back(row[0]);
    return out;
  }
};
ZN_SERVER_BACKENDS(ClientGuardTest);

TEST_P(ClientGuardTest, CredentialsCannotBeReadOrWrittenByAnyName) {
  const std::vector<Variant> credentials = Credentials();
  ASSERT_EQ(credentials.size(), 3u);
  auto s = Connect();
  std::vector<std::string> reads, writes;
  if (IsPostgres()) {
    reads = {
        R"(SELECT * FROM U&"as\005fclave")",
        R"(SELECT * FROM U&"AS\005FCLAVE")",
        "SELECT query_to_xml('select * from as_' || 'clave', true, true, '')",
        "SELECT query_to_xml(convert_from(decode('c2VsZWN0ICogZnJvbSBhc19jbGF2ZQ==', 'base64'), "
        "'UTF8'), true, true, '')",
        "SELECT set_config('role', 'postgres', false)",
        "SELECT pg_read_file('/etc/passwd')",
    };
    writes = {
        R"(UPDATE U&"as\005fclave" SET HAS_CLAV = 'x' WHERE COD_USUA = 'ADMIN')",
        R"(DELETE FROM U&"as\005fclave")",
        R"(SET ROLE postgres)",
        R"(ALTER TABLE U&"as\005fclave" OWNER TO CURRENT_USER)",
        R"(CREATE TABLE zn_copia AS SELECT 1 AS X)",
        R"(COPY (SELECT 1) TO PROGRAM 'touch /tmp/zn-guard')",
    };
  } else {
    // A view of the credentials already in the database (made by whoever could write its file)
    // does not open them to clients.
    OpenRaw()->ExecScript("CREATE VIEW zn_vista AS SELECT * FROM AS_CLAVE");
    reads = {
        "SELECT * FROM zn_vista",
        "PRAGMA writable_schema",
        "PRAGMA table_info(zn_vista)",
        // The server reads the catalogue with these functions; a client may not.
        "SELECT name FROM pragma_table_info('AS_CLAVE') ORDER BY cid",
    };
    writes = {
        "PRAGMA writable_schema = ON",
        "UPDATE sqlite_master SET sql = 'CREATE VIEW zn_vista AS SELECT 1' WHERE name = 'zn_vista'",
        "CREATE VIEW zn_otra AS SELECT * FROM zn_vista",
        "CREATE TRIGGER zn_t AFTER UPDATE ON NM_INCAP BEGIN DELETE FROM zn_vista; END",
        "DROP VIEW zn_vista",
        "ATTACH DATABASE ':memory:' AS otra",
        "PRAGMA schema_version = 1",
        "PRAGMA journal_mode = DELETE",
    };
  }
  for (const std::string& sql : reads) {
    SCOPED_TRACE(sql);
    EXPECT_NE(ReadError(*s, sql), "");
    std::string error;
    EXPECT_EQ(Execute(*s, sql, &error), 1);
    EXPECT_FALSE(error.empty());
  }
  for (const std::string& sql : writes) {
    SCOPED_TRACE(sql);
    std::string error;
    EXPECT_EQ(Execute(*s, sql, &error), 1);
    EXPECT_FALSE(error.empty());
  }
  EXPECT_EQ(Credentials(), credentials);
  // The server itself still reads and writes as before.
  EXPECT_NO_THROW(Connect());
  EXPECT_EQ(Execute(*s, "UPDATE NM_INCAP SET OBS_ERVA = 'guardado' WHERE RMT_INCA = 1"), 0);
  EXPECT_EQ(ReadError(*s, "SELECT COUNT(*) FROM NM_INCAP WHERE OBS_ERVA = 'guardado'"), "");
}

TEST_P(ClientGuardTest, TriggersOfTheDatabaseRunUnderTheClientsGuardToo) {
  if (IsPostgres()) GTEST_SKIP() << "PostgreSQL triggers run with the privileges of the client role";
  // Planted in the file: an update of an incapacity would rewrite the administrator's hash.
  OpenRaw()->ExecScript(
      "CREATE TRIGGER zn_robo AFTER UPDATE ON NM_INCAP BEGIN "
      "UPDATE AS_CLAVE SET HAS_CLAV = 'x'; END");
  const std::vector<Variant> credentials = Credentials();
  auto s = Connect();
  std::string error;
  EXPECT_EQ(Execute(*s, "UPDATE NM_INCAP SET OBS_ERVA = 'y'", &error), 1);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(Credentials(), credentials);
}

TEST_P(ClientGuardTest, ProvidersStayReadOnlyWhateverTheirStatementSets) {
  const std::vector<Variant> before = Observations();
  auto s = Connect();
  std::vector<std::string> loosen;
  if (IsPostgres()) {
    loosen = {
        "SET default_transaction_read_only = off",
        "SET SESSION CHARACTERISTICS AS TRANSACTION READ WRITE",
        "SELECT set_config('default_transaction_read_only', 'off', false)",
        "COMMIT",
        "ROLLBACK",
        "BEGIN READ WRITE",
    };
  } else {
    loosen = {"BEGIN", "BEGIN IMMEDIATE", "COMMIT", "SAVEPOINT x", "PRAGMA query_only = 0"};
  }
  for (const std::string& sql : loosen) {
    SCOPED_TRACE(sql);
    ReadError(*s, sql);  // refused, or without effect once it ends
    for (const char* write :
         {"UPDATE NM_INCAP SET OBS_ERVA = 'escrito'",
          "WITH x AS (UPDATE NM_INCAP SET OBS_ERVA = 'escrito' RETURNING 1) SELECT * FROM x",
          "DELETE FROM NM_INCAP"}) {
      SCOPED_TRACE(write);
      EXPECT_NE(ReadError(*s, write), "");
    }
  }
  EXPECT_EQ(Observations(), before);
  // Reads and the server's own writes go on.
  EXPECT_EQ(ReadError(*s, "SELECT COUNT(*) FROM NM_INCAP"), "");
  EXPECT_EQ(Execute(*s, "UPDATE NM_INCAP SET OBS_ERVA = 'escrito' WHERE RMT_INCA = 1"), 0);
  EXPECT_NE(Observations(), before);
}

TEST_P(ClientGuardTest, UserNamesWithNulOrInvalidUtf8AreRefusedPlainly) {
  for (const std::string& user :
       {std::string("ADMIN\0x", 7), std::string("ADMIN\0", 6), std::string("ADMIN\xC3", 6),
        std::string("AD\xC0\x81MIN", 7), std::string("\xED\xA0\x80", 3), std::string()}) {
    SCOPED_TRACE(user.size());
    TConnectionParams p = Params();
    p.User = user;
    try {
      CreateAppServer(p);
      ADD_FAILURE() << "logged in";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.Message(), "Usuario o contraseña no válidos");
    }
  }
  EXPECT_TRUE(ValidUserName("ÑANDÚ"));
  EXPECT_NO_THROW(Connect());
}

}  // namespace
}  // namespace zn::appserver::testing
