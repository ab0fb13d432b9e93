/*
 * Lays out the fixed attachment dialog and its two buttons, which the form owns.
 */
#include "platform/host/gn_archi.h"

#include "platform/ui/std_controls.h"

namespace zn {

TFrmGnArchi::TFrmGnArchi() {
  SetCaption("Archivos Adjuntos");
  SetBounds(0, 0, 520, 320);
  Position = TPosition::poScreenCenter;
  BorderStyle = TFormBorderStyle::bsDialog;
  BtnArchivo = NewComponent<TBitBtn>(this, "BtnArchivo");
  BtnArchivo->SetParent(this);
  BtnArchivo->SetCaption("Ver Archivo");
  BtnArchivo->SetBounds(16, 270, 110, 28);
  // Stays disabled until the program's rules find attachments.
  BtnArchivo->SetEnabled(false);
  BtnCerrar = NewComponent<TBitBtn>(this, "BtnCerrar");
  BtnCerrar->SetParent(this);
  BtnCerrar->SetCaption("Cerrar");
  BtnCerrar->SetBounds(394, 270, 110, 28);
  // The modal result ends ShowModal without a click handler, and Cancel lets Esc do the same.
  BtnCerrar->ModalResult = mrClose;
  BtnCerrar->Cancel = true;
}

TFrmGnArchi::~TFrmGnArchi() = default;

}  // namespace zn
