/*
 * Defines an empty component and its global pointer, initially null.
 */
#include "screens/dtm_reporte.h"

namespace zn {

TDtmReporte* DtmReporte = nullptr;

TDtmReporte::TDtmReporte() = default;
TDtmReporte::~TDtmReporte() = default;

}  // namespace zn
