// The server's members of the company change: the programs' help paths and the company
// assignment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/exceptions.h"
#include "rtl/string_list.h"
#include "tests/appserver/server_fixture.h"

namespace zn::appserver::testing {
namespace {

class CompanyMembersTest : public ServerTest {
 protected:
  // The five arguments as the screen sends them.
  static std::vector<Variant> Args(const std::string& programs, const std::string& user) {
    return {Variant::Array({Variant(programs)}), Variant(user + " secreto 1X"), Variant("X"),
            Variant(user), Variant::Array({Variant(1)})};
  }
  static std::vector<std::string> Paths(const std::vector<Variant>& args) {
    TStringList list;
    list.SetCommaText(args[4][0].AsString());
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
    return out;
  }
};

TEST_P(CompanyMembersTest, HelpPathsFollowTheProgramsInOrder) {
  auto s = Connect();
  // The demo keeps help for eight of the programs; ZNmPares has none, a code is read in any case.
  std::vector<Variant> args =
      Args("ZNmEntid,\"ZNmPares\",\"znmcontr\",\"ZNmDiasn\",\"ZNmDiasn\"", "ADMIN");
  s->Invoke("BuscarPathProgramaArreglo", args);
  EXPECT_EQ(Paths(args), (std::vector<std::string>{"ayuda/ZNmEntid.html", "",
                                                   "ayuda/ZNmContr.html", "ayuda/ZNmDiasn.html",
                                                   "ayuda/ZNmDiasn.html"}));
  EXPECT_EQ(args[2].AsString(), "D");  // the session user's type, from GN_USUAR
  EXPECT_EQ(args[3].AsString(), "ADMIN");

  // No help kept at all: as many empty paths as programs.
  auto db = OpenRaw();
  db->Execute("DELETE FROM GN_AYUDA", {});
  args = Args("ZNmEntid,\"ZNmPainc\",\"ZNmDiasn\"", "ADMIN");
  s->Invoke("BuscarPathProgramaArreglo", args);
  EXPECT_EQ(Paths(args), (std::vector<std::string>{"", "", ""}));
}

TEST_P(CompanyMembersTest, HelpPathsRefuseAnotherUserAndBadCalls) {
  auto s = Connect();
  // The session text or the user code naming another user than the connection's own: refused,
  // and the user type and code are left as sent.
  std::vector<Variant> otherSession = Args("ZNmEntid", "CONSULTA");
  std::vector<Variant> otherCode = Args("ZNmEntid", "ADMIN");
  otherCode[3] = Variant("CONSULTA");
  for (auto args : {otherSession, otherCode}) {
    EXPECT_THROW(s->Invoke("BuscarPathProgramaArreglo", args), EDatabaseError);
    EXPECT_EQ(args[2].AsString(), "X");
    EXPECT_EQ(args[3].AsString(), "CONSULTA");
  }
  std::vector<Variant> few{Variant("ZNmEntid")};
  EXPECT_THROW(s->Invoke("BuscarPathProgramaArreglo", few), EDatabaseError);
}

TEST_P(CompanyMembersTest, AssigningTheCompanyAnswersNothing) {
  auto s = Connect();
  std::vector<Variant> none;
  EXPECT_TRUE(s->Invoke("AsignarEmpresaInc", none).IsNull());
  std::vector<Variant> one{Variant(1)};
  EXPECT_THROW(s->Invoke("AsignarEmpresaInc", one), EDatabaseError);
}

ZN_SERVER_BACKENDS(CompanyMembersTest);

}  // namespace
}  // namespace zn::appserver::testing
