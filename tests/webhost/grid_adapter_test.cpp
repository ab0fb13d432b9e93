#include "webhost/grid_adapter.h"

#include <gtest/gtest.h>

#include "platform/data/client_dataset.h"
#include "platform/data/data_source.h"
#include "platform/host/host_controls.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "webhost/renderer.h"

namespace zn::webhost {
namespace {

using nlohmann::json;

// A form with a grid and a navigator over a client dataset of `rows` rows (CODE 1..rows).
class GridAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data.AddField(TFieldType::ftInteger, "CODE");
    data.AddField(TFieldType::ftString, "NAME", 20);
    data.CreateDataSet();
    for (int i = 1; i <= 250; ++i) data.AppendRecord({i, "N" + std::to_string(i)});
    data.First();
    source.SetDataSet(&data);
    grid = NewComponent<TZolvexDBgrid>(&form, "DBGFrm");
    grid->SetParent(&form);
    grid->SetDataSource(&source);
    for (const char* f : {"CODE", "NAME"}) grid->Columns().Add()->SetFieldName(f);
    grid->Columns()[0]->SetReadOnly(true);
    grid->Columns()[1]->SetColor(clInfoBk);
    grid->Columns()[1]->PickList().Add("N7");
    nav = NewComponent<TZNavegador>(&form, "ZNvgdrFrm");
    nav->SetParent(&form);
    nav->DataSource = &source;
    form.Show();
    data.AfterScroll = [this](TDataSet&) { ++scrolls; };
  }
  void TearDown() override { Application().ProcessMessages(); }

  TClientDataSet data;
  TDataSource source;
  TForm form;
  TZolvexDBgrid* grid = nullptr;
  TZNavegador* nav = nullptr;
  int scrolls = 0;
};

TEST_F(GridAdapterTest, DescribesColumnsCountAndCurrentRow) {
  data.SetRecNo(5);
  json n;
  GridAdapterFor(grid)->Describe(n);
  ASSERT_EQ(n["cols"].size(), 2u);
  EXPECT_EQ(n["cols"][0]["f"], "CODE");
  EXPECT_EQ(n["cols"][0]["ro"], true);
  EXPECT_EQ(n["cols"][1]["col"], "#ffffe1");
  EXPECT_EQ(n["cols"][1]["pick"], json::array({"N7"}));
  EXPECT_EQ(n["rc"], 250);
  EXPECT_EQ(n["rn"], 4);
  EXPECT_EQ(n["ds"], "browse");
  EXPECT_FALSE(n.contains("cur"));
  EXPECT_EQ(GridAdapterFor(&form), nullptr);
  EXPECT_EQ(NavigatorAdapterFor(grid), nullptr);
}

TEST_F(GridAdapterTest, RowsAreReadWithoutMovingOrTellingAnyone) {
  data.SetRecNo(42);
  scrolls = 0;
  int changes = 0;
  source.OnDataChange = [&](TDataSource&, TField*) { ++changes; };
  json w = GridAdapterFor(grid)->Rows(200, 100);
  EXPECT_EQ(w["rc"], 250);
  ASSERT_EQ(w["rows"].size(), 50u);  // the window stops at the last row
  EXPECT_EQ(w["rows"][0], json::array({"201", "N201"}));
  EXPECT_EQ(w["rows"][49], json::array({"250", "N250"}));
  EXPECT_EQ(data.RecNo(), 42);
  EXPECT_EQ(scrolls, 0);
  EXPECT_TRUE(bool(data.AfterScroll));  // the handler is back
  EXPECT_FALSE(ReadingGridRows());
  EXPECT_LE(changes, 1);  // at most the one notice of enabling the controls again

  // While a record is edited the cursor stays: rows read before come from memory, others null.
  data.Edit();
  data.FieldByName("NAME").SetAsString("cambiado");
  w = GridAdapterFor(grid)->Rows(199, 3);
  EXPECT_EQ(data.State(), dsEdit);
  EXPECT_EQ(data.RecNo(), 42);
  EXPECT_TRUE(w["rows"][0].is_null());
  EXPECT_EQ(w["rows"][1], json::array({"201", "N201"}));
  json n;
  GridAdapterFor(grid)->Describe(n);
  EXPECT_EQ(n["ds"], "edit");
  EXPECT_EQ(n["cur"], json::array({"42", "cambiado"}));
  data.Cancel();
}

TEST_F(GridAdapterTest, PersonMovesAndEditsThroughTheGridAndTheNavigator) {
  IGridAdapter* g = GridAdapterFor(grid);
  EXPECT_TRUE(g->SelectRow(9));
  EXPECT_EQ(data.RecNo(), 10);
  EXPECT_FALSE(g->SelectRow(250));        // no such row
  EXPECT_FALSE(g->EditCell(9, 0, "77"));  // read-only column
  EXPECT_TRUE(g->EditCell(9, 1, "Diez"));
  EXPECT_EQ(data.FieldByName("NAME").AsString(), "Diez");
  EXPECT_EQ(data.State(), dsEdit);

  INavigatorAdapter* n = NavigatorAdapterFor(nav);
  json d;
  n->Describe(d);
  auto enabled = [&](const char* b) {
    for (const json& x : d["btns"])
      if (x["b"] == b) return x["e"].get<bool>();
    return false;
  };
  EXPECT_TRUE(enabled("post"));
  EXPECT_FALSE(enabled("next"));
  EXPECT_FALSE(n->Press("next"));  // refused while editing
  EXPECT_FALSE(n->Press("bogus"));
  EXPECT_TRUE(n->Press("post"));
  EXPECT_EQ(data.State(), dsBrowse);
  EXPECT_TRUE(n->Press("last"));
  EXPECT_EQ(data.RecNo(), 250);
  EXPECT_EQ(g->Rows(9, 1)["rows"][0], json::array({"10", "Diez"}));
}

TEST_F(GridAdapterTest, ReadingRowsDoesNotBumpTheGridsDataVersion) {
  TSnapshotStore store;
  TWebRenderer r(store);
  r.AddRoot(&form);
  r.Publish();
  auto dv = [&] { return r.NodeOf(grid)["dv"].get<uint64_t>(); };
  uint64_t before = dv();
  GridAdapterFor(grid)->Rows(0, 100);
  EXPECT_EQ(dv(), before);
  data.Edit();
  data.FieldByName("NAME").SetAsString("x");
  EXPECT_GT(dv(), before);  // a real change does
  data.Cancel();
}

}  // namespace
}  // namespace zn::webhost
