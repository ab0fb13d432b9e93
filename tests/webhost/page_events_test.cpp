/*
 * Drives a small screen the way a browser page does and checks what the page then sees. A test
 * posts JSON events to TPageEvents, the handlers run on the logic thread, and the renderer's
 * output reaches the page model through the snapshot store. Since this is asynchronous, tests wait
 * for an acknowledgement or a visible change before they compare. The label LblResultado is the
 * common trace: most handlers write their outcome there.
 */
#include "webhost/page_events.h"

#include <gtest/gtest.h>

#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/page_control.h"
#include "platform/ui/std_controls.h"
#include "rtl/date_time.h"
#include "webhost/renderer.h"
#include "webhost/web_ui_host.h"
#include "webhost_test_util.h"

namespace zn::webhost {
namespace {

using nlohmann::json;
using testing::TLogicThread;
using testing::TPageModel;

// A screen whose handlers ask questions, refuse values and open a modal form.
struct TScreen {
  // The raw pointers below free nothing; they are of use only while this form lives.
  std::unique_ptr<TForm> form = std::make_unique<TForm>();
  TEdit* codigo;
  TEdit* nombre;
  TLabel* result;
  TButton* ask;
  TButton* abort;
  TButton* modal;
  TButton* date;
  TButton* hidden;
  TCheckBox* check;
  TComboBox* combo;

  // Creates a button on the form with its click handler; the caller keeps the pointer to change it
  // further, as is done to hide BtnOculto.
  TButton* Button(const char* name, TNotifyEvent click) {
    auto* b = NewComponent<TButton>(form.get(), name);
    b->SetParent(form.get());
    b->OnClick = std::move(click);
    return b;
  }

