// A data edit on the page takes at most the size of its text field.
#include <gtest/gtest.h>

#include "platform/data/client_dataset.h"
#include "platform/data/data_source.h"
#include "platform/ui/application.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/form.h"
#include "webhost/renderer.h"
#include "webhost/snapshot_store.h"

namespace zn::webhost {
namespace {

using nlohmann::json;

// The page gets the smaller of the field's size and the edit's own MaxLength. NOMBRE holds 12
// characters, so a MaxLength of 0 (none set) gives 12, 5 stays 5 and 40 is cut to 12. CODIGO is an
// integer field with no size given, so nothing limits it.
TEST(EditLimit, DataEditsTakeAtMostTheirFieldsSize) {
  TClientDataSet data;
  data.AddField(TFieldType::ftString, "NOMBRE", 12);
  data.AddField(TFieldType::ftInteger, "CODIGO");
  data.CreateDataSet();
  data.AppendRecord({"Ana", 1});
  TDataSource source;
  source.SetDataSet(&data);
  TForm form;
  struct Case {
    const char* name;
    const char* field;
    int maxLength;
    int shown;  // 0: no limit on the page
  } cases[] = {
      {"DBEdtNombre", "NOMBRE", 0, 12},
      {"DBEdtCorto", "NOMBRE", 5, 5},
      {"DBEdtLargo", "NOMBRE", 40, 12},
      {"DBEdtCodigo", "CODIGO", 0, 0},
  };
  for (const Case& c : cases) {
    auto* e = NewComponent<TDBEdit>(&form, c.name);
    e->SetParent(&form);
    e->SetDataSource(&source);
    e->SetDataField(c.field);
    e->MaxLength = c.maxLength;
  }
  form.Show();
  TSnapshotStore store;
  TWebRenderer renderer(store);
  renderer.AddRoot(&form);
  renderer.Publish();
  json state = json::parse(store.Changes(0, std::chrono::milliseconds(0)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json node;
    for (const json& n : state["nodes"])
      if (n.value("n", "") == c.name) node = n;
    // A control absent from the state leaves node null, and value() throws on null, so the test
    // stops here first.
    ASSERT_TRUE(node.is_object());
    // A node without "ml" also reads as 0, so the CODIGO case accepts a limit left out.
    EXPECT_EQ(node.value("ml", 0), c.shown);
  }
  renderer.RemoveRoot(&form);
  Application().ProcessMessages();
}

}  // namespace
}  // namespace zn::webhost
