// The employee, contract, type and paying-entity rules of the incapacity record, keyed on a new
// record of the main form over the demo database. The cases the demo lacks are added to the
// test's own copy: a retired contract of employee 1003 that comes first, an employee without
// prototype group, a group without specific parameters, and a group whose incapacities the
// social security pays.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/host_controls.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"
#include "rtl/exceptions.h"
#include "tests/screens/incap_form_fixture.h"

namespace zn {
namespace {

class EmployeeRulesTest : public testing::IncapFormTest {
 protected:
  void SetUp() override {
    testing::IncapFormTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Employee 1003: a contract retired in liquidation, older than the active one.
    AddContract(1003, "C-1103", "R", Variant(2), 2019);
    // Employee 1005 without prototype group; 1006 in group 3, which has no specific parameters.
    AddEmployee(1005);
    AddContract(1005, "C-1005", "A", Variant::Null(), 2021);
    AddEmployee(1006);
    AddContract(1006, "C-1006", "A", Variant(3), 2021);
    Exec(
        "INSERT INTO NM_GPROT (COD_EMPR, COD_GPRO, NOM_GPRO, CAL_NORM, INI_CALN, COD_PARE) "
        "VALUES (1, 3, 'Sin parametro', 1, 'CN', 9)");
    Exec("INSERT INTO NM_PASSO (COD_EMPR, COD_GPRO, INS_INCA, DES_DI31) VALUES (1, 3, 'N', 'N')");
    // Group 2 (employee 1002, the retired contract of 1003): the insurer pays, day 31 discarded.
    Exec("UPDATE NM_PASSO SET INS_INCA = 'S ' WHERE COD_EMPR = 1 AND COD_GPRO = 2");
  }
  void AddEmployee(double code) {
    Exec(
        "INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, COD_INTE, IND_ACTI) "
        "VALUES (1, :E, 'Prueba', 'Regla', 'E-X', 'A')",
        {P("E", code)});
  }
  void AddContract(double employee, const char* contract, const char* state, Variant group,
                   int year) {
    Exec(
        "INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, TIP_CONT, FEC_CONT, FEC_INGR, "
        "IND_ACTI, COD_GPRO, SUE_BASI) VALUES (1, :E, :C, 'I', :F, :F, :S, :G, 1000000)",
        {P("E", employee), P("C", contract), P("F", Variant::Date(EncodeDate(year, 1, 10))),
         P("S", state), P("G", group)});
  }
  TColumn& Column(const char* field) {
    return *form_->DBGFrm->Columns().Items(form_->NumCol(field));
  }
};

TEST_P(EmployeeRulesTest, KeyingTheEmployee) {
  enum TAnswer { kNoQuestion, kYes, kNo };
  static const struct {
    const char* Name;
    const char* Z0000070;
    const char* KeyedContract;  // nullptr: none keyed before the employee
    double Employee;
    TAnswer Answer;
    const char* Error;  // nullptr: accepted; "" a silent cancel
    bool EmployeeKept;
    const char* Contract;  // nullptr: empty
    const char* Payment;
    const char* Discard31;
  } cases[] = {
      {"unknown employee", "S", nullptr, 99999, kNoQuestion,
       "La Identificación [99999] ... No Existe.", false, nullptr, "S", "N"},
      {"one contract, insurer pays, day 31 discarded", "S", nullptr, 1002, kNoQuestion, nullptr,
       true, "C-1002", "N", "S"},
      {"several contracts, Yes: the active one", "S", nullptr, 1003, kYes, nullptr, true, "C-1003",
       "S", "N"},
      {"several contracts, No: employee emptied", "S", nullptr, 1003, kNo, "", false, nullptr, "S",
       "N"},
      {"several contracts without the question: the first row", "N", nullptr, 1003, kNoQuestion,
       nullptr, true, "C-1103", "N", "S"},
      {"keyed contract of the employee", "S", "C-1103", 1003, kNoQuestion, nullptr, true, "C-1103",
       "N", "S"},
      // A new record keyed again for another employee takes that employee's contract, as an
      // empty contract would (a stored record keeps refusing it).
      {"keyed contract of another employee", "S", "C-1001", 1003, kYes, nullptr, true, "C-1003",
       "S", "N"},
      {"no prototype group", "S", nullptr, 1005, kNoQuestion,
       "No se ha definido Grupo de Prototipos para este Empleado!!!", false, "C-1005", "S", "N"},
      {"group without specific parameters", "S", nullptr, 1006, kNoQuestion,
       "No se ha definido Parametros Especificos para este Grupo de Prototipos", false, "C-1006",
       "S", "N"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    dtm_->gStZ0000070 = c.Z0000070;
    Q().Append();
    if (c.KeyedContract) Field("nro_cont").SetAsString(c.KeyedContract);
    if (c.Answer != kNoQuestion)
      ui_.AnswerQuestion(c.Answer == kYes ? mrYes : mrNo, "varios Contratos");
    try {
      Field("cod_empl").SetAsFloat(c.Employee);
      EXPECT_EQ(c.Error, nullptr) << "accepted";
    } catch (const EAbort&) {
      EXPECT_STREQ(c.Error, "");
    } catch (const Exception& e) {
      ASSERT_NE(c.Error, nullptr) << e.Message();
      EXPECT_EQ(e.Message(), c.Error);
    }
    if (c.EmployeeKept)
      EXPECT_EQ(Field("cod_empl").AsFloat(), c.Employee);
    else
      EXPECT_TRUE(Field("cod_empl").IsNull());
    if (c.Contract)
      EXPECT_EQ(Field("nro_cont").AsString(), c.Contract);
    else
      EXPECT_TRUE(Field("nro_cont").IsNull());
    EXPECT_EQ(Field("ind_pago").AsString(), c.Payment);
    EXPECT_EQ(Field("des_di31").AsString(), c.Discard31);
    if (!c.Error) {
      // The payment indicator is locked exactly when the insurer pays.
      const bool locked = std::string(c.Payment) == "N";
      EXPECT_EQ(form_->DBChckBxind_pago->Enabled(), !locked);
      EXPECT_EQ(Column("ind_pago").ReadOnly(), locked);
      EXPECT_EQ(Column("ind_pago").Color(), locked ? clBtnFace : clInfoBk);
    }
    Q().Cancel();
    // A cancel unlocks the payment indicator again.
    EXPECT_TRUE(form_->DBChckBxind_pago->Enabled());
  }
}

TEST_P(EmployeeRulesTest, ClearingTheContract) {
  Q().Append();
  Field("cod_empl").SetAsFloat(1002);
  ASSERT_EQ(Field("des_di31").AsString(), "S");
  // The first contract takes the place of the cleared one; the cleared number finds no
  // contract, so day 31 is not discarded.
  EXPECT_THROW(Field("nro_cont").Clear(), EAbort);
  EXPECT_EQ(Field("nro_cont").AsString(), "C-1002");
  EXPECT_EQ(Field("des_di31").AsString(), "N");
  // Without contracts left the clearing is refused.
  Exec("DELETE FROM NM_CONTR WHERE COD_EMPR = 1 AND COD_EMPL = 1002");
  try {
    Field("nro_cont").Clear();
    FAIL() << "cleared without contracts";
  } catch (const EAbort&) {
    FAIL() << "cancelled silently";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Empleado No Tiene Contratos Activos en La Empresa!!!");
  }
  EXPECT_EQ(Field("nro_cont").AsString(), "C-1002");
  Q().Cancel();

  EXPECT_TRUE(dtm_->DesDia31(2));
  EXPECT_FALSE(dtm_->DesDia31(1));
  EXPECT_FALSE(dtm_->DesDia31(9));
}

TEST_P(EmployeeRulesTest, DefaultEntityByTypeAndCountry) {
  // Affiliations of the demo: 1001 (country 1) EPS 2, ARP 11; 2001 (country 2) EPS 1, ARP 11.
  static const struct {
    const char* Company;
    double Employee;
    const char* Type;
    int Entity;  // 0: none
  } cases[] = {
      {"1", 1001, "IGE", 2},  {"1", 1001, "IGH", 2},  {"1", 1001, "LMA", 2},
      {"1", 1001, "ATR", 11}, {"1", 1001, "EPR", 11}, {"1", 1001, "OTR", 0},
      {"2", 2001, "ATR", 1},  {"2", 2001, "EPR", 11}, {"2", 2001, "IGE", 1},
  };
  std::string loaded = "1";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Company) + " " + c.Type);
    if (loaded != c.Company) {
      Load(c.Company);
      loaded = c.Company;
    }
    Q().Append();
    Field("cod_empl").SetAsFloat(c.Employee);
    Field("tip_inca").SetAsString(c.Type);
    if (c.Entity)
      EXPECT_EQ(Field("cod_enti").AsInteger(), c.Entity);
    else
      EXPECT_TRUE(Field("cod_enti").IsNull());
    EXPECT_FALSE(dtm_->QryNmCuentEPS->Active());
    EXPECT_FALSE(dtm_->QryNmCuentARP->Active());
    Q().Cancel();
  }
}

