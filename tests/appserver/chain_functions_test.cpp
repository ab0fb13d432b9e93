// The extension chain's remote functions on both databases: the chain total and initial number
// of "DiasProrroga", the yearly total and first number of "CalcularDiasTotalesPeru", and the
// refusal of inputs that are not what the functions take.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/date_time.h"
#include "tests/appserver/server_fixture.h"

namespace zn::appserver::testing {
namespace {

class ChainFunctionsTest : public ServerTest {
 protected:
  // Runs `name` with `inputs`; answers the code, the outputs and the error text.
  struct TAnswer {
    int Code;
    Variant Outputs;
    std::string Error;
  };
  TAnswer Run(IAppServer& s, const char* name, const Variant& inputs) {
    std::vector<Variant> args = {name, inputs, Variant::Array({}), ""};
    const int code = s.Invoke("ExecRemoteFunction", args).AsInteger();
    return {code, args[2], args[3].AsString()};
  }
};

TEST_P(ChainFunctionsTest, DiasProrrogaAddsTheDaysToThePredecessorsChain) {
  auto s = Connect();
  static const struct {
    const char* Case;
    Variant PredInpr;
    Variant PredDiat;
    double PredDias;
    double Dias;
    double Total;
    const char* Initial;
  } cases[] = {
      // The predecessor starts the chain: its days, its own number.
      {"starts a chain", Variant::Null(), 10.0, 10, 15, 25, "INC-0002"},
      {"starts a chain, blank number", "  ", 0.0, 8, 5, 13, "INC-0002"},
      // The predecessor extends another: its chain total, the number it carries.
      {"inside a chain", "INC-0001", 25.0, 15, 15, 40, "INC-0001"},
      {"inside a chain without total", "INC-0001", Variant::Null(), 15, 3, 18, "INC-0001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    const TAnswer a = Run(*s, "DiasProrroga",
                          VarArrayOf({350000.0, c.PredInpr, c.PredDiat, c.PredDias, c.Dias,
                                      "INC-0002", "N"}));
    ASSERT_EQ(a.Code, 0) << a.Error;
    ASSERT_EQ(a.Outputs.ArrayLength(), 2u);
    EXPECT_EQ(a.Outputs[0].AsFloat(), c.Total);
    EXPECT_EQ(a.Outputs[1].AsString(), c.Initial);
  }
  // Inputs it cannot read are refused with the reason.
  TAnswer a = Run(*s, "DiasProrroga", VarArrayOf({1.0, "", 0.0, 1.0}));
  EXPECT_NE(a.Code, 0);
  EXPECT_EQ(a.Error, "DiasProrroga espera 7 valores y recibió 4");
  a = Run(*s, "DiasProrroga", VarArrayOf({1.0, "", 0.0, "diez", 2.0, "X", "N"}));
  EXPECT_NE(a.Code, 0);
  EXPECT_EQ(a.Error, "Valor no válido para los días de la incapacidad prorrogada: 'diez'");
}

TEST_P(ChainFunctionsTest, CalcularDiasTotalesPeruSumsTheEmployeesYear) {
  auto raw = OpenRaw();
  // Employee 4001 of company 4 (country 6): PE-0001 on 17 March 2025 (6 days); add one in
  // January 2025 and one in 2024, which is another year.
  auto insert = [&](int seq, const char* number, TDateTime from, double days) {
    raw->Execute(
        "INSERT INTO NM_INCAP (COD_EMPR, RMT_INCA, COD_EMPL, NRO_CONT, COD_CONC, NUM_RESO, "
        "NUM_DIAS, TIP_INCA, FEC_DESD, FEC_HAST, BAS_LIQU, VAL_INCA, IND_PAGO) VALUES (4, :R, "
        "4001, 'C-4001', 101, :N, :D, 'IGE', :F, :H, 0, 0, 'S')",
        {{"R", TFieldType::ftInteger, Variant(seq)},
         {"N", TFieldType::ftString, Variant(number)},
         {"D", TFieldType::ftFloat, Variant(days)},
         {"F", TFieldType::ftDateTime, Variant::Date(from)},
         {"H", TFieldType::ftDateTime, Variant::Date(from + days - 1)}});
  };
  insert(10, "PE-0010", EncodeDate(2025, 1, 20), 4);
  insert(11, "PE-0011", EncodeDate(2024, 12, 30), 9);
  auto s = Connect();
  static const struct {
    const char* Case;
    TDateTime Start;
    double Days;
    double Total;
    const char* Initial;
  } cases[] = {
      {"later in 2025", EncodeDate(2025, 6, 1), 5, 4 + 6 + 5, "PE-0010"},
      {"first of 2025", EncodeDate(2025, 1, 2), 3, 4 + 6 + 3, ""},
      {"2024", EncodeDate(2024, 12, 31), 2, 9 + 2, "PE-0011"},
      {"an empty year", EncodeDate(2026, 3, 1), 7, 7, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    const TAnswer a = Run(*s, "CalcularDiasTotalesPeru",
                          VarArrayOf({4, 4001.0, "C-4001", Variant::Date(c.Start), "IGE", c.Days}));
    ASSERT_EQ(a.Code, 0) << a.Error;
    ASSERT_EQ(a.Outputs.ArrayLength(), 2u);
    EXPECT_EQ(a.Outputs[0].AsFloat(), c.Total);
    EXPECT_EQ(a.Outputs[1].AsString(), c.Initial);
  }
  // Another employee's days do not count; a company of another country is refused.
  TAnswer a = Run(*s, "CalcularDiasTotalesPeru",
                  VarArrayOf({4, 4002.0, "C-4002", Variant::Date(EncodeDate(2025, 6, 1)), "IGE", 1.0}));
  ASSERT_EQ(a.Code, 0) << a.Error;
  EXPECT_EQ(a.Outputs[0].AsFloat(), 12 + 1);
  a = Run(*s, "CalcularDiasTotalesPeru",
          VarArrayOf({1, 1001.0, "C-1001", Variant::Date(EncodeDate(2025, 6, 1)), "IGE", 1.0}));
  EXPECT_NE(a.Code, 0);
  EXPECT_EQ(a.Error, "CalcularDiasTotalesPeru solo aplica a empresas de Perú");
  a = Run(*s, "CalcularDiasTotalesPeru", VarArrayOf({4, 4001.0, "C-4001", "", "IGE", 1.0}));
  EXPECT_NE(a.Code, 0);
  EXPECT_EQ(a.Error, "Valor no válido para la fecha de inicio: ''");
}

ZN_SERVER_BACKENDS(ChainFunctionsTest);

}  // namespace
}  // namespace zn::appserver::testing