  TScreen() {
    TForm* f = form.get();
    f->SetName("FrmPrueba");
    codigo = NewComponent<TEdit>(f, "EdtCodigo");
    codigo->SetParent(f);
    codigo->OnExit = [this](TComponent*) {
      // Throwing from OnExit is how a control refuses to be left; only the exact text "x" does so.
      if (codigo->Text() == "x") throw Exception("Valor no valido para el campo Código");
    };
    codigo->OnKeyPress = [](TComponent*, char& key) {
      if (key == '-') key = 0;                  // swallowed
      if (key >= 'a' && key <= 'z') key -= 32;  // upper case
    };
    nombre = NewComponent<TEdit>(f, "EdtNombre");
    nombre->SetParent(f);
    result = NewComponent<TLabel>(f, "LblResultado");
    result->SetParent(f);
    ask = Button("BtnPreguntar", [this](TComponent*) {
      TModalResult r = MessageDlg("¿Continuar?", TMsgDlgType::mtConfirmation, {mbYes, mbNo});
      // Runs only once the question is answered, because MessageDlg does not return before; until
      // then the click event is unfinished.
      result->SetCaption(r == mrYes ? "si" : "no");
    });
    abort = Button("BtnAbortar", [this](TComponent*) {
      result->SetCaption("abortado");
      // The caption is set before Abort() throws, so the label proves that the handler ran
      // although it ended in an exception.
      Abort();
    });
    modal = Button("BtnModal", [this](TComponent*) {
      auto* dlg = NewComponent<TForm>(form.get(), "FrmDialogo");
      auto* ok = NewComponent<TButton>(dlg, "BtnAceptar");
      ok->SetParent(dlg);
      // With a ModalResult on the button, a click on it closes the dialog and ShowModal returns
      // that value; no OnClick is needed.
      ok->ModalResult = mrOk;
      TModalResult r = dlg->ShowModal();
      result->SetCaption("modal " + std::to_string(r));
      // Freed only after ShowModal has returned, and with it goes BtnAceptar, which the page must
      // then no longer find.
      dlg->Free();
    });
    date = Button("BtnFecha", [this](TComponent*) {
      TDateTime d = 0;
      TDateRequest req;
      req.Caption = "Fecha";
      req.Initial = EncodeDate(2024, 1, 15);
      bool ok = Application().Host().ChooseDate(req, d);
      result->SetCaption(ok ? FormatDateTime("yyyy-mm-dd", d) : "sin fecha");
    });
    hidden = Button("BtnOculto", [this](TComponent*) { result->SetCaption("oculto"); });
    hidden->Hide();
    check = NewComponent<TCheckBox>(f, "ChkActivo");
    check->SetParent(f);
    combo = NewComponent<TComboBox>(f, "CmbEstado");
    combo->SetParent(f);
    combo->Items().Add("Pendiente");
    combo->Items().Add("Aprobada");
    combo->OnChange = [this](TComponent*) { result->SetCaption("combo " + combo->Text()); };
    // The member is declared below the constructor, which is allowed because a constructor's body
    // sees the whole class.
    pages = NewComponent<TPageControl>(f, "PcObs");
    pages->SetParent(f);
    for (const char* name : {"TabUno", "TabDos"}) {
      auto* sheet = NewComponent<TTabSheet>(f, name);
      sheet->SetPageControl(pages);
    }
    pages->SetActivePageIndex(0);
    pages->OnChange = [this](TComponent*) { result->SetCaption(pages->ActivePage()->Name()); };
  }
  TPageControl* pages;
};

class PageEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Everything that touches the controls is built on the logic thread, where the events will run
    // too.
    logic.Call([this] {
      screen = std::make_unique<TScreen>();
      renderer = std::make_unique<TWebRenderer>(store);
      ui = std::make_unique<TWebUiHost>(*renderer, "/nonexistent");
      // Records each size that gets through, so a test can tell an accepted resize from one that
      // was dropped.
      events = std::make_unique<TPageEvents>(*renderer, *ui, [this](int w, int h) {
        sizes.push_back({w, h});
      });
      Application().SetHost(ui.get());
      renderer->AddRoot(screen->form.get());
      screen->form->Show();
      renderer->Publish();
    });
    // IdOf gives 0 for a name the page does not know yet, and the tests take their ids from it, so
    // none may start before the first state has arrived.
    ASSERT_TRUE(page.WaitFor([&] { return page.IdOf("EdtCodigo") != 0; }));
  }
  void TearDown() override {
    logic.Call([this] {
      // The application must let go of ui before it is freed. Then events goes, as it was built on
      // renderer and ui, and the screen goes last.
      Application().SetHost(nullptr);
      events.reset();
      renderer.reset();
      ui.reset();
      screen.reset();
    });
  }
  // Sends an event as the page does and returns its seq.
  uint64_t Send(json e) {
    // Numbers start at 1, which lets 0 stand for "nothing acknowledged yet" in Acked.
    e["seq"] = ++seq;
    e["page"] = "p1";
    events->Post(e);
    return seq;
  }
  // An acknowledgement covers all events up to its number: with 3 acknowledged, 1 and 2 count as
  // well. A page without an entry reads as 0, below any number sent.
  bool Acked(uint64_t s) {
    return page.meta.contains("acks") && page.meta["acks"].value("p1", uint64_t(0)) >= s;
  }
  // An empty string means that no handler has written to the label yet.
  std::string Result() { return page.Named("LblResultado").value("t", ""); }
  json Dialog() { return page.Dialogs() ? page.meta["dialogs"][0] : json(); }

  TLogicThread logic;
  TSnapshotStore store;
  // Built from store, so it must stay declared after it: members are initialised in the order of
  // declaration.
  TPageModel page{store};
  std::unique_ptr<TScreen> screen;
  std::unique_ptr<TWebRenderer> renderer;
  std::unique_ptr<TWebUiHost> ui;
  std::unique_ptr<TPageEvents> events;
  std::vector<std::pair<int, int>> sizes;
  uint64_t seq = 0;
};