TEST_P(EmployeeRulesTest, KeyedEntityMustBeInTheCompanysListOfItsKind) {
  static const struct {
    const char* Type;  // nullptr: no type yet
    int Keyed;
    const char* Error;  // nullptr: accepted
  } cases[] = {
      {"IGE", 1, nullptr},
      {"IGE", 11, "Entidad EPS No Existe en La Base de Datos!!!"},
      {"ATR", 1, "Entidad ARP No Existe en La Base de Datos!!!"},  // country 1: a risk type
      {"ATR", 12, nullptr},
      {"OTR", 2, "Entidad ARP No Existe en La Base de Datos!!!"},  // outside the table: ARP list
      {"OTR", 11, nullptr},
      {nullptr, 99, nullptr},  // nothing to check against without a type
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Type ? c.Type : "-") + " " + std::to_string(c.Keyed));
    Q().Append();
    Field("cod_empl").SetAsFloat(1001);
    if (c.Type) Field("tip_inca").SetAsString(c.Type);
    try {
      Field("cod_enti").SetAsInteger(c.Keyed);
      EXPECT_EQ(c.Error, nullptr) << "accepted";
      EXPECT_EQ(Field("cod_enti").AsInteger(), c.Keyed);
    } catch (const Exception& e) {
      ASSERT_NE(c.Error, nullptr) << e.Message();
      EXPECT_EQ(e.Message(), c.Error);
      EXPECT_TRUE(Field("cod_enti").IsNull());
    }
    Q().Cancel();
  }
}

TEST_P(EmployeeRulesTest, ParentalLeaveControlsFollowTheConcept) {
  SClientDataSet& painc = *dtm_->QryNmPainc;
  painc.Close();
  painc.ParamByName("pcodempr").SetAsSmallInt(1);
  painc.Open();
  for (const bool maternity : {true, false}) {
    SCOPED_TRACE(maternity ? "LMA" : "IGE");
    ASSERT_TRUE(painc.Locate("cod_conc", maternity ? 103 : 101));
    form_->DbEdtNumLicp->SetEnabled(!maternity);
    form_->gbxNumDias->SetEnabled(false);
    Q().Append();
    Field("tip_inca").SetAsString(maternity ? "LMA" : "IGE");
    EXPECT_EQ(form_->DbEdtNumLicp->Enabled(), maternity);
    EXPECT_EQ(form_->DbRgpTiplicp->Enabled(), maternity);
    EXPECT_EQ(form_->gbxNumDias->Enabled(), maternity);  // in insert
    Q().Cancel();
  }
}

INSTANTIATE_TEST_SUITE_P(Drivers, EmployeeRulesTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace zn
