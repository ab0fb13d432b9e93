/*
 * Packs message and file dialog calls into request records and hands them to the application's
 * UiHost, which supplies the answer. Each message function ends in MessageDlgCaption, so the
 * fallback to a lone OK button and the choice of default button are made in one place.
 */
#include "platform/ui/dialogs.h"

#include <algorithm>

#include "platform/ui/application.h"

namespace zn {

namespace {
TMsgDlgBtn DefaultOf(const TMsgDlgButtons& buttons) {
  // The outer loop runs over the candidates, so OK beats Yes whatever the caller's order: {mbNo,
  // mbYes} gives mbYes, {mbNo} falls through to its front.
  for (TMsgDlgBtn b : {mbOK, mbYes})
    if (std::find(buttons.begin(), buttons.end(), b) != buttons.end()) return b;
  return buttons.empty() ? mbOK : buttons.front();
}
}  // namespace

TModalResult MessageDlgCaption(std::string_view caption, std::string_view text, TMsgDlgType kind,
                               const TMsgDlgButtons& buttons, int helpContext) {
  TMessageRequest r;
  r.Text = std::string(text);
  r.Caption = std::string(caption);
  r.Kind = kind;
  r.Buttons = buttons.empty() ? TMsgDlgButtons{mbOK} : buttons;
  r.DefaultButton = DefaultOf(r.Buttons);
  r.HelpContext = helpContext;
  return Application().Host().ShowMessageBox(r);
}

TModalResult MessageDlg(std::string_view text, TMsgDlgType kind, const TMsgDlgButtons& buttons,
                        int helpContext) {
  std::string caption =
      kind == TMsgDlgType::mtCustom ? Application().Title : std::string(MsgDlgTypeName(kind));
  return MessageDlgCaption(caption, text, kind, buttons, helpContext);
}

void ShowMessage(std::string_view text) {
  MessageDlgCaption(Application().Title, text, TMsgDlgType::mtCustom, {mbOK});
}

bool TOpenDialog::Execute() {
  TFileRequest r;
  r.Save = IsSave();
  r.Title = Title;
  r.Filter = Filter;
  r.DefaultExt = DefaultExt;
  r.InitialDir = InitialDir;
  r.FileName = FileName;
  std::string chosen;
  // A refusal leaves FileName as it was, because the host writes into a local.
  if (!Application().Host().ChooseFile(r, chosen)) return false;
  FileName = chosen;
  return true;
}

}  // namespace zn
