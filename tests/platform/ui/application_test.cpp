/*
 * Exercises the event queue, modal loops and message boxes of the one shared `Application()`
 * object. Most tests queue answers on a scripted host, trigger a dialog or an event, then compare
 * the result with what the host recorded. An unanswered modal form runs a nested loop over the
 * same queue, which is how posted events reach it while the caller waits. Title, queue, host
 * pointer, exception handler and terminated state outlive a test, so each one must leave them
 * clean for the next. The last tests use other kinds of host.
 */
#include "platform/ui/application.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/scripted_ui_host.h"
#include "platform/ui/std_controls.h"

namespace zn {
namespace {

using namespace std::chrono_literals;

// Constructing `ui` is enough to make it the application's host; tests call `SetHost` only to undo
// a replacement or to use a host of another type.
class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application().Title = "Incapacidades";
    Application().ProcessMessages();  // nothing left over from another test
  }
  // Runs before `ui` is destroyed but after the locals of the test body are gone, so an event that
  // captures such locals by reference must have run before the body ends.
  void TearDown() override {
    Application().ProcessMessages();
    EXPECT_EQ(Application().PendingEvents(), 0u);
    EXPECT_FALSE(Application().Terminated());
  }
  TScriptedUiHost ui;
};

// A dialog with an accept and a cancel button, like the report-type dialog.
struct Dialog {
  // The form owns both buttons, so `ok` and `cancel` are plain pointers valid only as long as
  // `form`. The form's name is the key that `AnswerModal` looks up, so it must match the string
  // used in the tests.
  Dialog() {
    form.SetName("FrmTipoReporte");
    form.SetCaption("Opciones Reporte");
    ok = NewComponent<TBitBtn>(&form, "BtnAceptar");
    cancel = NewComponent<TBitBtn>(&form, "BtnCancelar");
    ok->SetParent(&form);
    cancel->SetParent(&form);
    // The kind gives each button its modal result: a click on `ok` ends the dialog with `mrOk`
    // with no `OnClick` handler attached.
    ok->SetKind(TBitBtnKind::bkOK);
    cancel->SetKind(TBitBtnKind::bkCancel);
  }
  TForm form;
  TBitBtn* ok;
  TBitBtn* cancel;
};

// The null action leaves the dialog open, so `ShowModal` has to wait in its loop and be woken by a
// post from another thread.
TEST_F(AppTest, ModalFormIsAnsweredByAnEventPostedFromAnotherThread) {
  Dialog d;
  ui.AnswerModal("FrmTipoReporte", nullptr);  // nobody answers at once
  bool visible_while_waiting = false;
  std::thread renderer([&] {
    std::this_thread::sleep_for(20ms);
    // Posting moves the work to the thread inside `ShowModal`, so the form and the flag are
    // touched by one thread only. The captured locals are still alive because `ShowModal` cannot
    // return before this event clicks the button.
    Application().Post([&] {
      visible_while_waiting = d.form.Visible() && d.form.Modal();
      UserClick(d.ok);
    });
  });
  TModalResult r = d.form.ShowModal();
  renderer.join();
  EXPECT_EQ(r, mrOk);
  EXPECT_TRUE(visible_while_waiting);
  EXPECT_FALSE(d.form.Visible());
  EXPECT_FALSE(d.form.Modal());
  ASSERT_EQ(ui.Modals().size(), 1u);
  EXPECT_EQ(ui.Modals()[0].Caption, "Opciones Reporte");
  EXPECT_EQ(ui.Modals()[0].Result, mrOk);
}

// All three events are queued before `Run`. The first blocks in `ShowModal`, whose nested loop
// takes the second; the result set there ends that loop, so the third is left for the outer one.
// `mrYes` is 6, hence "ends with 6".
TEST_F(AppTest, TheNestedLoopRunsOtherEventsAndTheOuterQueueGoesOnAfterIt) {
  Dialog d;
  ui.AnswerModal("FrmTipoReporte", nullptr);
  std::vector<std::string> log;
  Application().Post([&] {
    log.push_back("command starts");
    TModalResult r = d.form.ShowModal();
    log.push_back("command ends with " + std::to_string(r));
  });
  Application().Post([&] {
    log.push_back("event inside the dialog");
    d.form.SetModalResult(mrYes);
  });
  Application().Post([&] {
    log.push_back("next event");
    Application().Terminate();
  });
  Application().Run();
  EXPECT_EQ(log, (std::vector<std::string>{"command starts", "event inside the dialog",
                                           "command ends with 6", "next event"}));
}

