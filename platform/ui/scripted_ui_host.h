// TScriptedUiHost: the UiHost of tests.
//
// Logs every message (text, caption, kind, buttons, answer) and every modal dialog. Plain
// messages (one button) are answered with that button at once. Questions (more than one button),
// modal dialogs, file and date choices take their answers from queues, in order; when the queue
// is empty, or the next answer expects another text, the host records a failure and raises
// EUnexpectedUi, which is no zn::Exception, so business code that catches Exception lets it
// through. A test checks Failures() at its end (or uses ExpectNoFailures in a fixture).
//
//   TScriptedUiHost ui;                      // installs itself in Application() ...
//   ui.AnswerQuestion(mrYes, "acumulada");   // the next question must contain "acumulada"
//   ui.AnswerModal("FrmTipoReporte", [](TForm& f) { ...; return mrOk; });
//   ...                                      // ... and uninstalls itself when destroyed
//   EXPECT_TRUE(ui.Failures().empty());
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/form.h"
#include "platform/ui/ui_host.h"

namespace zn {

class EUnexpectedUi : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class TScriptedUiHost : public UiHost {
 public:
  struct TLoggedMessage {
    std::string Text;
    std::string Caption;
    TMsgDlgType Kind = TMsgDlgType::mtInformation;
    TMsgDlgButtons Buttons;
    TModalResult Answer = mrNone;
  };
  struct TLoggedModal {
    std::string FormName;
    std::string Caption;
    TModalResult Result = mrNone;  // filled when the loop ends
  };
  // Runs with the modal form shown; may set its controls and click its buttons. Returns the
  // modal result to set, or mrNone to leave the answer to events posted later (another thread).
  using TModalAction = std::function<TModalResult(TForm& form)>;

  // Installs itself as the application's host (install = false leaves the host alone).
  explicit TScriptedUiHost(bool install = true);
  ~TScriptedUiHost() override;

  // The next question is answered `answer`. With `expectText`, the question's text must
  // contain it (else a failure).
  void AnswerQuestion(TModalResult answer, std::string expectText = "");
  // The next modal form must be named `formName` (any when empty); `action` answers it.
  void AnswerModal(std::string formName, TModalAction action);
  // The next modal form is answered with `result` at once.
  void AnswerModal(std::string formName, TModalResult result);
  // The next file choice: a path, or std::nullopt for a cancel.
  void AnswerFile(std::optional<std::string> path);
  // The next date choice: a date, or std::nullopt for a cancel.
  void AnswerDate(std::optional<TDateTime> date);

  const std::vector<TLoggedMessage>& Messages() const { return messages_; }
  // The texts of the logged messages, in order.
  std::vector<std::string> MessageTexts() const;
  // The texts of the logged messages of one kind (mtError: what the default handler showed).
  std::vector<std::string> MessageTexts(TMsgDlgType kind) const;
  const std::vector<TLoggedModal>& Modals() const { return modals_; }
  const std::vector<std::string>& Failures() const { return failures_; }
  // Answers queued and never used.
  size_t PendingAnswers() const;
  // Forgets the logs, the failures and the queues.
  void Clear();

  TModalResult ShowMessageBox(const TMessageRequest& request) override;
  void ModalStarted(TForm& form) override;
  void ModalEnded(TForm& form) override;
  bool ChooseFile(const TFileRequest& request, std::string& fileName) override;
  bool ChooseDate(const TDateRequest& request, TDateTime& date) override;

 private:
  struct TQuestionAnswer {
    TModalResult Answer;
    std::string ExpectText;
  };
  struct TModalAnswer {
    std::string FormName;
    TModalAction Action;
  };
  [[noreturn]] void Fail(std::string what);

  bool installed_ = false;
  std::deque<TQuestionAnswer> questions_;
  std::deque<TModalAnswer> modal_answers_;
  std::deque<std::optional<std::string>> files_;
  std::deque<std::optional<TDateTime>> dates_;
  std::vector<TLoggedMessage> messages_;
  std::vector<TLoggedModal> modals_;
  std::vector<std::string> failures_;
};

}  // namespace zn
