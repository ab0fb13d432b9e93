/*
 * Checks how a connection picks its server, opens, calls members by name and lets go of its
 * datasets. Two tests go through a registered protocol, whose factory checks the login before it
 * makes a fake server over one shared database; the other two use a ready FakeConnection. The
 * protocol has to be registered before a connection asks for it, so those tests call RegisterFake
 * first.
 */
#include "platform/data/connection.h"

#include <gtest/gtest.h>

#include "tests/platform/data/test_support.h"

namespace zn::testing {
namespace {

std::shared_ptr<FakeDatabase> SharedDb() {
  static std::shared_ptr<FakeDatabase> db = MakeDatabase();
  return db;
}

// A protocol whose server checks the session's login.
void RegisterFake() {
  // Login asks for "fakeproto", so the lookup has to ignore case. More than one test registers
  // this name, so registering it again must be accepted.
  RegisterAppServerFactory("FakeProto", [](const TConnectionParams& p) {
    if (p.User != "ADMIN" || p.Password != "s3cret")
      throw EDatabaseError("Login refused for user '" + p.User + "'");
    return std::unique_ptr<IAppServer>(std::make_unique<FakeAppServer>(SharedDb()));
  });
}

TConnectionParams Login(std::string password) {
  return TConnectionParams{"fakeproto", "incap.db", "", "ADMIN", std::move(password)};
}

TEST(ConnectionTest, ConnectsThroughTheProtocolOfTheSession) {
  RegisterFake();
  SDCOMConnection c;
  c.SetConnectionParams(Login("wrong"));
  try {
    c.SetConnected(true);
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Login refused for user 'ADMIN'");
    EXPECT_EQ(e.Message().find("wrong"), std::string::npos);
  }
  EXPECT_FALSE(c.Connected());
  c.SetPassword("s3cret");
  int connects = 0;
  c.AfterConnect = [&](SDCOMConnection&) { ++connects; };
  c.Open();
  EXPECT_TRUE(c.Connected());
  // Open on a live connection does nothing, so AfterConnect has run once and not twice.
  c.Open();
  EXPECT_EQ(connects, 1);
  c.SetAlias("other.db");  // a new target closes the connection
  EXPECT_FALSE(c.Connected());

  SDCOMConnection unknown;
  unknown.SetProtocol("carrier-pigeon");
  EXPECT_THROW(unknown.Open(), EDatabaseError);
}

TEST(ConnectionTest, OpeningADataSetConnects) {
  RegisterFake();
  SDCOMConnection c;
  c.SetConnectionParams(Login("s3cret"));
  TClientDataSet ds;
  ds.SetRemoteServer(&c);
  ds.SetProviderName("DtsPGnEmpre");
  ds.Open();
  EXPECT_TRUE(c.Connected());
  EXPECT_EQ(ds.RecordCount(), 2);
}

TEST(ConnectionTest, MembersAndPropertiesByName) {
  FakeConnection fc(MakeDatabase());
  TAppServerDispatch& app = fc.connection.AppServer();
  EXPECT_EQ(app.Call("BuscarFechaServidor"), Variant::Date(46000.5));
  std::vector<Variant> args{Variant(2), Variant(3.5)};
  EXPECT_TRUE(app.Invoke("Duplicar", args).AsBoolean());
  EXPECT_EQ(args[0], Variant(4.0));  // arguments come back rewritten
  EXPECT_EQ(args[1], Variant(7.0));
  app.SetProperty("CambioDatos", Variant(true));
  EXPECT_TRUE(app.GetProperty("cambiodatos").AsBoolean());
  EXPECT_THROW(app.Call("NoSuchMember"), EDatabaseError);
  EXPECT_THROW(app.SetProperty("NoSuchProperty", Variant(1)), EDatabaseError);
}

TEST(ConnectionTest, ADataSetOutlivingItsConnectionIsDetached) {
  TClientDataSet ds;
  ds.SetProviderName("DtsPGnEmpre");
  {
    // ds lives outside this block, so the connection is destroyed first and has to clear the
    // dataset's pointer to it; otherwise the later Open would use a dangling pointer.
    FakeConnection fc(MakeDatabase());
    ds.SetRemoteServer(&fc.connection);
    ds.Open();
  }
  EXPECT_EQ(ds.RemoteServer(), nullptr);
  EXPECT_TRUE(ds.Active());  // the rows are local
  ds.Close();
  EXPECT_THROW(ds.Open(), EDatabaseError);
}

}  // namespace
}  // namespace zn::testing
