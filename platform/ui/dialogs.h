// Message dialogs and the file dialog components, all answered through the UiHost.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/component.h"
#include "platform/ui/form.h"
#include "platform/ui/ui_host.h"

namespace zn {

// A message with the kind's standard caption ("Confirm" for mtConfirmation; the application
// title for mtCustom); returns the modal result of the chosen button. The default button is the
// first of OK, Yes among `buttons`, else the first one.
//   if (MessageDlg("¿Desea continuar?", TMsgDlgType::mtConfirmation, {mbYes, mbNo}) == mrYes)
TModalResult MessageDlg(std::string_view text, TMsgDlgType kind, const TMsgDlgButtons& buttons,
                        int helpContext = 0);
// The same with an explicit caption.
TModalResult MessageDlgCaption(std::string_view caption, std::string_view text, TMsgDlgType kind,
                               const TMsgDlgButtons& buttons, int helpContext = 0);
// An OK box with the application title as caption.
void ShowMessage(std::string_view text);

// File dialogs. Execute asks the host; on acceptance FileName holds the chosen path.
class TOpenDialog : public TComponent {
 public:
  const char* ClassName() const override { return "TOpenDialog"; }
  std::string FileName;
  std::string Filter;
  std::string DefaultExt;
  std::string InitialDir;
  std::string Title;
  bool Execute();

 protected:
  virtual bool IsSave() const { return false; }
};

class TSaveDialog : public TOpenDialog {
 public:
  const char* ClassName() const override { return "TSaveDialog"; }

 protected:
  bool IsSave() const override { return true; }
};

}  // namespace zn
