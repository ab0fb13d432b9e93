// The single-field rules of the incapacity record, keyed on the main form's record of the demo
// database: value lists, consistency checks, the correction differences, the shared parental
// licence, and the server switches, which reach the server once per change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/db_grid.h"
#include "rtl/date_time.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"
#include "tests/screens/incap_form_fixture.h"

namespace zn {
namespace {

using Events = std::vector<std::string>;

class FieldChecksTest : public testing::IncapFormTest {
 protected:
  // The message of the error that writing `value` raises, "" when the write is accepted; a
  // refused value leaves the old one.
  std::string Write(const char* field, const Variant& value) {
    const Variant before = Field(field).Value();
    try {
      Field(field).SetValue(value);
      return "";
    } catch (const Exception& e) {
      EXPECT_EQ(Field(field).Value(), before) << field << " keeps its value";
      return e.Message();
    }
  }
};

TEST_P(FieldChecksTest, ValueLists) {
  const std::string sn = "Los valores permitidos son S o  N";
  const std::string label = "Valor no valido para el campo ";
  const struct {
    const char* Field;
    Variant Value;
    std::string Message;
  } cases[] = {
      {"ind_pago", "S", ""},
      {"ind_pago", "N", ""},
      {"ind_pago", Variant::Null(), ""},
      {"ind_pago", "X", "Valor no es valido para este campo!!!!"},
      {"REQ_HOSP", "S", ""},
      {"REQ_HOSP", "s", sn},
      {"REQ_HOSP", Variant::Null(), sn},
      {"SUS_PATR", "N", ""},
      {"SUS_PATR", "", sn},
      {"ENT_PART", "S", ""},
      {"ENT_PART", "", label + "Entidad Particular "},
      {"ENT_PART", "X", label + "Entidad Particular "},
      {"CON_TING", "EC", ""},
      {"CON_TING", "EM", ""},
      {"CON_TING", "ec", label + "Contingencia"},
      {"CON_TING", "XX", label + "Contingencia"},
      {"CON_TING", Variant::Null(), label + "Contingencia"},
      {"TIP_AMED", "I", ""},
      {"TIP_AMED", "X", label + "Tipo de Atención Médica "},
      {"TIP_AMED", "", label + "Tipo de Atención Médica "},
  };
  GoTo(1);
  Q().Edit();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Field) + "=" + c.Value.AsString());
    EXPECT_EQ(Write(c.Field, c.Value), c.Message);
  }
  Q().Cancel();
}

TEST_P(FieldChecksTest, ConsistencyChecks) {
  GoTo(2);  // from 2 June 2025
  Q().Edit();
  const std::string radi =
      "Fecha de Radicacion es inconsistente con la Fecha Inicial de la Incapacidad!!!!";
  EXPECT_EQ(Write("fec_radi", Variant::Date(EncodeDate(2025, 6, 1))), radi);
  EXPECT_EQ(Write("fec_radi", Variant::Null()), radi);
  EXPECT_EQ(Write("fec_radi", Variant::Date(EncodeDate(2025, 6, 2))), "");
  const std::string pago = "La Fecha de Pago no puede ser menor a la Fecha Inicial.";
  EXPECT_EQ(Write("fec_inic", Variant::Date(EncodeDate(2025, 6, 1))), pago);
  EXPECT_EQ(Write("fec_inic", Variant::Date(EncodeDate(2025, 6, 2))), "");
  // A transcribed incapacity keeps the payment date it was given.
  Field("NRO_INTR").SetAsString("T-1");
  EXPECT_EQ(Write("fec_inic", Variant::Date(EncodeDate(2025, 5, 20))), "");
  Field("NRO_INTR").Clear();
  EXPECT_EQ(Write("IND_CORR", "S"), "");  // a stored incapacity may be corrected
  // The number of an existing record is not checked in edit.
  EXPECT_EQ(Write("num_reso", "INC-0001"), "");
  Q().Cancel();

  // A new incapacity of employee 1002, who has AT-2025-001 on contract C-1002.
  Q().Append();
  Field("cod_empl").SetAsFloat(1002);
  ASSERT_EQ(Field("nro_cont").AsString(), "C-1002");
  EXPECT_EQ(Write("IND_CORR", "S"), "La corrección no aplica para nuevas incapacidades");
  EXPECT_EQ(Write("num_reso", "AT-2025-001"),
            "Número de Incapacidad Ya Existe en la Base de Datos");
  EXPECT_EQ(Write("num_reso", "AT-2025-099"), "");
  // The same number on the employee's other contract is another incapacity.
  Field("nro_cont").SetAsString("C-0902");
  EXPECT_EQ(Write("num_reso", "AT-2025-001"), "");
  Q().Cancel();
}

