/*
 * Checks how a tree of controls is turned into the JSON nodes that the page draws. Each test
 * builds a form, adds it as a root of a renderer and publishes, then reads the store directly or
 * through the page model. The tests cover the content of nodes, publishing only what changed, and
 * the lifetime of ids when controls or whole forms go away. Publishing can be called directly, or
 * is queued on the application's event queue when a control changes.
 */
#include "webhost/renderer.h"

#include <gtest/gtest.h>

#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/page_control.h"
#include "platform/ui/std_controls.h"
#include "webhost_test_util.h"

namespace zn::webhost {
namespace {

using nlohmann::json;
using testing::TPageModel;

// A small screen made of the control model's kinds.
struct TSampleForm {
  // Owns all the components below, so a test that ends this struct's life also ends theirs, even
  // while a renderer still exists.
  std::unique_ptr<TForm> form = std::make_unique<TForm>();
  TGroupBox* group;
  TLabel* label;
  TEdit* edit;
  TEdit* secret;
  TCheckBox* check;
  TComboBox* combo;
  TRadioGroup* radio;
  TPageControl* pages;
  TTabSheet* tab1;
  TTabSheet* tab2;
  TPanel* panel;
  TButton* button;

  TSampleForm() {
    TForm* f = form.get();
    f->SetName("FrmSample");
    f->SetCaption("Muestra");
    group = NewComponent<TGroupBox>(f, "GrpDatos");
    group->SetParent(f);
    group->SetCaption("Datos");
    label = NewComponent<TLabel>(f, "LblCodigo");
    label->SetParent(group);
    label->SetCaption("Código");
    edit = NewComponent<TEdit>(f, "EdtCodigo");
    edit->SetParent(group);
    edit->SetBounds(80, 10, 120, 21);
    edit->SetColor(clInfoBk);
    edit->SetReadOnly(true);
    secret = NewComponent<TEdit>(f, "EdtClave");
    secret->SetParent(group);
    // Marks the edit as a password field. The text set next must never show up in what is
    // published.
    secret->PasswordChar = '*';
    secret->SetText("hunter2");
    check = NewComponent<TCheckBox>(f, "ChkActivo");
    check->SetParent(group);
    check->SetCaption("Activo");
    check->SetChecked(true);
    combo = NewComponent<TComboBox>(f, "CmbEstado");
    combo->SetParent(group);
    combo->Items().Add("Pendiente");
    combo->Items().Add("Aprobada");
    combo->SetItemIndex(1);
    // No item is chosen here, so the published index is expected to be -1.
    radio = NewComponent<TRadioGroup>(f, "RgpTipo");
    radio->SetParent(f);
    radio->Items().Add("Flexible");
    radio->Items().Add("Compartida");
    pages = NewComponent<TPageControl>(f, "PcObs");
    pages->SetParent(f);
    tab1 = NewComponent<TTabSheet>(f, "TabUno");
    tab1->SetPageControl(pages);
    tab1->SetCaption("Uno");
    tab2 = NewComponent<TTabSheet>(f, "TabDos");
    tab2->SetPageControl(pages);
    tab2->SetCaption("Dos");
    // Hides the tab itself, which is published as "tv". That is a different thing from the sheet's
    // "v", which is whether its content shows.
    tab2->SetTabVisible(false);
    pages->SetActivePage(tab1);
    panel = NewComponent<TPanel>(f, "PnlBotones");
    panel->SetParent(f);
    panel->SetAlign(TAlign::alTop);
    // Disables the container only. The button inside is never disabled itself, so its published
    // state shows whether parents are taken into account.
    panel->SetEnabled(false);
    button = NewComponent<TButton>(f, "BtnGrabar");
    button->SetParent(panel);
    button->SetCaption("&Grabar");
    button->Default = true;
  }
};

class RendererTest : public ::testing::Test {
 protected:
  // Runs whatever the test left in the queue. The queue belongs to the application and outlives a
  // test, and one test counts its pending events exactly.
  void TearDown() override { Application().ProcessMessages(); }
  TSnapshotStore store;
};

TEST_F(RendererTest, NodesCarryWhatEachKindShows) {
  TSampleForm s;
  TWebRenderer r(store);
  r.AddRoot(s.form.get());
  r.Publish();
  TPageModel page(store);
  // Asking for changes since version 0 gives the whole page, and the empty duration means no
  // waiting.
  page.Apply(json::parse(store.Changes(0, {})));

  EXPECT_EQ(page.meta["roots"], json::array({r.IdOf(s.form.get())}));
  json form = page.Named("FrmSample");
  EXPECT_EQ(form["k"], "form");
  EXPECT_EQ(form["t"], "Muestra");
  // Only direct children count: the group, the radio group, the page control and the panel. The
  // other controls hang below those.
  EXPECT_EQ(form["c"].size(), 4u);
  EXPECT_EQ(page.Named("GrpDatos")["k"], "group");
  EXPECT_EQ(page.Named("GrpDatos")["t"], "Datos");
  EXPECT_EQ(page.Named("LblCodigo")["k"], "label");

  json edit = page.Named("EdtCodigo");
  EXPECT_EQ(edit["k"], "edit");
  EXPECT_EQ(edit["ro"], true);
  // The system color clInfoBk has to arrive as a plain color that a browser understands.
  EXPECT_EQ(edit["col"], "#ffffe1");
  EXPECT_EQ(edit["x"], 80);
  EXPECT_EQ(edit["w"], 120);

  json secret = page.Named("EdtClave");
  EXPECT_EQ(secret["pw"], true);
  EXPECT_EQ(secret["t"], "");
  // Searches the raw text rather than one field, so the password would be found wherever it turned
  // up.
  EXPECT_EQ(store.Changes(0, {}).find("hunter2"), std::string::npos);

  EXPECT_EQ(page.Named("ChkActivo")["ck"], 1);
  EXPECT_EQ(page.Named("CmbEstado")["it"], json::array({"Pendiente", "Aprobada"}));
  EXPECT_EQ(page.Named("CmbEstado")["ix"], 1);
  EXPECT_EQ(page.Named("RgpTipo")["k"], "radio");
  EXPECT_EQ(page.Named("RgpTipo")["ix"], -1);
  EXPECT_EQ(page.Named("PcObs")["ap"], page.IdOf("TabUno"));
  EXPECT_EQ(page.Named("TabDos")["tv"], false);
  // TabUno is the active page, so the content of TabDos is not visible.
  EXPECT_EQ(page.Named("TabDos")["v"], false);

  // Enabled follows the chain of parents; Visible is the control's own.
  EXPECT_EQ(page.Named("PnlBotones")["e"], false);
  EXPECT_EQ(page.Named("PnlBotones")["al"], "top");
  json button = page.Named("BtnGrabar");
  EXPECT_EQ(button["k"], "button");
  EXPECT_EQ(button["e"], false);
  EXPECT_EQ(button["def"], true);
}

TEST_F(RendererTest, PublishesOnlyTheNodesThatChanged) {
  TSampleForm s;
  TWebRenderer r(store);
  r.AddRoot(s.form.get());
  r.Publish();
  // The starting point for the differences: everything up to this version is already known to the
  // reader.
  uint64_t v = store.Version();

  s.edit->SetText("123");
  s.check->SetChecked(false);
  r.Publish();
  json c = json::parse(store.Changes(v, {}));
  std::set<std::string> names;
  // "n" is the control's name. Comparing sets makes the check independent of node order and fails
  // on any extra node.
  for (const json& n : c["nodes"]) names.insert(n["n"].get<std::string>());
  EXPECT_EQ(names, (std::set<std::string>{"EdtCodigo", "ChkActivo"}));

  // Enabling a container changes every node inside it.
  v = store.Version();
  // The button's own properties stay the same, but its "e" depends on the panel, so its node has
  // to be sent again.
  s.panel->SetEnabled(true);
  r.Publish();
  c = json::parse(store.Changes(v, {}));
  names.clear();
  for (const json& n : c["nodes"]) names.insert(n["n"].get<std::string>());
  EXPECT_EQ(names, (std::set<std::string>{"PnlBotones", "BtnGrabar"}));

  // Nothing changed: no new version.
  v = store.Version();
  r.Publish();
  EXPECT_EQ(store.Version(), v);
}

TEST_F(RendererTest, FreedAndDetachedControlsLeaveThePage) {
  TSampleForm s;
  TWebRenderer r(store);
  r.AddRoot(s.form.get());
  r.Publish();
  // The ids are taken while the controls are alive, because one of them is about to be freed and
  // could not be asked afterwards.
  int checkId = r.IdOf(s.check);
  int comboId = r.IdOf(s.combo);
  ASSERT_EQ(r.Resolve(checkId), s.check);
  uint64_t v = store.Version();

  s.check->Free();
  s.combo->SetParent(nullptr);
  // Asked before the next Publish on purpose: the page may still show the control and send events
  // for its id, and these must find nothing.
  EXPECT_EQ(r.Resolve(checkId), nullptr);
  EXPECT_EQ(r.Resolve(comboId), nullptr);  // still alive, but on no form of the page
  r.Publish();
  json c = json::parse(store.Changes(v, {}));
  std::set<int> removed;
  for (const json& id : c["removed"]) removed.insert(id.get<int>());
  EXPECT_EQ(removed, (std::set<int>{checkId, comboId}));

  // A form that is not a root is not on the page either; a new control gets a new id.
  auto other = std::make_unique<TForm>();
  auto* e = NewComponent<TEdit>(other.get(), "EdtOtro");
  e->SetParent(other.get());
  // IdOf hands out an id even for a control outside the page, but Resolve accepts only ids of
  // controls under a root.
  EXPECT_EQ(r.Resolve(r.IdOf(e)), nullptr);
  // The new id is higher than the earlier ones, so an old id held by the page cannot come to mean
  // a different control.
  EXPECT_GT(r.IdOf(e), comboId);
}

TEST_F(RendererTest, AFreedRootLeavesThePage) {
  // Declared outside the block so that it outlives the form.
  TWebRenderer r(store);
  {
    TSampleForm s;
    r.AddRoot(s.form.get());
    r.Publish();
    EXPECT_EQ(r.Roots().size(), 1u);
  }  // the module frees its form before the host goes
  // Nobody called RemoveRoot: destroying the form is enough to take it off the list. The Publish
  // that follows must then cope with having no roots.
  EXPECT_TRUE(r.Roots().empty());
  r.Publish();
  json c = json::parse(store.Changes(0, {}));
  EXPECT_TRUE(c["nodes"].empty());
  EXPECT_TRUE(c["meta"]["roots"].empty());
}

TEST_F(RendererTest, ControlsOfARemovedRootAreForgotten) {
  // A modal form leaves the page, then its owner frees it: its controls die unobserved.
  TSampleForm s;
  TWebRenderer r(store);
  r.AddRoot(s.form.get());
  // The sample form owns the dialog, but the dialog is a root of its own while it is on the page.
  auto* dialog = NewComponent<TForm>(s.form.get(), "FrmDialogo");
  auto* edit = NewComponent<TEdit>(dialog, "EdtBuscar");
  edit->SetParent(dialog);
  r.AddRoot(dialog);
  r.Publish();
  const int editId = r.IdOf(edit);
  ASSERT_EQ(r.Resolve(editId), edit);
  r.RemoveRoot(dialog);
  dialog->Free();
  // The id was handed out while the dialog was a root. It must resolve to nothing now, not to the
  // freed edit.
  EXPECT_EQ(r.Resolve(editId), nullptr);
  r.Publish();
  // The remaining form still works after the publication, so forgetting the dialog took nothing
  // else with it.
  EXPECT_EQ(r.Resolve(r.IdOf(s.edit)), s.edit);
}

TEST_F(RendererTest, ChangesScheduleOnePublication) {
  TSampleForm s;
  TWebRenderer r(store);
  r.AddRoot(s.form.get());
  // Adding a root queues a publication by itself. Running it here empties the queue, so the count
  // below starts from zero.
  Application().ProcessMessages();
  uint64_t v = store.Version();
  EXPECT_GT(v, 0u);
  s.edit->SetText("a");
  s.edit->SetText("ab");
  s.label->SetCaption("Empleado");
  // Three changes to two controls share one queued event, and therefore raise the version by one
  // instead of three.
  EXPECT_EQ(Application().PendingEvents(), 1u);
  Application().ProcessMessages();
  EXPECT_EQ(store.Version(), v + 1);
}

}  // namespace
}  // namespace zn::webhost
