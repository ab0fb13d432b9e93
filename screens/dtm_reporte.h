// TDtmReporte: the report data module of the incapacity list (the standard report per employee
// and the correction report per paying entity). Created once by the load, after the incapacity
// data module and before the main form, which registers it for the preview; freed by the unload.
//
// Both reports run over the rows the main screen lists (DtmNmIncap's QryNmIncap), in the order
// it shows them, and print whatever its fields hold (the calculated display fields included,
// computed row by row by the data module's calculated-fields handler). They read the rows in
// place: preparing a report never moves the list's current record, never runs its scroll
// events or the screen's field rules, and leaves an edit in progress as it was.
//
// Report data sets (user names, as the layouts refer to them):
//   "FDBNmConce"  QryNmIncap (the standard report's rows)
//   "QryNmIncap"  QryNmIncap (the correction report's rows)
//   "QryGnEmpre"  the data module's Qry_GnEmpre (name, tax number, logo of the current company)
// Variables answered by the module (frxRptNmIncapGetValue): gStNomProg "ZNmIncap", gStCodUsua
// the main form's user code, gStFiltQBE the readable filter (TZAnFiltro, built anew each time
// it is asked for). The other declared variables keep their empty defaults.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/component.h"
#include "rtl/variant.h"

namespace zn {

class TReport;
class TDtmNmIncap;

class TDtmReporte : public TComponent {
 public:
  TDtmReporte();
  ~TDtmReporte() override;
  const char* ClassName() const override { return "TDtmReporte"; }

  // "P" previews (through the host's preview; without one the prepared pages stay in the
  // report), any other text prints on the default printer. Type 0 is the standard report (its
  // protected columns hidden first, OcultarCamposProtegidos), any other the correction report.
  // Errors of the engine, the server and the parser propagate; a cancelled preparation raises
  // EAbort. Needs the load's DtmNmIncap.
  void GenerarReporte(const std::string& pStAccion, int pInTipReporte);

  // The variable callback of both reports (names compared exactly; others keep `Value`).
  void frxRptNmIncapGetValue(const std::string& VarName, Variant& Value);

  // The report definitions (owned).
  TReport& frxRptNmIncap() { return *frx_rpt_nm_incap_; }
  TReport& FrxRptNmIncapCorre() { return *frx_rpt_nm_incap_corre_; }

 private:
  // Hides the standard report's diagnosis memos (data field COD_DIAR) when the data module's
  // QryGnPronc holds a row; nothing shows them again until the unload.
  void OcultarCamposProtegidos();
  // Points the report data sets at the load's data module and puts Qry_GnEmpre on the current
  // company.
  TDtmNmIncap& EnlazarDatos();
  // The two layouts (dtm_reporte_layouts.cpp).
  void CrearReporteEstandar(TReport& r);
  void CrearReporteCorreccion(TReport& r);
  // Declares the variables of a report and binds its callback.
  void DeclararVariables(TReport& r, bool estandar);

  std::unique_ptr<TReport> frx_rpt_nm_incap_;
  std::unique_ptr<TReport> frx_rpt_nm_incap_corre_;
};

// The instance the load creates (nullptr outside a load).
extern TDtmReporte* DtmReporte;

}  // namespace zn
