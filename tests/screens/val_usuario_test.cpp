// The movement-permission checker on the demo database: its three settings, the single and the
// group check, the refusals through the record's rules, and its replacement on company changes.
#include "screens/val_usuario.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/data/connection.h"
#include "records/rule_support.h"
#include "rtl/exceptions.h"
#include "tests/screens/incap_form_fixture.h"

namespace zn {
namespace {

constexpr const char* kRefused = "Usuario no tiene permiso para realizar este movimiento.";

class ValUsuarioTest : public testing::IncapFormTest {
 protected:
  // GN_USUAR.COD_EMPL of the test user (Null: none), GN_PSEGU.PER_MOUS, and Z0000224 of
  // company 1 (nullptr: no row for the company).
  void Settings(Variant codEmpl, const char* perMous, const char* z224) {
    Exec("UPDATE GN_USUAR SET COD_EMPL = :E WHERE COD_USUA = :U",
         {P("E", codEmpl), P("U", testing::kTestUser)});
    Exec("UPDATE GN_PSEGU SET PER_MOUS = :P", {P("P", perMous)});
    Exec("DELETE FROM GN_DIGIF WHERE COD_VARI = 'Z0000224' AND EMP_VARI = 1");
    if (z224)
      Exec(
          "INSERT INTO GN_DIGIF (COD_VARI, PAI_VARI, EMP_VARI, VAL_VARI, TIP_DATO) "
          "VALUES ('Z0000224', 0, 1, :V, 'C')",
          {P("V", z224)});
  }
  std::unique_ptr<TZValUsuario> Checker(const std::string& user = testing::kTestUser) {
    return std::make_unique<TZValUsuario>(form_->DCOMCnction, 1, user);
  }
  // True when the check refuses.
  static bool Refuses(const TZValUsuario& checker, TDataSet& ds, bool group) {
    try {
      checker.ValidarPermisoMovi(ds, "COD_EMPL", group);
      return false;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), kRefused);
      return true;
    }
  }
};

TEST_P(ValUsuarioTest, SettingsDecideWhetherTheOwnRecordIsRefused) {
  static const struct {
    const char* Name;
    Variant CodEmpl;
    const char* PerMous;
    const char* Z224;
    bool Refused;
  } cases[] = {
      {"user without employee", Variant::Null(), "S", nullptr, false},
      {"check switched off", Variant(1004.0), "N", nullptr, false},
      {"company parameter off", Variant(1004.0), "S", "S", false},
      {"company parameter on", Variant(1004.0), "S", "N", true},
      {"no company parameter", Variant(1004.0), "S", nullptr, true},
      // The demo holds Z0000224 = "S" for all companies (0); the check reads the company's own.
  };
  GoTo(7);  // employee 1004
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Settings(c.CodEmpl, c.PerMous, c.Z224);
    auto checker = Checker();
    EXPECT_EQ(Refuses(*checker, Q(), false), c.Refused);
  }
  // A user without a GN_USUAR row is never refused.
  EXPECT_FALSE(Refuses(*Checker("NADIE"), Q(), false));
}

TEST_P(ValUsuarioTest, SingleAndGroupChecks) {
  Settings(Variant(1004.0), "S", "N");
  auto checker = Checker();
  EXPECT_EQ(checker->CodEmplUsr(), 1004);
  GoTo(1);  // employee 1001
  EXPECT_FALSE(Refuses(*checker, Q(), false));
  // The list holds a row of the user's own employee elsewhere.
  EXPECT_TRUE(Refuses(*checker, Q(), true));
  EXPECT_EQ(Field("rmt_inca").AsInteger(), 1);  // not moved
  // A list without such a row passes.
  Q().SetFilter("cod_empl <> 1004");
  Q().SetFiltered(true);
  EXPECT_FALSE(Refuses(*checker, Q(), true));
  Q().SetFiltered(false);
  // Settings are read once: a later change is seen by the next checker only.
  Settings(Variant(1004.0), "N", "N");
  GoTo(7);
  EXPECT_TRUE(Refuses(*checker, Q(), false));
  EXPECT_FALSE(Refuses(*Checker(), Q(), false));
}

TEST_P(ValUsuarioTest, OwnRecordsCannotBeEditedNorKeyed) {
  Settings(Variant(1004.0), "S", "N");
  Load("1");  // the company change builds the checker with these settings
  GoTo(7);
  try {
    Q().Edit();
    FAIL() << "the user's own record went into edit";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), kRefused);
  }
  EXPECT_EQ(Q().State(), dsBrowse);
  // Another employee's record: editable; keying the user's own employee into it is refused
  // and the field keeps its value.
  GoTo(6);
  Q().Edit();
  EXPECT_THROW(Field("cod_empl").SetAsFloat(1004), Exception);
  EXPECT_EQ(Field("cod_empl").AsFloat(), 1003);
  Q().Cancel();
}

TEST_P(ValUsuarioTest, CallersRefuseWhileThereIsNoChecker) {
  // As before the first company change.
  form_->gUValUsuario.reset();
  GoTo(7);
  try {
    Q().Edit();
    FAIL() << "edited without a permission checker";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), kSinControlPermisos);
  }
  EXPECT_EQ(Q().State(), dsBrowse);

  // A company change whose checker cannot be built leaves none, not the previous company's.
  RenovarValUsuario(form_->gUValUsuario, form_->DCOMCnction, 1, testing::kTestUser);
  ASSERT_NE(form_->gUValUsuario, nullptr);
  Exec("DROP TABLE GN_PSEGU");
  EXPECT_THROW(RenovarValUsuario(form_->gUValUsuario, form_->DCOMCnction, 2, testing::kTestUser),
               EDatabaseError);
  EXPECT_EQ(form_->gUValUsuario, nullptr);
  EXPECT_THROW(Q().Edit(), Exception);
}

TEST_P(ValUsuarioTest, EachCompanyChangeBuildsTheCheckerOfItsCompany) {
  Settings(Variant(1004.0), "S", "N");
  Exec(
      "INSERT INTO GN_DIGIF (COD_VARI, PAI_VARI, EMP_VARI, VAL_VARI, TIP_DATO) "
      "VALUES ('Z0000224', 0, 2, 'S', 'C')");
  for (int i = 0; i < 20; ++i) {
    const int16_t company = int16_t(1 + i % 2);
    const TZValUsuario* old = form_->gUValUsuario.get();
    RenovarValUsuario(form_->gUValUsuario, form_->DCOMCnction, company, testing::kTestUser);
    ASSERT_NE(form_->gUValUsuario, nullptr);
    EXPECT_NE(form_->gUValUsuario.get(), old);
    EXPECT_EQ(form_->gUValUsuario->DigiEPM(), company == 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Drivers, ValUsuarioTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace zn