// Each raising event is caught on its own, so the ones queued behind it still run.
TEST_F(AppTest, EventErrorsAreShownExceptAbortAndTheLoopGoesOn) {
  std::vector<std::string> ran;
  Application().Post([] { Abort(); });
  Application().Post([] { throw Exception("Seleccione un Registro para poder realizar Cargue"); });
  Application().Post([] { throw std::runtime_error("disk full"); });
  Application().Post([&] {
    ran.push_back("after");
    Application().Terminate();
  });
  Application().Run();
  EXPECT_EQ(ran, std::vector<std::string>{"after"});
  // Three events raise but two boxes appear, since `Abort` is silent. An error from the standard
  // library is shown with its `what()` text.
  ASSERT_EQ(ui.Messages().size(), 2u);
  EXPECT_EQ(ui.Messages()[0].Text, "Seleccione un Registro para poder realizar Cargue");
  EXPECT_EQ(ui.Messages()[0].Kind, TMsgDlgType::mtError);
  EXPECT_EQ(ui.Messages()[0].Caption, "Incapacidades");
  EXPECT_EQ(ui.Messages()[1].Text, "disk full");
}

// `EAbort` is filtered out before the handler is consulted, so only "uno" reaches `seen`.
TEST_F(AppTest, OnExceptionReplacesTheErrorBox) {
  std::vector<std::string> seen;
  Application().OnException = [&](TComponent*, const Exception& e) { seen.push_back(e.Message()); };
  Application().HandleException(std::make_exception_ptr(Exception("uno")));
  Application().HandleException(std::make_exception_ptr(EAbort()));
  // The handler captures the local `seen` and sits on the shared application, so it must be
  // removed before this test returns.
  Application().OnException = nullptr;
  EXPECT_EQ(seen, std::vector<std::string>{"uno"});
  EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(AppTest, ScriptedHostAnswersQuestionsInOrderAndFailsOnUnexpectedOnes) {
  ShowMessage("Función ejecutada exitosamente");  // plain messages need no answer
  // The second argument is a fragment that the question's text must contain; the next answer has
  // none and fits whatever is asked.
  ui.AnswerQuestion(mrYes, "acumulada");
  ui.AnswerQuestion(mrNo);
  EXPECT_EQ(MessageDlg("La incapacidad ya se encuentra acumulada, Desea continuar ?",
                       TMsgDlgType::mtConfirmation, {mbYes, mbNo}),
            mrYes);
  EXPECT_EQ(Application().MessageBox("¿Otra?", "Incapacidades. ", MB_YESNO | MB_ICONQUESTION),
            IDNO);
  EXPECT_TRUE(ui.Failures().empty());

  // No answer queued: the failure is recorded and raised past code that catches Exception.
  bool swallowed = false;
  // If `EUnexpectedUi` derived from `Exception`, the inner handler would take it. Reaching the
  // outer one shows that application code catching `Exception` cannot hide a missing answer.
  try {
    try {
      MessageDlg("¿Sin respuesta?", TMsgDlgType::mtConfirmation, {mbYes, mbNo});
    } catch (const Exception&) {
      swallowed = true;
    }
  } catch (const EUnexpectedUi&) {
  }
  EXPECT_FALSE(swallowed);
  // A queued answer that expects another question fails too.
  ui.AnswerQuestion(mrYes, "vacaciones");
  EXPECT_THROW(MessageDlg("¿Contratos?", TMsgDlgType::mtConfirmation, {mbYes, mbNo}),
               EUnexpectedUi);
  // And an answer that is not one of the buttons.
  ui.AnswerQuestion(mrCancel);
  EXPECT_THROW(MessageDlg("¿Seguro?", TMsgDlgType::mtConfirmation, {mbYes, mbNo}), EUnexpectedUi);
  EXPECT_EQ(ui.Failures().size(), 3u);

  std::vector<std::string> texts = ui.MessageTexts();
  // One plain message, two answered questions and three failed ones make 6: a box is recorded even
  // when answering it raises.
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(texts[0], "Función ejecutada exitosamente");
  // The caption has three sources: `ShowMessage` uses the application title, `MessageDlg` a word
  // for the dialog type, and `MessageBox` its own argument.
  EXPECT_EQ(ui.Messages()[0].Caption, "Incapacidades");
  EXPECT_EQ(ui.Messages()[1].Caption, "Confirm");
  EXPECT_EQ(ui.Messages()[2].Caption, "Incapacidades. ");
  EXPECT_EQ(ui.Messages()[2].Kind, TMsgDlgType::mtConfirmation);
  ui.Clear();
}

// Each row combines a button set, an icon and a default button in one flag word. Without an icon
// the kind is `mtCustom`; without `MB_DEFBUTTON2` the first button is the default, and with it
// `MB_YESNO` gives `mbNo`.
TEST_F(AppTest, MessageBoxFlagsGiveButtonsKindAndDefault) {
  struct {
    int flags;
    TMsgDlgButtons buttons;
    TMsgDlgType kind;
    TMsgDlgBtn def;
  } cases[] = {
      {MB_OK, {mbOK}, TMsgDlgType::mtCustom, mbOK},
      {MB_OK | MB_ICONWARNING, {mbOK}, TMsgDlgType::mtWarning, mbOK},
      {MB_OKCANCEL | MB_ICONERROR, {mbOK, mbCancel}, TMsgDlgType::mtError, mbOK},
      {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2,
       {mbYes, mbNo},
       TMsgDlgType::mtConfirmation,
       mbNo},
      {MB_YESNOCANCEL | MB_ICONINFORMATION,
       {mbYes, mbNo, mbCancel},
       TMsgDlgType::mtInformation,
       mbYes},
  };
  // Takes over as host when constructed, keeps a copy of the last request and answers with its
  // last button. Every request must therefore carry at least one button, as `back()` on an empty
  // list is undefined.
  class Capture : public TScriptedUiHost {
   public:
    TMessageRequest last;
    TModalResult ShowMessageBox(const TMessageRequest& r) override {
      last = r;
      return ModalResultOf(r.Buttons.back());
    }
  } capture;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    int id = Application().MessageBox("texto", "título", c.flags);
    EXPECT_EQ(capture.last.Buttons, c.buttons);
    EXPECT_EQ(capture.last.Kind, c.kind);
    EXPECT_EQ(capture.last.DefaultButton, c.def);
    EXPECT_EQ(capture.last.Caption, "título");
    EXPECT_EQ(id, ModalResultOf(c.buttons.back()));
  }
  // `capture` is a local, so the fixture's host is put back while both still exist.
  Application().SetHost(&ui);
}