TEST_F(PageEventsTest, QuestionWaitsForTheAnswerThatFits) {
  uint64_t s = Send({{"type", "click"}, {"id", page.IdOf("BtnPreguntar")}});
  ASSERT_TRUE(page.WaitFor([&] { return page.Dialogs() == 1; }));
  json d = Dialog();
  EXPECT_EQ(d["type"], "message");
  EXPECT_EQ(d["text"], "¿Continuar?");
  EXPECT_EQ(d["kind"], "confirmation");
  ASSERT_EQ(d["buttons"].size(), 2u);
  EXPECT_EQ(d["buttons"][0]["t"], "Sí");
  // This "r" is the value an answer has to send back to choose the button.
  EXPECT_EQ(d["buttons"][0]["r"], mrYes);
  EXPECT_FALSE(Acked(s));  // the click is still running, inside the question

  // The question is modal: the form below takes no event while it waits (a second click on
  // the button asks nothing more), and an answer it did not offer is ignored. The click holds
  // the acknowledgement back until it ends.
  Send({{"type", "edit"}, {"id", page.IdOf("EdtNombre")}, {"text", "Ana"}});
  Send({{"type", "click"}, {"id", page.IdOf("BtnPreguntar")}});
  Send({{"type", "answer"}, {"dialog", d["id"]}, {"r", mrOk}});
  logic.Call([] {});  // the events above have run
  // The condition never holds, so this simply gives the page 200 ms to receive any change made by
  // mistake; its result is ignored on purpose.
  page.WaitFor([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_NE(page.Named("EdtNombre")["t"], "Ana");
  EXPECT_EQ(page.Dialogs(), 1u);
  EXPECT_FALSE(Acked(s));

  Send({{"type", "answer"}, {"dialog", d["id"]}, {"r", mrYes}});
  ASSERT_TRUE(page.WaitFor([&] { return Result() == "si" && page.Dialogs() == 0 && Acked(s); }));
  // The edit sent during the question was dropped, not put off until the answer. The same edit
  // sent again now goes through.
  EXPECT_NE(page.Named("EdtNombre")["t"], "Ana");
  Send({{"type", "edit"}, {"id", page.IdOf("EdtNombre")}, {"text", "Ana"}});
  ASSERT_TRUE(page.WaitFor([&] { return page.Named("EdtNombre")["t"] == "Ana"; }));
  EXPECT_EQ(page.Dialogs(), 0u);
}

// Moving the focus to EdtNombre runs the OnExit of EdtCodigo, which throws on "x". The exception's
// text appears as an error dialog, and once that is answered the focus is still on EdtCodigo.
TEST_F(PageEventsTest, RefusedExitShowsTheErrorAndKeepsTheFocus) {
  int codigo = page.IdOf("EdtCodigo");
  Send({{"type", "focus"}, {"id", codigo}});
  Send({{"type", "edit"}, {"id", codigo}, {"text", "x"}});
  Send({{"type", "focus"}, {"id", page.IdOf("EdtNombre")}});
  ASSERT_TRUE(page.WaitFor([&] { return page.Dialogs() == 1; }));
  json d = Dialog();
  EXPECT_EQ(d["kind"], "error");
  EXPECT_EQ(d["text"], "Valor no valido para el campo Código");
  uint64_t s = Send({{"type", "answer"}, {"dialog", d["id"]}, {"r", mrOk}});
  ASSERT_TRUE(page.WaitFor([&] { return page.Dialogs() == 0 && Acked(s); }));
  EXPECT_EQ(page.meta["focus"], codigo);

  // EAbort is silent.
  Send({{"type", "edit"}, {"id", codigo}, {"text", "7"}});
  // The text was changed to "7" first, so that the exit check has no reason to refuse and only the
  // Abort() is tested.
  s = Send({{"type", "click"}, {"id", page.IdOf("BtnAbortar")}});
  ASSERT_TRUE(page.WaitFor([&] { return Acked(s); }));
  EXPECT_EQ(Result(), "abortado");
  EXPECT_EQ(page.Dialogs(), 0u);
}

TEST_F(PageEventsTest, ModalFormIsARootUntilItCloses) {
  // The second root is the modal form, listed beside the main one while ShowModal runs.
  uint64_t s = Send({{"type", "click"}, {"id", page.IdOf("BtnModal")}});
  ASSERT_TRUE(page.WaitFor([&] { return page.meta["roots"].size() == 2; }));
  int ok = page.IdOf("BtnAceptar");
  ASSERT_NE(ok, 0);
  // The form below the modal one takes no input.
  Send({{"type", "click"}, {"id", page.IdOf("BtnPreguntar")}});
  Send({{"type", "click"}, {"id", ok}});
  ASSERT_TRUE(page.WaitFor([&] { return Acked(s) && page.meta["roots"].size() == 1; }));
  // The 1 is mrOk, taken from the button that closed the form.
  EXPECT_EQ(Result(), "modal 1");
  EXPECT_EQ(page.IdOf("BtnAceptar"), 0);
  // Shows that the click on BtnPreguntar was discarded: had it been kept for later, its question
  // would be open now.
  EXPECT_EQ(page.Dialogs(), 0u);
}

TEST_F(PageEventsTest, DateChoiceTakesAValidDate) {
  Send({{"type", "click"}, {"id", page.IdOf("BtnFecha")}});
  ASSERT_TRUE(page.WaitFor([&] { return page.Dialogs() == 1; }));
  json d = Dialog();
  EXPECT_EQ(d["type"], "date");
  EXPECT_EQ(d["initial"], "2024-01-15");
  // February 2024 has 29 days, so this answer is ignored and the dialog stays open. That is why
  // the next answer can use the same dialog id.
  Send({{"type", "answer"}, {"dialog", d["id"]}, {"date", "2024-02-30"}});
  uint64_t s = Send({{"type", "answer"}, {"dialog", d["id"]}, {"date", "2024-03-31"}});
  ASSERT_TRUE(page.WaitFor([&] { return Acked(s) && page.Dialogs() == 0; }));
  EXPECT_EQ(Result(), "2024-03-31");

  Send({{"type", "click"}, {"id", page.IdOf("BtnFecha")}});
  ASSERT_TRUE(page.WaitFor([&] { return page.Dialogs() == 1; }));
  // Cancelling makes ChooseDate return false, and the handler writes "sin fecha" instead of a
  // date.
  Send({{"type", "answer"}, {"dialog", Dialog()["id"]}, {"cancel", true}});
  ASSERT_TRUE(page.WaitFor([&] { return Result() == "sin fecha"; }));
}

// The cases run in order on one screen and the label keeps its text between them. The hidden
// button and the unknown id leave it empty, index 1 writes "combo Aprobada", and index 7, beyond
// the two items, leaves that text standing.
TEST_F(PageEventsTest, InputReachesOnlyControlsThePersonCanReach) {
  int codigo = page.IdOf("EdtCodigo");
  struct {
    json event;
    std::string result;  // the label after it ("" = unchanged)
  } cases[] = {
      {{{"type", "click"}, {"id", page.IdOf("BtnOculto")}}, ""},
      {{{"type", "click"}, {"id", 99999}}, ""},
      {{{"type", "select"}, {"id", page.IdOf("CmbEstado")}, {"index", 1}}, "combo Aprobada"},
      {{{"type", "select"}, {"id", page.IdOf("CmbEstado")}, {"index", 7}}, "combo Aprobada"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.event.dump());
    uint64_t s = Send(c.event);
    ASSERT_TRUE(page.WaitFor([&] { return Acked(s); }));
    EXPECT_EQ(Result(), c.result);
  }

  uint64_t s = Send({{"type", "tab"}, {"id", page.IdOf("PcObs")}, {"sheet", page.IdOf("TabDos")}});
  ASSERT_TRUE(page.WaitFor([&] { return Acked(s); }));
  EXPECT_EQ(Result(), "TabDos");
  // The active page is published as the id of the sheet, not as its index.
  EXPECT_EQ(page.Named("PcObs")["ap"], page.IdOf("TabDos"));

  s = Send({{"type", "click"}, {"id", page.IdOf("ChkActivo")}});
  ASSERT_TRUE(page.WaitFor([&] { return Acked(s); }));
  EXPECT_EQ(page.Named("ChkActivo")["ck"], 1);

  // Keys: OnKeyPress may change or swallow the key; what remains goes in at the caret.
  Send({{"type", "edit"}, {"id", codigo}, {"text", "ab"}});
  // The "c" becomes "C" in OnKeyPress and goes between "a" and "b", giving "aCb". The letters set
  // by the edit event stay in lower case, as that event does not pass through OnKeyPress.
  Send({{"type", "key"}, {"id", codigo}, {"key", "c"}, {"before", "a"}, {"after", "b"}});
  s = Send({{"type", "key"}, {"id", codigo}, {"key", "-"}, {"before", "aCb"}, {"after", ""}});
  ASSERT_TRUE(page.WaitFor([&] { return Acked(s); }));
  EXPECT_EQ(page.Named("EdtCodigo")["t"], "aCb");
  EXPECT_EQ(page.meta["focus"], codigo);

  s = Send({{"type", "resize"}, {"w", 1200}, {"h", 800}});
  Send({{"type", "resize"}, {"w", 1200}, {"h", 800}});
  uint64_t last = Send({{"type", "resize"}, {"w", -5}, {"h", 800}});
  // The last acknowledgement covers all three resizes. Only the first was recorded: the second
  // repeats the same size and the third has a negative width.
  ASSERT_TRUE(page.WaitFor([&] { return Acked(last); }));
  EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{1200, 800}}));
}

