/*
 * Plays the person at the screen from answers queued beforehand. The Answer* methods fill one
 * queue per kind of interaction, and the UiHost overrides take from the front of the matching
 * queue, so answers must be queued in the order the program will ask. A modal form passes through
 * two calls: ModalStarted logs it and applies its answer, and ModalEnded completes the log entry.
 * Whatever does not fit the script goes through Fail, which records it and throws.
 */
#include "platform/ui/scripted_ui_host.h"

#include "platform/ui/application.h"

namespace zn {

TScriptedUiHost::TScriptedUiHost(bool install) : installed_(install) {
  if (installed_) Application().SetHost(this);
}

TScriptedUiHost::~TScriptedUiHost() {
  // Uninstalls only while it is still the current host, so a host installed later stays in place.
  if (installed_ && &Application().Host() == this) Application().SetHost(nullptr);
}

void TScriptedUiHost::AnswerQuestion(TModalResult answer, std::string expectText) {
  questions_.push_back({answer, std::move(expectText)});
}

void TScriptedUiHost::AnswerModal(std::string formName, TModalAction action) {
  modal_answers_.push_back({std::move(formName), std::move(action)});
}

void TScriptedUiHost::AnswerModal(std::string formName, TModalResult result) {
  AnswerModal(std::move(formName), [result](TForm&) { return result; });
}

void TScriptedUiHost::AnswerFile(std::optional<std::string> path) {
  files_.push_back(std::move(path));
}

void TScriptedUiHost::AnswerDate(std::optional<TDateTime> date) {
  dates_.push_back(date);
}

std::vector<std::string> TScriptedUiHost::MessageTexts() const {
  std::vector<std::string> out;
  for (const auto& m : messages_) out.push_back(m.Text);
  return out;
}

std::vector<std::string> TScriptedUiHost::MessageTexts(TMsgDlgType kind) const {
  std::vector<std::string> out;
  for (const auto& m : messages_)
    if (m.Kind == kind) out.push_back(m.Text);
  return out;
}

size_t TScriptedUiHost::PendingAnswers() const {
  return questions_.size() + modal_answers_.size() + files_.size() + dates_.size();
}

void TScriptedUiHost::Clear() {
  questions_.clear();
  modal_answers_.clear();
  files_.clear();
  dates_.clear();
  messages_.clear();
  modals_.clear();
  failures_.clear();
}

void TScriptedUiHost::Fail(std::string what) {
  // Recorded before the throw, so Failures() still shows it if a caller swallows the exception.
  failures_.push_back(what);
  throw EUnexpectedUi(what);
}

TModalResult TScriptedUiHost::ShowMessageBox(const TMessageRequest& request) {
  TLoggedMessage m{request.Text, request.Caption, request.Kind, request.Buttons, mrNone};
  if (!request.IsQuestion()) {
    // A request without buttons is answered as if it had an OK button.
    m.Answer = ModalResultOf(request.Buttons.empty() ? mbOK : request.Buttons.front());
    messages_.push_back(m);
    return m.Answer;
  }
  // Logged before the checks, so a question that fails them still appears in Messages(), with
  // mrNone as its answer.
  messages_.push_back(m);
  if (questions_.empty()) Fail("Unexpected question: " + request.Text);
  TQuestionAnswer a = questions_.front();
  // The answer is used up even when one of the checks below rejects it.
  questions_.pop_front();
  if (!a.ExpectText.empty() && request.Text.find(a.ExpectText) == std::string::npos)
    Fail("Question \"" + request.Text + "\" does not contain \"" + a.ExpectText + "\"");
  bool offered = false;
  for (TMsgDlgBtn b : request.Buttons)
    if (ModalResultOf(b) == a.Answer) offered = true;
  if (!offered) Fail("Answer " + std::to_string(a.Answer) + " is not a button of: " + request.Text);
  messages_.back().Answer = a.Answer;
  return a.Answer;
}

void TScriptedUiHost::ModalStarted(TForm& form) {
  modals_.push_back({form.Name(), form.Caption(), mrNone});
  if (modal_answers_.empty()) {
    form.SetModalResult(mrCancel);  // no hang, whatever the caller does with the error
    Fail("Unexpected modal form: " + form.Name() + " \"" + form.Caption() + "\"");
  }
  TModalAnswer a = std::move(modal_answers_.front());
  // Taken off the queue before the action runs, so a second modal form opened by the action gets
  // the next answer.
  modal_answers_.pop_front();
  if (!a.FormName.empty() && a.FormName != form.Name()) {
    form.SetModalResult(mrCancel);
    Fail("Modal form " + form.Name() + " shown where " + a.FormName + " was expected");
  }
  if (!a.Action) return;
  try {
    TModalResult r = a.Action(form);
    // mrNone is not written, since the action may have clicked a button that already set the
    // form's result.
    if (r != mrNone) form.SetModalResult(r);
  } catch (const EUnexpectedUi&) {
    form.SetModalResult(mrCancel);
    throw;
  } catch (...) {
    // What the person did raised: shown by the default handler, as on the desktop. The script
    // has nothing more to say, so the dialog is cancelled rather than left waiting.
    Application().HandleException(std::current_exception());
    if (form.ModalResult() == mrNone) form.SetModalResult(mrCancel);
  }
}

void TScriptedUiHost::ModalEnded(TForm& form) {
  // Searches from the newest entry, because nested dialogs end innermost first and may share a
  // name.
  for (auto it = modals_.rbegin(); it != modals_.rend(); ++it)
    if (it->FormName == form.Name() && it->Result == mrNone) {
      // A form that ends without a result is logged as mrCancel; leaving mrNone would make the
      // entry look still open and match a later form of that name.
      it->Result = form.ModalResult() == mrNone ? mrCancel : form.ModalResult();
      break;
    }
}

bool TScriptedUiHost::ChooseFile(const TFileRequest& request, std::string& fileName) {
  if (files_.empty()) Fail("Unexpected file choice: " + request.Title);
  auto a = files_.front();
  files_.pop_front();
  // A scripted cancel leaves fileName as the caller passed it.
  if (!a) return false;
  fileName = *a;
  return true;
}

bool TScriptedUiHost::ChooseDate(const TDateRequest& request, TDateTime& date) {
  if (dates_.empty()) Fail("Unexpected date choice: " + request.Caption);
  auto a = dates_.front();
  dates_.pop_front();
  if (!a) return false;
  date = *a;
  return true;
}

}  // namespace zn
