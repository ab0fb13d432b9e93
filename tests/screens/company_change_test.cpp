// The company change copies the general parameters the record's rules read into the incapacity
// data module, from the demo database's parameters.
#include <gtest/gtest.h>

#include <string>

#include "tests/screens/incap_form_fixture.h"

namespace zn {
namespace {

class CompanyChangeTest : public testing::IncapFormTest {};

TEST_P(CompanyChangeTest, CopiesTheSeveralContractsParameter) {
  // The demo answers "S" for every company; the load's company change copied it.
  EXPECT_EQ(dtm_->gStZ0000070, "S");

  // Any other value, and a code without a row, give "N" (the data module keeps the parameters it
  // read for its company, so the module is loaded again).
  Exec("UPDATE GN_DIGIF SET VAL_VARI = 'X' WHERE COD_VARI = 'Z0000070'");
  Load("1");
  EXPECT_EQ(dtm_->gStZ0000070, "N");
  Exec("UPDATE GN_DIGIF SET VAL_VARI = 'S ' WHERE COD_VARI = 'Z0000070'");
  Load("1");
  EXPECT_EQ(dtm_->gStZ0000070, "S");
  Exec("DELETE FROM GN_DIGIF WHERE COD_VARI = 'Z0000070'");
  Load("1");
  EXPECT_EQ(dtm_->gStZ0000070, "N");
}

INSTANTIATE_TEST_SUITE_P(Drivers, CompanyChangeTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace zn
