// TDtmReporte: the report data module of the incapacity list (the standard report per employee
// and the correction report per paying entity). Created once by the load, after the incapacity
// data module and before the main form, which registers it for the preview; freed by the unload.
#pragma once

#include "platform/ui/component.h"

namespace zn {

class TDtmReporte : public TComponent {
 public:
  TDtmReporte();
  ~TDtmReporte() override;
  const char* ClassName() const override { return "TDtmReporte"; }
};

// The instance the load creates (nullptr outside a load).
extern TDtmReporte* DtmReporte;

}  // namespace zn
