// TFrmTipoReporte: the dialog that asks which report to print. Created once by the load, so the
// chosen item stays chosen for the next report until the unload; no item is chosen at first.
//   RgpTipoReporte.ItemIndex: 0 "Reporte Estándar", 1 "Reporte Correción", -1 none.
//   BtnAceptar closes the dialog with mrOk, BtnCancelar with mrCancel.
#pragma once

#include "platform/ui/form.h"

namespace zn {

class TRadioGroup;
class TBitBtn;

class TFrmTipoReporte : public TForm {
 public:
  TFrmTipoReporte();
  ~TFrmTipoReporte() override;
  const char* ClassName() const override { return "TFrmTipoReporte"; }

  TRadioGroup* RgpTipoReporte = nullptr;
  TBitBtn* BtnAceptar = nullptr;
  TBitBtn* BtnCancelar = nullptr;
};

// The instance the load creates (nullptr outside a load).
extern TFrmTipoReporte* FrmTipoReporte;

}  // namespace zn
