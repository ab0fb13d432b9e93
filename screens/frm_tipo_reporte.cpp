/*
 * Builds a small modal dialog in code, with a radio group and two buttons whose ModalResult closes
 * it, so that the caller reads the result of the modal call and then the chosen item.
 */
#include "screens/frm_tipo_reporte.h"

#include "platform/ui/std_controls.h"

namespace zn {

TFrmTipoReporte* FrmTipoReporte = nullptr;

TFrmTipoReporte::TFrmTipoReporte() {
  SetCaption("Opciones Reporte");
  BorderStyle = TFormBorderStyle::bsDialog;
  Position = TPosition::poMainFormCenter;
  SetBounds(0, 0, 260, 150);

  RgpTipoReporte = NewComponent<TRadioGroup>(this, "RgpTipoReporte");
  RgpTipoReporte->SetParent(this);
  RgpTipoReporte->SetBounds(8, 8, 236, 70);
  RgpTipoReporte->SetCaption("Tipo Reporte");
  // The order of the Add calls fixes each ItemIndex, so a new item belongs at the end.
  RgpTipoReporte->Items().Add("Reporte Estándar");
  RgpTipoReporte->Items().Add("Reporte Correción");

  BtnAceptar = NewComponent<TBitBtn>(this, "BtnAceptar");
  BtnAceptar->SetParent(this);
  BtnAceptar->SetBounds(40, 86, 85, 25);
  BtnAceptar->SetCaption("Aceptar");
  BtnAceptar->ModalResult = mrOk;
  // Enter presses this button, and Escape presses the one with Cancel set.
  BtnAceptar->Default = true;

  BtnCancelar = NewComponent<TBitBtn>(this, "BtnCancelar");
  BtnCancelar->SetParent(this);
  BtnCancelar->SetBounds(135, 86, 85, 25);
  BtnCancelar->SetCaption("Cancelar");
  BtnCancelar->ModalResult = mrCancel;
  BtnCancelar->Cancel = true;
}

TFrmTipoReporte::~TFrmTipoReporte() = default;

}  // namespace zn
