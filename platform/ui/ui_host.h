// UiHost: the one port through which the module talks to a person.
//
// Every message box, Yes/No question, modal dialog, file choice and date choice goes through
// the UiHost installed in the application object. The web host installs one that forwards to the
// browser; tests install a TScriptedUiHost (scripted_ui_host.h) that answers from a queue.
//
// A host that has to wait for a person answers inside the call, on the logic thread, by running
// the application's nested loop until the answer event has arrived:
//   TModalResult answer = mrNone;
//   SendToBrowser(request, /*on reply, posted:*/ [&](TModalResult r) { answer = r; });
//   Application().RunUntil([&] { return answer != mrNone || Application().Terminated(); });
// so other queued events keep running while the question is open, as on the desktop.
#pragma once

#include <string>
#include <vector>

#include "rtl/date_time.h"

namespace zn {

class TForm;
using TModalResult = int;

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn {
  mbYes,
  mbNo,
  mbOK,
  mbCancel,
  mbAbort,
  mbRetry,
  mbIgnore,
  mbAll,
  mbNoToAll,
  mbYesToAll,
  mbHelp,
  mbClose
};
// The buttons of a message, in the order given.
using TMsgDlgButtons = std::vector<TMsgDlgBtn>;

// The modal result a button gives (mbYes -> mrYes ...; mbHelp gives mrNone).
TModalResult ModalResultOf(TMsgDlgBtn button);
// "Warning", "Error", "Information", "Confirm", "" for mtCustom.
const char* MsgDlgTypeName(TMsgDlgType kind);

struct TMessageRequest {
  std::string Text;
  std::string Caption;
  TMsgDlgType Kind = TMsgDlgType::mtInformation;
  TMsgDlgButtons Buttons{mbOK};
  TMsgDlgBtn DefaultButton = mbOK;
  int HelpContext = 0;
  // A message that asks for a choice (more than one button).
  bool IsQuestion() const { return Buttons.size() > 1; }
};

struct TFileRequest {
  bool Save = false;  // a save dialog (else open)
  std::string Title;
  std::string Filter;  // "Excel|*.xlsx|All|*.*"
  std::string DefaultExt;
  std::string InitialDir;
  std::string FileName;  // proposed name
};

struct TDateRequest {
  std::string Caption;
  TDateTime Initial = 0;
};

class UiHost {
 public:
  virtual ~UiHost() = default;
  // Shows the message and returns the modal result of the button the person chose; a closed
  // question answers mrCancel (or mrNo when it has no Cancel button).
  virtual TModalResult ShowMessageBox(const TMessageRequest& request) = 0;
  // `form` is shown modally; the host may set its ModalResult at once (a test does), or leave
  // it to events posted later (the browser does). Raising here aborts ShowModal.
  virtual void ModalStarted(TForm& form) = 0;
  // The modal loop of `form` has ended (the form is about to hide).
  virtual void ModalEnded(TForm& /*form*/) {}
  // True with the chosen path in `fileName`; false when the person cancelled.
  virtual bool ChooseFile(const TFileRequest& request, std::string& fileName) = 0;
  // True with the chosen date in `date`; false when cancelled.
  virtual bool ChooseDate(const TDateRequest& request, TDateTime& date) = 0;
};

// The host the application uses until another is installed: messages go to standard error and
// are answered mrOk; a question, a modal dialog or a choice raises Exception "No user interface
// is attached to answer: <text>", since nobody can answer it and guessing could change data.
class THeadlessUiHost : public UiHost {
 public:
  TModalResult ShowMessageBox(const TMessageRequest& request) override;
  void ModalStarted(TForm& form) override;
  bool ChooseFile(const TFileRequest& request, std::string& fileName) override;
  bool ChooseDate(const TDateRequest& request, TDateTime& date) override;
};

}  // namespace zn
