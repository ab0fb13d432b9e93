// The readable description of the list's filter: statements as the query-by-example tool of
// the main form builds them, and statements written out, against the demo's parameters.
#include "screens/an_filtro.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/data/client_dataset.h"
#include "platform/host/zs_db_qbe.h"
#include "tests/screens/incap_form_fixture.h"

namespace zn {
namespace {

class AnFiltroTest : public testing::IncapFormTest {
 protected:
  std::string Describe(SClientDataSet& ds) {
    TZAnFiltro describer;
    return describer.AnalizarFiltro(form_->DCOMCnction, ds, 1, 1, "WHERE");
  }
};

TEST_P(AnFiltroTest, ConditionsOfTheQueryByExampleTool) {
  static const struct {
    const char* Name;
    std::vector<TQbeCondicion> Conditions;
    const char* Expected;  // after the company's own condition
  } cases[] = {
      {"equal number", {{"cod_empl", TQbeOperador::Igual, "1001"}}, "Identificación Igual a 1001"},
      {"two conditions",
       {{"cod_empl", TQbeOperador::Mayor, "1001"}, {"num_dias", TQbeOperador::MenorIgual, "10"}},
       "Identificación Mayor a 1001  y  Número Días Menor o Igual a 10"},
      {"between dates",
       {{"fec_desd", TQbeOperador::Entre, "01/01/2025", "30/06/2025"}},
       "Fecha Desde Entre  '2025-01-01 00:00:00'  y  '2025-06-30 00:00:00'"},
      {"is null", {{"fec_radi", TQbeOperador::EsNulo}}, "Fecha Radicación Es Nulo "},
      {"is not null", {{"fec_radi", TQbeOperador::NoEsNulo}}, "Fecha Radicación No Es Nulo "},
      // A text value prints as the person typed it: the quote, the percent sign, the
      // semicolon, the parenthesis and the words in it are no part of the statement.
      {"contains a value with SQL in it",
       {{"obs_erva", TQbeOperador::Contiene, "50%; O'Brien (AND cod_empl)"}},
       "Observaciones Que contenga  '50%; O'Brien (AND cod_empl)'"},
      {"like with the person's own wildcard",
       {{"num_reso", TQbeOperador::Como, "INC-%"}}, "Nro. Incapacidad Que contenga  'INC-%'"},
      {"different text", {{"tip_inca", TQbeOperador::Diferente, "IGE"}},
       "Tipo Incapacidad <> 'IGE'"},
  };
  const std::string company = "Código Empresa Igual a 1 y  ";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    form_->DBQbe1->Aplicar(c.Conditions);
    EXPECT_EQ(Describe(Q()), company + c.Expected);
  }
  // No condition of the person: only the company's.
  form_->DBQbe1->Aplicar({});
  EXPECT_EQ(Describe(Q()), "Código Empresa Igual a 1");
}

TEST_P(AnFiltroTest, StatementsAsWritten) {
  // A dataset of a few of the incapacity's fields with their labels; it is never opened.
  SClientDataSet ds;
  ds.AddField(TFieldType::ftFloat, "cod_empl")->SetDisplayLabel("Identificación");
  ds.AddField(TFieldType::ftDateTime, "fec_desd")->SetDisplayLabel("Fecha Desde");
  ds.AddField(TFieldType::ftDateTime, "fec_radi")->SetDisplayLabel("Fecha Radicación");
  ds.AddField(TFieldType::ftString, "tip_inca", 3)->SetDisplayLabel("Tipo Incapacidad");
  static const struct {
    const char* Sql;
    const char* Expected;
  } cases[] = {
      {"SELECT * FROM NM_INCAP I WHERE I.COD_EMPL = 5 ORDER BY I.FEC_DESD",
       "Identificación Igual a 5"},
      {"SELECT * FROM NM_INCAP I WHERE I.FEC_RADI IS NULL", "Fecha Radicación Es Nulo "},
      {"SELECT * FROM NM_INCAP I WHERE I.COD_EMPL = 5", "Identificación Igual a 5"},
      {"SELECT * FROM NM_INCAP I", ""},
      {"SELECT * FROM NM_INCAP I WHERE X <> 'A'", "X <> 'A'"},
      {"SELECT * FROM NM_INCAP I WHERE X <> 1", "X Diferente a 1"},
      {"SELECT * FROM NM_INCAP I WHERE NOTAS = 1 AND TIP_INCA = 2",
       "NOTAS Igual a 1 y Tipo Incapacidad Igual a 2"},
      {"SELECT * FROM BI_EMPLE E WHERE E.COD_CARG BETWEEN 1 AND 5", "Cargo Entre 1 y 5"},
      {"SELECT * FROM NM_INCAP I WHERE X LIKE '%A%'", "X Que contenga  'A'"},
      // Removing a prefix is a plain removal: with alias I, TI.X loses its "I.".
      {"SELECT * FROM NM_INCAP I, NM_TIPOS TI WHERE TI.X = 1", "TX Igual a 1"},
      {"SELECT * FROM NM_INCAP I WHERE (I.COD_EMPL = 5) AND (UPPER(I.TIP_INCA) = 'IGE')",
       "Identificación Igual a 5  y   Tipo Incapacidad = 'IGE'"},
      {"SELECT * FROM NM_INCAP I JOIN BI_EMPLE E ON E.COD_EMPL = I.COD_EMPL "
       "WHERE E.NOM_EMPL LIKE '%ANA%' AND E.SEX_EMPL = 'F'",
       "Nombres Que contenga  'ANA'  y Sexo = 'F'"},
      // A line break of the statement goes where a CR is followed by a LF.
      {"SELECT * FROM NM_INCAP I WHERE I.COD_EMPL = 5\r\nAND I.FEC_RADI IS NULL",
       "Identificación Igual a 5 y Fecha Radicación Es Nulo "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Sql);
    ds.SQL().SetText(c.Sql);
    EXPECT_EQ(Describe(ds), c.Expected);
  }
}

TEST_P(AnFiltroTest, SwitchedOffOrAbsentGivesNothing) {
  SClientDataSet ds;
  ds.SQL().SetText("SELECT * FROM NM_INCAP I WHERE I.COD_EMPL = 5");
  EXPECT_FALSE(Describe(ds).empty());
  Exec("UPDATE GN_DIGIF SET VAL_VARI = 'N' WHERE COD_VARI = 'Z0000241'");
  EXPECT_EQ(Describe(ds), "");
  // Not parsed at all when switched off: a statement the parser refuses does no harm.
  ds.SQL().SetText("SELECT FROM WHERE (((");
  EXPECT_EQ(Describe(ds), "");
  Exec("DELETE FROM GN_DIGIF WHERE COD_VARI = 'Z0000241'");
  EXPECT_EQ(Describe(ds), "");
  // A row for the company's parameter group switches it on again for that company only.
  Exec(
      "INSERT INTO GN_DIGIF (COD_VARI, PAI_VARI, EMP_VARI, VAL_VARI, TIP_DATO) "
      "VALUES ('Z0000241', 0, (SELECT COD_DIFL FROM GN_EMPRE WHERE COD_EMPR = 1), 'S', 'C')");
  ds.SQL().SetText("SELECT * FROM NM_INCAP I WHERE I.COD_EMPL = 5");
  EXPECT_EQ(Describe(ds), "COD_EMPL Igual a 5");
}

INSTANTIATE_TEST_SUITE_P(Drivers, AnFiltroTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace zn