// One tab holds the screen: the first that attaches; another one's events are acknowledged and do
// nothing (its answers and its resizes included) until it takes the screen over.
TEST_F(PageEventsTest, OneTabHoldsTheScreen) {
  const int combo = page.IdOf("CmbEstado");
  // Both tabs send through the same page name and counter, so one row of numbers orders the events
  // of A and B.
  auto from = [&](const char* tab, json e) {
    e["tab"] = tab;
    return Send(std::move(e));
  };
  from("A", {{"type", "attach"}});
  uint64_t s = from("B", {{"type", "attach"}});
  ASSERT_TRUE(page.WaitFor([&] { return Acked(s); }));
  EXPECT_EQ(page.meta.value("owner", ""), "A");

  s = from("B", {{"type", "select"}, {"id", combo}, {"index", 1}});
  from("B", {{"type", "resize"}, {"w", 900}, {"h", 500}});
  // An event that names no tab is refused too once a tab holds the screen. The other tests send
  // such events freely because no tab has attached there.
  uint64_t unnamed = Send({{"type", "select"}, {"id", combo}, {"index", 1}});
  ASSERT_TRUE(page.WaitFor([&] { return Acked(s) && Acked(unnamed); }));
  // Had either select been obeyed, the label would read "combo Aprobada".
  EXPECT_EQ(Result(), "");
  EXPECT_TRUE(sizes.empty());

  s = from("A", {{"type", "select"}, {"id", combo}, {"index", 0}});
  ASSERT_TRUE(page.WaitFor([&] { return Acked(s); }));
  EXPECT_EQ(Result(), "combo Pendiente");

  from("B", {{"type", "takeover"}});
  // Sent after the takeover, so A is now the one refused, and the label keeps the "combo
  // Pendiente" of its earlier choice.
  s = from("A", {{"type", "select"}, {"id", combo}, {"index", 1}});
  ASSERT_TRUE(page.WaitFor([&] { return Acked(s); }));
  EXPECT_EQ(page.meta.value("owner", ""), "B");
  EXPECT_EQ(Result(), "combo Pendiente");
  s = from("B", {{"type", "select"}, {"id", combo}, {"index", 1}});
  ASSERT_TRUE(page.WaitFor([&] { return Acked(s); }));
  EXPECT_EQ(Result(), "combo Aprobada");
}

// What follows the last slash or backslash is kept, so "/abs/path/" leaves nothing. Control
// characters are dropped, spaces stay, and the names "." and ".." give an empty result.
TEST(WebUiHost, FileNamesNeverCarryAFolder) {
  // The name with control characters is split into two literals because a hex escape takes in
  // every hex digit after it: written in one piece, the "c" would become part of the escape.
  const struct {
    const char* given;
    const char* safe;
  } cases[] = {
      {"informe.pdf", "informe.pdf"},
      {"../../etc/passwd", "passwd"},
      {"C:\\temp\\x.xlsx", "x.xlsx"},
      {"/abs/path/", ""},
      {"..", ""},
      {".", ""},
      {"a\nb\x01"
       "c.txt",
       "abc.txt"},
      {"Reporte de incapacidades.rtf", "Reporte de incapacidades.rtf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(TWebUiHost::SafeFileName(c.given), c.safe);
  }
}

}  // namespace
}  // namespace zn::webhost