// The first click sets `mrOk`, but the close query lowers `refusals` from 1 to 0 and vetoes it, so
// the form stays open. The second click finds 0 and closes. `OnClick` runs both times, hence two
// log entries.
TEST_F(AppTest, ButtonsCloseQueryAndCloseDecideTheModalResult) {
  Dialog d;
  int refusals = 1;
  d.form.OnCloseQuery = [&](TComponent*, bool& can) {
    if (refusals > 0) {
      --refusals;
      can = false;
    }
  };
  std::vector<std::string> log;
  d.ok->OnClick = [&](TComponent*) { log.push_back("ok clicked"); };
  // The first accept is refused by OnCloseQuery; a second one, posted, closes the dialog.
  ui.AnswerModal("FrmTipoReporte", [&](TForm&) {
    UserClick(d.ok);
    // Returning `mrNone` keeps the dialog open, so this click is delivered by the modal loop after
    // the action has ended.
    Application().Post([&] { UserClick(d.ok); });
    return mrNone;
  });
  EXPECT_EQ(d.form.ShowModal(), mrOk);
  EXPECT_EQ(log, (std::vector<std::string>{"ok clicked", "ok clicked"}));

  ui.AnswerModal("FrmTipoReporte", [](TForm& f) {
    // Closing the form without a button counts as cancelling.
    f.Close();
    return mrNone;
  });
  EXPECT_EQ(d.form.ShowModal(), mrCancel);

  d.form.Show();
  // A form that is already visible cannot be shown modally.
  EXPECT_THROW(d.form.ShowModal(), EInvalidOperation);
  d.form.Hide();
}

