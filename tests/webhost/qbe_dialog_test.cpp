// The web host's query-by-example dialog: what the page is offered, which answers it takes, and
// a refused value that brings the dialog back with what was typed.
#include <gtest/gtest.h>

#include <memory>

#include "platform/data/client_dataset.h"
#include "platform/host/zs_db_qbe.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "webhost/page_events.h"
#include "webhost/renderer.h"
#include "webhost/web_ui_host.h"
#include "webhost_test_util.h"

namespace zn::webhost {
namespace {

using nlohmann::json;
using testing::TLogicThread;
using testing::TPageModel;

class QbeDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logic.Call([this] {
      form = std::make_unique<TForm>();
      form->SetName("FrmQbe");
      data = std::make_unique<TClientDataSet>();
      data->AddField(TFieldType::ftInteger, "COD");
      data->AddField(TFieldType::ftString, "NOM", 30);
      data->CreateDataSet();
      data->AppendRecord({1, "Ana"});
      data->AppendRecord({2, "Juana"});
      data->AppendRecord({3, "Luis"});
      data->FieldByName("NOM").SetDisplayLabel("Nombre");
      qbe = NewComponent<TZSDBQbe>(form.get(), "BtnQbe");
      qbe->SetParent(form.get());
      qbe->Filtering = true;
      qbe->SetDataset(data.get());
      renderer = std::make_unique<TWebRenderer>(store);
      ui = std::make_unique<TWebUiHost>(*renderer, "/nonexistent");
      events = std::make_unique<TPageEvents>(*renderer, *ui, [](int, int) {});
      Application().SetHost(ui.get());
      renderer->AddRoot(form.get());
      form->Show();
      renderer->Publish();
    });
    ASSERT_TRUE(page.WaitFor([&] { return page.IdOf("BtnQbe") != 0; }));
  }
  void TearDown() override {
    logic.Call([this] {
      Application().SetHost(nullptr);
      events.reset();
      renderer.reset();
      ui.reset();
      form.reset();
      data.reset();
    });
  }
  uint64_t Send(json e) {
    e["seq"] = ++seq;
    e["page"] = "p1";
    events->Post(e);
    return seq;
  }
  bool Acked(uint64_t s) {
    return page.meta.contains("acks") && page.meta["acks"].value("p1", uint64_t(0)) >= s;
  }
  json Dialog() { return page.Dialogs() ? page.meta["dialogs"][0] : json(); }
  int Rows() {
    return logic.Call([this] { return data->RecordCount(); });
  }

  TLogicThread logic;
  TSnapshotStore store;
  TPageModel page{store};
  std::unique_ptr<TForm> form;
  std::unique_ptr<TClientDataSet> data;
  TZSDBQbe* qbe = nullptr;
  std::unique_ptr<TWebRenderer> renderer;
  std::unique_ptr<TWebUiHost> ui;
  std::unique_ptr<TPageEvents> events;
  uint64_t seq = 0;
};

TEST_F(QbeDialogTest, OffersTheFieldsAndTakesOnlyAnswersThatFit) {
  uint64_t s = Send({{"type", "click"}, {"id", page.IdOf("BtnQbe")}});
  ASSERT_TRUE(page.WaitFor([&] { return page.Dialogs() == 1; }));
  json d = Dialog();
  EXPECT_EQ(d["type"], "qbe");
  ASSERT_EQ(d["fields"].size(), 2u);
  EXPECT_EQ(d["fields"][0], (json{{"n", "COD"}, {"t", "COD"}, {"k", "n"}}));
  EXPECT_EQ(d["fields"][1], (json{{"n", "NOM"}, {"t", "Nombre"}, {"k", "t"}}));

  // A field not offered, "contiene" on a number, a value that is no text: ignored.
  for (json bad :
       {json{{"f", "XX"}, {"op", "="}, {"v", "1"}},
        json{{"f", "COD"}, {"op", "contiene"}, {"v", "1"}},
        json{{"f", "NOM"}, {"op", "="}, {"v", 5}}, json{{"f", "NOM"}, {"op", "DROP"}, {"v", "x"}}})
    Send({{"type", "answer"}, {"dialog", d["id"]}, {"conds", json::array({bad})}});

  // A value of the wrong kind is shown (so the answers before it were ignored: any of them taken
  // would have closed the dialog or named another refusal); the dialog comes back with what was
  // typed.
  Send({{"type", "answer"},
        {"dialog", d["id"]},
        {"conds", json::array({json{{"f", "COD"}, {"op", ">="}, {"v", "1x"}}})}});
  ASSERT_TRUE(page.WaitFor([&] { return page.Dialogs() == 1 && Dialog()["type"] == "message"; }));
  EXPECT_EQ(Dialog()["kind"], "error");
  EXPECT_EQ(Dialog()["text"], "Valor no valido para el campo COD: 1x");
  EXPECT_FALSE(Acked(s));
  Send({{"type", "answer"}, {"dialog", Dialog()["id"]}, {"r", mrOk}});
  ASSERT_TRUE(page.WaitFor([&] { return page.Dialogs() == 1 && Dialog()["type"] == "qbe"; }));
  EXPECT_EQ(Dialog()["conds"][0]["v"], "1x");

  Send({{"type", "answer"},
        {"dialog", Dialog()["id"]},
        {"conds", json::array({json{{"f", "NOM"}, {"op", "contiene"}, {"v", "a"}},
                               json{{"f", "COD"}, {"op", "entre"}, {"v", "1"}, {"v2", "2"}}})}});
  ASSERT_TRUE(page.WaitFor([&] { return Acked(s) && page.Dialogs() == 0; }));
  EXPECT_EQ(Rows(), 2);  // Ana and Juana

  // Cancelling keeps the filter.
  Send({{"type", "click"}, {"id", page.IdOf("BtnQbe")}});
  ASSERT_TRUE(page.WaitFor([&] { return page.Dialogs() == 1; }));
  EXPECT_EQ(Dialog()["conds"].size(), 2u);  // the conditions in force are proposed
  uint64_t c = Send({{"type", "answer"}, {"dialog", Dialog()["id"]}, {"cancel", true}});
  ASSERT_TRUE(page.WaitFor([&] { return Acked(c) && page.Dialogs() == 0; }));
  EXPECT_EQ(Rows(), 2);
}

}  // namespace
}  // namespace zn::webhost