TEST_P(FieldChecksTest, DiagnosisAndItsGroup) {
  const std::string unknown = "Código de Diágnostico No Existe en La Base de Datos!!!";
  GoTo(1);
  Q().Edit();
  EXPECT_EQ(Write("COD_DIAR", "M54"), "");
  EXPECT_EQ(Field("GRU_ENFE").AsString(), "G03");
  // An unknown code is refused and the record keeps its diagnosis's group.
  EXPECT_EQ(Write("COD_DIAR", "ZZZ"), unknown);
  EXPECT_EQ(Field("GRU_ENFE").AsString(), "G03");
  EXPECT_EQ(Field("DtfNmbGruEnfe").AsString(), "Enfermedades osteomusculares");
  // A code without group, and no code, leave none.
  EXPECT_EQ(Write("COD_DIAR", "G01"), "");
  EXPECT_TRUE(Field("GRU_ENFE").IsNull());
  EXPECT_EQ(Write("COD_DIAR", "M54"), "");
  EXPECT_EQ(Write("COD_DIAR", Variant::Null()), "");
  EXPECT_TRUE(Field("GRU_ENFE").IsNull());
  // The IPS code is never refused; its name follows.
  EXPECT_EQ(Write("COD_COIP", "IPS002"), "");
  EXPECT_EQ(Field("DtfNmbIPS").AsString(), "Hospital del Norte");
  EXPECT_EQ(Write("COD_COIP", "IPS404"), "");
  EXPECT_EQ(Field("DtfNmbIPS").AsString(), "NO EXISTE IPS");
  Q().Cancel();
}

TEST_P(FieldChecksTest, CorrectionDifferencesAndSharedLicence) {
  GoTo(1);
  Q().Edit();
  const double base = Field("bas_liqu").AsFloat();
  const double value = Field("val_inca").AsFloat();
  Field("BAS_LIQC").SetAsFloat(base + 1000);
  Field("VAL_CORR").SetAsFloat(value - 500);
  EXPECT_NEAR(Field("DIF_BALI").AsFloat(), 1000, 1e-6);
  EXPECT_NEAR(Field("DIF_VALI").AsFloat(), -500, 1e-6);
  Q().Cancel();
  // Not on a new record.
  Q().Append();
  Field("BAS_LIQC").SetAsFloat(1000);
  EXPECT_TRUE(Field("DIF_BALI").IsNull());
  Q().Cancel();

  // The maternity leave of 126 days shares 14 with the other parent, then 10: each change of the
  // shared days counts once.
  GoTo(6);
  Q().Edit();
  Field("TIP_LICP").SetAsString("C");
  Field("NUM_LICP").SetAsInteger(14);
  EXPECT_EQ(Field("num_dias").AsFloat(), 112);
  Field("NUM_LICP").SetAsInteger(14);
  EXPECT_EQ(Field("num_dias").AsFloat(), 112);
  Field("NUM_LICP").SetAsInteger(10);
  EXPECT_EQ(Field("num_dias").AsFloat(), 116);
  // A flexible licence leaves the days as they are.
  Field("TIP_LICP").SetAsString("F");
  Field("NUM_LICP").SetAsInteger(7);
  EXPECT_EQ(Field("num_dias").AsFloat(), 116);
  Q().Cancel();
  // So does a concept that is not a maternity leave.
  GoTo(1);
  Q().Edit();
  Field("TIP_LICP").SetAsString("C");
  Field("NUM_LICP").SetAsInteger(5);
  EXPECT_EQ(Field("num_dias").AsFloat(), 3);
  Q().Cancel();
}

TEST_P(FieldChecksTest, ServerSwitchesOncePerChange) {
  GoTo(1);
  Q().Edit();
  server_->Events.clear();
  dtm_->gBoCambiosDatos = false;
  Field("ind_pago").SetAsString("S");  // as it was: no change
  Field("liq_100p").SetAsString("N");
  Field("des_di31").SetAsString("N");
  EXPECT_TRUE(server_->Events.empty()) << ::testing::PrintToString(server_->Events);
  EXPECT_FALSE(dtm_->gBoCambiosDatos);

  Field("ind_pago").SetAsString("N");
  Field("ind_pago").SetAsString("N");
  EXPECT_TRUE(dtm_->gBoCambiosDatos);
  Field("liq_100p").SetAsString("S");
  Field("liq_100p").SetAsString("S");
  EXPECT_TRUE(dtm_->gBoLiqProrro100);
  ASSERT_GT(Field("val_inca").AsFloat(), 0);
  Field("des_di31").SetAsString("S");
  Field("des_di31").SetAsString("S");
  EXPECT_FALSE(dtm_->gBoDia31Pagos);
  EXPECT_TRUE(Field("val_inca").IsNull()) << "the value is to be calculated again";
  Field("liq_100p").SetAsString("N");
  EXPECT_EQ(server_->Events,
            (Events{"CambioDatos=1", "LiqProrro100=1", "Dia31Pagos=0", "LiqProrro100=0"}));
  // A value of 0 stays 0.
  Field("val_inca").SetAsFloat(0);
  Field("des_di31").SetAsString("N");
  Field("des_di31").SetAsString("S");
  EXPECT_EQ(Field("val_inca").AsFloat(), 0);
  EXPECT_FALSE(Field("val_inca").IsNull());
  Q().Cancel();
}

INSTANTIATE_TEST_SUITE_P(Drivers, FieldChecksTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace zn