TEST_F(AppTest, EnterAndEscapePressTheDefaultAndCancelButtons) {
  Dialog d;
  d.ok->Default = true;
  d.cancel->Cancel = true;
  auto* edt = NewComponent<TEdit>(&d.form, "edtBusqueda");
  edt->SetParent(&d.form);
  // The buttons were created first, so the edit is moved to the front of the tab order to receive
  // the initial focus.
  edt->SetTabOrder(0);
  std::string typed;
  // The key is logged before it is zeroed, so the swallowed 'x' still shows up in `typed`. Enter
  // also passes through the edit before it presses the default button, which gives "xa\r".
  edt->OnKeyPress = [&](TComponent*, char& key) {
    typed += key;
    if (key == 'x') key = 0;  // swallowed
  };
  ui.AnswerModal("FrmTipoReporte", [&](TForm& f) {
    EXPECT_EQ(f.FocusedControl(), edt);
    EXPECT_TRUE(f.UserKeyPress('x'));
    EXPECT_FALSE(f.UserKeyPress('a'));  // nothing uses it after the edit
    EXPECT_TRUE(f.UserKeyPress('\r'));
    return mrNone;
  });
  EXPECT_EQ(d.form.ShowModal(), mrOk);
  EXPECT_EQ(typed, "xa\r");
  ui.AnswerModal("FrmTipoReporte", [&](TForm& f) {
    f.UserKeyPress(27);
    return mrNone;
  });
  EXPECT_EQ(d.form.ShowModal(), mrCancel);
  EXPECT_EQ(d.form.ActiveControl(), d.cancel);  // the click took the focus
}

TEST_F(AppTest, AScriptedActionThatRaisesIsShownAndCancelsTheDialog) {
  Dialog d;
  d.ok->OnClick = [](TComponent*) { throw Exception("[Error en VARIABLES][Linea (1) vacia ]"); };
  // With no modal result on the button, the click itself cannot close the dialog. The exception
  // leaves the action before `return mrOk`, so the dialog ends with `mrCancel`.
  d.ok->ModalResult = mrNone;
  ui.AnswerModal("FrmTipoReporte", [&](TForm&) {
    d.ok->Click();
    return mrOk;
  });
  EXPECT_EQ(d.form.ShowModal(), mrCancel);
  EXPECT_EQ(ui.MessageTexts(TMsgDlgType::mtError),
            std::vector<std::string>{"[Error en VARIABLES][Linea (1) vacia ]"});
}

// Covers both an empty script and an answer queued for another form. Raising is what keeps
// `ShowModal` from waiting for an event that nobody will post.
TEST_F(AppTest, AnUnexpectedModalFormFailsWithoutHanging) {
  Dialog d;
  EXPECT_THROW(d.form.ShowModal(), EUnexpectedUi);
  EXPECT_FALSE(d.form.Visible());
  ui.AnswerModal("OtraForma", mrOk);
  EXPECT_THROW(d.form.ShowModal(), EUnexpectedUi);
  EXPECT_EQ(ui.Failures().size(), 2u);
  ui.Clear();
}

// The modal loop ends on termination but leaves the terminated state set for the outer loop, which
// is why `Run` is still called afterwards.
TEST_F(AppTest, TerminateEndsAModalLoopWithCancel) {
  Dialog d;
  ui.AnswerModal("", nullptr);
  std::thread host([] {
    std::this_thread::sleep_for(10ms);
    Application().Terminate();
  });
  EXPECT_EQ(d.form.ShowModal(), mrCancel);
  host.join();
  Application().Run();  // returns at once and clears the terminated state
}

