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

// A form with a grid and a navigator over a client dataset of 250 rows (CODE 1..250, NAME
// "N<code>", and the calculated LABEL "#<code>").
class GridAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data.AddField(TFieldType::ftInteger, "CODE");
    data.AddField(TFieldType::ftString, "NAME", 20);
    data.AddField(TFieldType::ftString, "LABEL", 20, fkCalculated);
    data.OnCalcFields = [](TDataSet& d) {
      d.FieldByName("LABEL").SetAsString("#" + d.FieldByName("CODE").AsString());
    };
    data.CreateDataSet();
    for (int i = 1; i <= 250; ++i) data.AppendRecord({i, "N" + std::to_string(i)});
    data.First();
    source.SetDataSet(&data);
    grid = NewComponent<TZolvexDBgrid>(&form, "DBGFrm");
    grid->SetParent(&form);
    grid->SetDataSource(&source);
    for (const char* f : {"CODE", "NAME", "LABEL"}) grid->Columns().Add()->SetFieldName(f);
    grid->Columns()[0]->SetReadOnly(true);
    grid->Columns()[1]->SetColor(clInfoBk);
    grid->Columns()[1]->PickList().Add("N7");
    nav = NewComponent<TZNavegador>(&form, "ZNvgdrFrm");
    nav->SetParent(&form);
    nav->DataSource = &source;
    form.Show();
    data.BeforeScroll = [this](TDataSet&) { ++scrolls; };
    data.AfterScroll = [this](TDataSet&) { ++scrolls; };
    source.OnDataChange = [this](TDataSource&, TField*) { ++changes; };
  }
  void TearDown() override { Application().ProcessMessages(); }

  TClientDataSet data;
  TDataSource source;
  TForm form;
  TZolvexDBgrid* grid = nullptr;
  TZNavegador* nav = nullptr;
  int scrolls = 0;
  int changes = 0;  // data changes the data source heard
};

TEST_F(GridAdapterTest, DescribesColumnsCountAndCurrentRow) {
  data.SetRecNo(5);
  json n;
  GridAdapterFor(grid)->Describe(n);
  ASSERT_EQ(n["cols"].size(), 3u);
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

// The module's data-change handler hangs on the data source: a window read must not run it, nor
// the scroll handlers, in any state.
TEST_F(GridAdapterTest, RowsAreReadInPlaceWithoutScrollsOrDataChanges) {
  data.SetRecNo(42);
  scrolls = changes = 0;
  json w = GridAdapterFor(grid)->Rows(200, 100);
  EXPECT_EQ(w["rc"], 250);
  ASSERT_EQ(w["rows"].size(), 50u);  // the window stops at the last row
  EXPECT_EQ(w["rows"][0], json::array({"201", "N201", "#201"}));
  EXPECT_EQ(w["rows"][49], json::array({"250", "N250", "#250"}));
  EXPECT_EQ(data.RecNo(), 42);
  EXPECT_EQ(data.FieldByName("LABEL").AsString(), "#42");  // the current record's own again
  EXPECT_EQ(scrolls, 0);
  EXPECT_EQ(changes, 0);
  w = GridAdapterFor(grid)->Rows(-5, 2);  // a window before the first row starts there
  EXPECT_EQ(w["offset"], 0);
  EXPECT_EQ(w["rows"][1], json::array({"2", "N2", "#2"}));
  EXPECT_EQ(GridAdapterFor(grid)->Rows(260, 10)["rows"], json::array());

  // A record in edit: every row is served, the edited one with its pending value, and the edit
  // is untouched.
  data.Edit();
  data.FieldByName("NAME").SetAsString("cambiado");
  scrolls = changes = 0;
  w = GridAdapterFor(grid)->Rows(40, 180);
  ASSERT_EQ(w["rows"].size(), 180u);
  EXPECT_EQ(w["rows"][1], json::array({"42", "cambiado", "#42"}));
  EXPECT_EQ(w["rows"][179], json::array({"220", "N220", "#220"}));
  EXPECT_EQ(data.State(), dsEdit);
  EXPECT_EQ(data.RecNo(), 42);
  EXPECT_TRUE(data.Modified());
  EXPECT_EQ(scrolls, 0);
  EXPECT_EQ(changes, 0);
  json n;
  GridAdapterFor(grid)->Describe(n);
  EXPECT_EQ(n["ds"], "edit");
  EXPECT_EQ(n["cur"], json::array({"42", "cambiado", "#42"}));
  data.Post();
  EXPECT_EQ(GridAdapterFor(grid)->Rows(41, 1)["rows"][0], json::array({"42", "cambiado", "#42"}));

  // A record being inserted is not among the rows; the stored ones are all served.
  data.Insert();
  data.FieldByName("CODE").SetAsInteger(999);
  scrolls = changes = 0;
  w = GridAdapterFor(grid)->Rows(0, 3);
  EXPECT_EQ(w["rc"], 250);
  EXPECT_EQ(w["rows"], json::array({json::array({"1", "N1", "#1"}), json::array({"2", "N2", "#2"}),
                                    json::array({"3", "N3", "#3"})}));
  EXPECT_EQ(data.State(), dsInsert);
  EXPECT_EQ(data.FieldByName("CODE").AsInteger(), 999);
  EXPECT_EQ(scrolls, 0);
  EXPECT_EQ(changes, 0);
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
  EXPECT_EQ(g->Rows(9, 1)["rows"][0], json::array({"10", "Diez", "#10"}));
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
