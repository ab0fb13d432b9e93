/*
 * Supplies the answers the application gets when no user interface is attached, along with the
 * tables that turn buttons and message kinds into results and captions. A message with at most one
 * button is written to standard error and answered at once with that button's modal result.
 * Anything that needs a real decision raises instead, so the output arguments of the file and date
 * choices are left untouched.
 */
#include "platform/ui/ui_host.h"

#include <cstdio>

#include "platform/ui/form.h"
#include "rtl/exceptions.h"

namespace zn {

TModalResult ModalResultOf(TMsgDlgBtn button) {
  switch (button) {
    case mbYes:
      return mrYes;
    case mbNo:
      return mrNo;
    case mbOK:
      return mrOk;
    case mbCancel:
      return mrCancel;
    case mbAbort:
      return mrAbort;
    case mbRetry:
      return mrRetry;
    case mbIgnore:
      return mrIgnore;
    case mbAll:
      return mrAll;
    case mbNoToAll:
      return mrNoToAll;
    case mbYesToAll:
      return mrYesToAll;
    case mbClose:
      return mrClose;
    case mbHelp:
      return mrNone;
  }
  // Reached only by a value outside the enumeration, which then counts as no answer, like mbHelp.
  return mrNone;
}

const char* MsgDlgTypeName(TMsgDlgType kind) {
  switch (kind) {
    case TMsgDlgType::mtWarning:
      return "Warning";
    case TMsgDlgType::mtError:
      return "Error";
    case TMsgDlgType::mtInformation:
      return "Information";
    case TMsgDlgType::mtConfirmation:
      return "Confirm";
    case TMsgDlgType::mtCustom:
      return "";
  }
  return "";
}

TModalResult THeadlessUiHost::ShowMessageBox(const TMessageRequest& request) {
  if (request.IsQuestion())
    throw Exception("No user interface is attached to answer: " + request.Text);
  std::fprintf(stderr, "[%s] %s\n", request.Caption.c_str(), request.Text.c_str());
  // The single button decides the answer: {mbClose} gives mrClose, and an empty list counts as
  // mbOK and gives mrOk.
  return ModalResultOf(request.Buttons.empty() ? mbOK : request.Buttons.front());
}

void THeadlessUiHost::ModalStarted(TForm& form) {
  throw Exception("No user interface is attached to answer: " + form.Caption());
}

bool THeadlessUiHost::ChooseFile(const TFileRequest& request, std::string&) {
  throw Exception("No user interface is attached to answer: " + request.Title);
}

bool THeadlessUiHost::ChooseDate(const TDateRequest& request, TDateTime&) {
  throw Exception("No user interface is attached to answer: " + request.Caption);
}

}  // namespace zn