TEST_F(AppTest, FileAndDateChoicesComeFromTheScript) {
  TComponent owner;
  auto* save = NewComponent<TSaveDialog>(&owner, "SaveDialog1");
  ui.AnswerFile(std::string("/tmp/reporte.xlsx"));
  // An empty optional plays the user cancelling: `Execute` returns false and `FileName` keeps the
  // path from the earlier choice.
  ui.AnswerFile(std::nullopt);
  EXPECT_TRUE(save->Execute());
  EXPECT_EQ(save->FileName, "/tmp/reporte.xlsx");
  EXPECT_FALSE(save->Execute());
  EXPECT_EQ(save->FileName, "/tmp/reporte.xlsx");
  TDateTime date = 0;
  ui.AnswerDate(45000.0);
  EXPECT_TRUE(Application().Host().ChooseDate({"Fecha", 0}, date));
  EXPECT_EQ(date, 45000.0);
  EXPECT_THROW(Application().Host().ChooseDate({"Fecha", 0}, date), EUnexpectedUi);
  EXPECT_EQ(ui.PendingAnswers(), 0u);
  ui.Clear();
}

// A host that answers as a browser does: the question goes out, the logic thread keeps running
// events in a nested loop, and the answer arrives as an event posted by another thread.
class TBrowserLikeHost : public UiHost {
 public:
  TModalResult ShowMessageBox(const TMessageRequest& request) override {
    asked.push_back(request.Text);
    if (!request.IsQuestion()) return mrOk;
    TModalResult answer = mrNone;
    // The thread only posts; the assignment to `answer` runs on the logic thread inside
    // `RunUntil`. The empty event leaves `answer` at `mrNone`, so the condition stays false and
    // the loop goes on to the second event.
    threads.emplace_back([&answer] {
      std::this_thread::sleep_for(10ms);
      Application().Post([] {});  // an unrelated event first: it runs while the question waits
      Application().Post([&answer] { answer = mrYes; });
    });
    Application().RunUntil([&] { return answer != mrNone || Application().Terminated(); });
    // Termination can end the wait with no answer, which is reported as a cancel.
    return answer == mrNone ? mrCancel : answer;
  }
  void ModalStarted(TForm&) override {}
  bool ChooseFile(const TFileRequest&, std::string&) override { return false; }
  bool ChooseDate(const TDateRequest&, TDateTime&) override { return false; }
  // Destroying a `std::thread` that is still joinable ends the process, so each one is joined
  // first.
  ~TBrowserLikeHost() override {
    for (auto& t : threads) t.join();
  }
  std::vector<std::string> asked;
  std::vector<std::thread> threads;
};

TEST(NestedQuestion, AQuestionInsideAnEventWaitsForItsAnswerWhileOtherEventsRun) {
  TBrowserLikeHost host;
  Application().SetHost(&host);
  std::vector<std::string> log;
  Application().Post([&] {
    log.push_back("rule starts");
    TModalResult r = MessageDlg("La incapacidad ya se encuentra acumulada, Desea continuar ?",
                                TMsgDlgType::mtConfirmation, {mbYes, mbNo});
    log.push_back(r == mrYes ? "answered yes" : "answered other");
    Application().Terminate();
  });
  Application().Run();
  // `host` is a local, so the application must let go of it before the test returns.
  Application().SetHost(nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"rule starts", "answered yes"}));
  EXPECT_EQ(host.asked.size(), 1u);
  EXPECT_EQ(Application().PendingEvents(), 0u);
}

TEST(HeadlessHost, RefusesToGuessAnswers) {
  THeadlessUiHost host;
  TMessageRequest q;
  q.Text = "¿Desea continuar?";
  q.Buttons = {mbYes, mbNo};
  // Unlike the scripted host's error, this one can be caught as `Exception`. A message with no
  // buttons set is not a question and gets `mrOk`.
  EXPECT_THROW(host.ShowMessageBox(q), Exception);
  TMessageRequest m;
  m.Text = "hecho";
  EXPECT_EQ(host.ShowMessageBox(m), mrOk);
}

}  // namespace
}  // namespace zn
