// The concept rules on the demo database: the concepts each kind of user may use, what an
// accepted concept derives, the work-accident picker and the lock on a stored record's concept.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/pickers.h"
#include "rtl/exceptions.h"
#include "tests/records/rules_fixture.h"

namespace zn {
namespace {

class ConceptRulesTest : public testing::RulesDbTest {
 protected:
  // A new incapacity for `user`'s concepts.
  void NewRecordFor(const char* user) {
    dtm_->GenerarSQLConceptos(user);
    if (!dtm_->QryNmIncap->Active()) dtm_->QryNmIncap->Open();
    dtm_->QryNmIncap->Append();
    dtm_->FState = dsInsert;
  }
  // The message the concept's validation refuses it with, "" when it is accepted.
  std::string Refusal(int codConc) {
    try {
      Field("cod_conc").SetAsInteger(codConc);
    } catch (const Exception& e) {
      return e.Message();
    }
    return "";
  }
};

TEST_P(ConceptRulesTest, ConceptsOfEachUser) {
  // CONSULTA is granted 101 and 102; concept 1 exists without incapacity parameters.
  Exec("INSERT INTO NM_UCONC (COD_EMPR, COD_CONC, COD_USUA) VALUES (1, 1, 'CONSULTA')");
  const std::string unknown = "Código de Concepto No Existe en la Base de Datos!!!!";
  const std::string refused = "Concepto No Permitido para este Usuario!!!";
  static const struct {
    const char* User;
    int Concept;
    bool Accepted;
  } cases[] = {
      {"ADMIN", 101, true},   {"ADMIN", 103, true},     {"ADMIN", 999, false},
      {"ADMIN", 1, false},    {"CONSULTA", 102, true},  {"CONSULTA", 103, false},
      {"CONSULTA", 1, false}, {"CONSULTA", 999, false}, {"NADIE", 101, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.User) + " " + std::to_string(c.Concept));
    NewRecordFor(c.User);
    Refusal(101);  // the concept before: one every user above but NADIE may use
    const std::string refusal = Refusal(c.Concept);
    if (c.Accepted) {
      EXPECT_EQ(refusal, "");
      EXPECT_EQ(Field("cod_conc").AsInteger(), c.Concept);
    } else {
      EXPECT_EQ(refusal, c.Concept == 999 ? unknown : refused);
      // The previous concept stays, with what it set.
      EXPECT_EQ(Field("cod_conc").AsInteger(), std::string(c.User) == "NADIE" ? 0 : 101);
    }
    dtm_->QryNmIncap->Cancel();
  }
}

TEST_P(ConceptRulesTest, AcceptedConceptDerivesItsFields) {
  Exec("UPDATE NM_CONCE SET TIP_CONC = 'E' WHERE COD_EMPR = 1 AND COD_CONC = 102");
  NewRecordFor("ADMIN");
  // The concept's name is a calculated field: kept as the rule writes it, not recomputed (the
  // record's calculated fields have rules of their own).
  dtm_->QryNmIncap->SetAutoCalcFields(false);
  Field("num_reso").SetAsString("R-1");
  Field("COD_DIAR").SetAsString("J11");

  Field("cod_conc").SetAsInteger(101);
  EXPECT_EQ(Field("DtfNmbConce").AsString(), "Incapacidad general");
  EXPECT_EQ(Field("tip_inca").AsString(), "IGE");
  EXPECT_EQ(Field("num_reso").AsString(), "R-1");
  EXPECT_EQ(Trim(Field("COD_DIAR").AsString()), "J11");

  // A concept of type "E" numbers the incapacity "0".
  Field("cod_conc").SetAsInteger(102);
  EXPECT_EQ(Field("tip_inca").AsString(), "IGH");
  EXPECT_EQ(Field("num_reso").AsString(), "0");

  // A paternity licence carries no diagnosis.
  Field("cod_conc").SetAsInteger(104);
  EXPECT_EQ(Field("DtfNmbConce").AsString(), "Licencia de paternidad");
  EXPECT_EQ(Field("tip_inca").AsString(), "LMA");
  EXPECT_TRUE(Field("COD_DIAR").IsNull());

  // Clearing the concept checks and sets nothing.
  Field("cod_conc").Clear();
  EXPECT_TRUE(Field("cod_conc").IsNull());
  EXPECT_EQ(Field("DtfNmbConce").AsString(), "Licencia de paternidad");
  EXPECT_EQ(Field("tip_inca").AsString(), "LMA");
  dtm_->QryNmIncap->Cancel();
}

TEST_P(ConceptRulesTest, WorkAccidentPickerFollowsTheConcept) {
  // An ATR concept that does not ask for the work-accident report.
  Exec(
      "INSERT INTO NM_CONCE (COD_EMPR, COD_CONC, NOM_CONC, TIP_CONC) "
      "VALUES (1, 107, 'Accidente sin reporte', 'N')");
  Exec(
      "INSERT INTO NM_PAINC (COD_EMPR, COD_CONC, TIP_INCA, LIC_PATE, RES_ATEP) "
      "VALUES (1, 107, 'ATR', 'N', 'N')");
  auto* picker = NewComponent<TZPField>(form_.get(), "ZPFldAtep");
  picker->SetEnabled(false);
  NewRecordFor("ADMIN");

  Field("cod_conc").SetAsInteger(107);
  EXPECT_FALSE(picker->Enabled());  // left as it was
  Field("cod_conc").SetAsInteger(105);
  EXPECT_TRUE(picker->Enabled());
  Field("cod_conc").SetAsInteger(107);
  EXPECT_TRUE(picker->Enabled());  // left as it was
  Field("cod_conc").SetAsInteger(101);
  EXPECT_FALSE(picker->Enabled());
  dtm_->QryNmIncap->Cancel();
}

TEST_P(ConceptRulesTest, StoredRecordKeepsItsConcept) {
  dtm_->GenerarSQLConceptos("ADMIN");
  dtm_->QryNmIncap->Open();
  ASSERT_FALSE(dtm_->QryNmIncap->IsEmpty());
  const int stored = Field("cod_conc").AsInteger();
  const int other = stored == 101 ? 102 : 101;
  dtm_->QryNmIncap->Edit();
  ASSERT_EQ(dtm_->FState, dsEdit);
  try {
    Field("cod_conc").SetAsInteger(other);
    FAIL() << "the concept of a stored record changed";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Código de Incapacidad No Puede Ser Modificado!!");
  }
  dtm_->QryNmIncap->Cancel();
  EXPECT_EQ(Field("cod_conc").AsInteger(), stored);

  // A new record may change its concept freely.
  NewRecordFor("ADMIN");
  Field("cod_conc").SetAsInteger(101);
  Field("cod_conc").SetAsInteger(102);
  EXPECT_EQ(Field("cod_conc").AsInteger(), 102);
  dtm_->QryNmIncap->Cancel();
}

INSTANTIATE_TEST_SUITE_P(Drivers, ConceptRulesTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace zn
