// Modality through the page's events: a lookup form that opens a query form over it, and a
// question asked from the query form. Only the top one takes the person's events; each one
// below waits, and takes them again once the one above it has closed.
#include <gtest/gtest.h>

#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"
#include "webhost/page_events.h"
#include "webhost/renderer.h"
#include "webhost/web_ui_host.h"
#include "webhost_test_util.h"

namespace zn::webhost {
namespace {

using nlohmann::json;

struct TNestedScreen {
  std::unique_ptr<TForm> form = std::make_unique<TForm>();
  TEdit* nombre = nullptr;
  TLabel* result = nullptr;
  int questions = 0;

  static TButton* Button(TForm* f, const char* name, TNotifyEvent click) {
    auto* b = NewComponent<TButton>(f, name);
    b->SetParent(f);
    b->OnClick = std::move(click);
    return b;
  }

  TNestedScreen() {
    TForm* f = form.get();
    f->SetName("FrmPrincipal");
    nombre = NewComponent<TEdit>(f, "EdtNombre");
    nombre->SetParent(f);
    result = NewComponent<TLabel>(f, "LblResultado");
    result->SetParent(f);
    Button(f, "BtnBuscar", [this, f](TComponent*) {
      auto* lookup = NewComponent<TForm>(f, "FrmBuscar");
      Button(lookup, "BtnBuscarOk", nullptr)->ModalResult = mrOk;
      Button(lookup, "BtnQbe", [this, lookup](TComponent*) {
        auto* qbe = NewComponent<TForm>(lookup, "FrmQbe");
        Button(qbe, "BtnQbeOk", nullptr)->ModalResult = mrOk;
        Button(qbe, "BtnQbePreguntar", [this](TComponent*) {
          ++questions;
          TModalResult r = MessageDlg("¿Filtrar?", TMsgDlgType::mtConfirmation, {mbYes, mbNo});
          result->SetCaption(r == mrYes ? "filtrado" : "sin filtro");
        });
        qbe->ShowModal();
        qbe->Free();
      });
      TModalResult r = lookup->ShowModal();
      result->SetCaption("busqueda " + std::to_string(r));
      lookup->Free();
    });
  }
};

class PageModalityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logic.Call([this] {
      screen = std::make_unique<TNestedScreen>();
      renderer = std::make_unique<TWebRenderer>(store);
      ui = std::make_unique<TWebUiHost>(*renderer, "/nonexistent");
      events = std::make_unique<TPageEvents>(*renderer, *ui, nullptr);
      Application().SetHost(ui.get());
      renderer->AddRoot(screen->form.get());
      screen->form->Show();
      renderer->Publish();
    });
    ASSERT_TRUE(page.WaitFor([&] { return page.IdOf("BtnBuscar") != 0; }));
  }
  void TearDown() override {
    logic.Call([this] {
      Application().SetHost(nullptr);
      events.reset();
      renderer.reset();
      ui.reset();
      screen.reset();
    });
  }
  void Click(const std::string& name) { Send({{"type", "click"}, {"id", page.IdOf(name)}}); }
  void Send(json e) {
    e["seq"] = ++seq;
    e["page"] = "p1";
    events->Post(e);
  }
  // Lets every event sent so far run, then follows the page.
  void Settle() {
    logic.Call([] {});
    page.WaitFor([] { return false; }, std::chrono::milliseconds(100));
  }
  size_t Roots() { return page.meta.contains("roots") ? page.meta["roots"].size() : 0; }

  testing::TLogicThread logic;
  TSnapshotStore store;
  testing::TPageModel page{store};
  std::unique_ptr<TNestedScreen> screen;
  std::unique_ptr<TWebRenderer> renderer;
  std::unique_ptr<TWebUiHost> ui;
  std::unique_ptr<TPageEvents> events;
  uint64_t seq = 0;
};

TEST_F(PageModalityTest, OnlyTheTopDialogTakesEventsAndTheOnesBelowWait) {
  Click("BtnBuscar");
  ASSERT_TRUE(page.WaitFor([&] { return Roots() == 2; }));
  Click("BtnBuscar");  // the main form waits below the lookup form
  Click("BtnQbe");
  ASSERT_TRUE(page.WaitFor([&] { return Roots() == 3; }));
  const int lookupOk = page.IdOf("BtnBuscarOk");
  Send({{"type", "click"}, {"id", lookupOk}});  // the lookup form waits below the query form
  Send({{"type", "edit"}, {"id", page.IdOf("EdtNombre")}, {"text", "Ana"}});
  Settle();
  EXPECT_EQ(Roots(), 3u);

  // A question over the query form: it alone answers; the query form waits, a second click
  // asks nothing more.
  Click("BtnQbePreguntar");
  ASSERT_TRUE(page.WaitFor([&] { return page.Dialogs() == 1; }));
  Click("BtnQbePreguntar");
  Click("BtnQbeOk");
  Settle();
  EXPECT_EQ(page.Dialogs(), 1u);
  EXPECT_EQ(Roots(), 3u);
  const json question = page.meta["dialogs"][0];
  Send({{"type", "answer"}, {"dialog", question["id"]}, {"r", mrYes}});
  ASSERT_TRUE(page.WaitFor([&] { return page.Dialogs() == 0; }));
  Settle();
  EXPECT_EQ(screen->questions, 1);
  EXPECT_EQ(page.Named("LblResultado").value("t", ""), "filtrado");

  // Each form below takes its events again once the one above it is closed.
  Click("BtnQbeOk");
  ASSERT_TRUE(page.WaitFor([&] { return Roots() == 2; }));
  Send({{"type", "click"}, {"id", lookupOk}});
  ASSERT_TRUE(page.WaitFor([&] { return Roots() == 1; }));
  ASSERT_TRUE(page.WaitFor([&] { return page.Named("LblResultado").value("t", "") == "busqueda 1"; }));
  EXPECT_NE(page.Named("EdtNombre").value("t", ""), "Ana");
  Send({{"type", "edit"}, {"id", page.IdOf("EdtNombre")}, {"text", "Ana"}});
  ASSERT_TRUE(page.WaitFor([&] { return page.Named("EdtNombre").value("t", "") == "Ana"; }));
}

}  // namespace
}  // namespace zn::webhost
