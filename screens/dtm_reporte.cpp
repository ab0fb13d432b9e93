/*
 * Prepares the two incapacity reports and sends them to the preview or the printer. The
 * constructor builds both layouts and then declares their variables; each GenerarReporte call
 * binds the data sets again, drops the old pages, prepares the report, and shows or prints it.
 * When a report needs a variable, the engine calls back into frxRptNmIncapGetValue, which takes
 * its answers from the main form, the session and the incapacity data module. That data module is
 * reached through the global DtmNmIncap, so it must exist when a report runs, though not when this
 * object is built.
 */
#include "screens/dtm_reporte.h"

#include "platform/data/client_dataset.h"
#include "platform/host/session.h"
#include "platform/report/report.h"
#include "platform/ui/application.h"
#include "records/dtm_nm_incap.h"
#include "rtl/sys_utils.h"
#include "screens/an_filtro.h"
#include "screens/frm_nm_incap.h"

namespace zn {

TDtmReporte* DtmReporte = nullptr;

namespace {

// The hourglass while a report is prepared (the page shows its progress meanwhile).
class TCursorEspera {
 public:
  TCursorEspera() : old_(Screen().Cursor()) { Screen().SetCursor(crHourGlass); }
  // Restoring in the destructor also covers a PrepareReport that throws, so a cancelled
  // preparation does not leave the hourglass on.
  ~TCursorEspera() { Screen().SetCursor(old_); }

 private:
  TCursor old_;
};

}  // namespace

TDtmReporte::TDtmReporte()
    : frx_rpt_nm_incap_(std::make_unique<TReport>()),
      frx_rpt_nm_incap_corre_(std::make_unique<TReport>()) {
  CrearReporteEstandar(*frx_rpt_nm_incap_);
  CrearReporteCorreccion(*frx_rpt_nm_incap_corre_);
  DeclararVariables(*frx_rpt_nm_incap_, true);
  DeclararVariables(*frx_rpt_nm_incap_corre_, false);
}

TDtmReporte::~TDtmReporte() = default;

void TDtmReporte::DeclararVariables(TReport& r, bool estandar) {
  const char* const globales[] = {
      "gStCodUsua", "gStDateFormat", "gStNomProg", "gStEmpresaPromotoraDeSalud",
      "gStFondoDePensiones", "gStFondoDeCesantias", "gStDeRiesgosProfesionales", "gStBanco",
      "gStCorporacion", "gStCajaDePrevisionSocial", "gStCajaDeCompensacionFamiliar",
      "gStIntegralDeRiesgos", "gStCuotasPartesPensionales", "gStAporteVoluntarioPension",
      "gStPensionVoluntaria1", "gStAhorroParaElFomentoConstruccion", "gStFomentoConstruccion1",
      "gStFomentoConstruccion2", "gStFiltQBE"};
  for (const char* name : globales) {
    std::string n = name;
    // The correction report gets just these four text variables; a name such as gStBanco is
    // declared for the standard report alone.
    if (estandar || n == "gStCodUsua" || n == "gStDateFormat" || n == "gStNomProg" ||
        n == "gStFiltQBE")
      r.SetVariable(n, Variant(std::string()));
  }
  r.SetVariable("gSmCodEmpr", Variant(0));
  // The callback holds a bare this, which stays valid because the module owns both reports and
  // they are destroyed with it.
  r.OnGetValue = [this](const std::string& name, Variant& value) {
    frxRptNmIncapGetValue(name, value);
  };
}

TDtmNmIncap& TDtmReporte::EnlazarDatos() {
  if (!DtmNmIncap) throw Exception("El módulo de datos de incapacidades no existe");
  TDtmNmIncap& dtm = *DtmNmIncap;
  frx_rpt_nm_incap_->AddDataSet("FDBNmConce", dtm.QryNmIncap);
  frx_rpt_nm_incap_->AddDataSet("QryGnEmpre", dtm.Qry_GnEmpre);
  frx_rpt_nm_incap_corre_->AddDataSet("QryGnEmpre", dtm.Qry_GnEmpre);
  frx_rpt_nm_incap_corre_->AddDataSet("QryNmIncap", dtm.QryNmIncap);
  // The header's company row follows the company the list shows.
  SClientDataSet& empre = *dtm.Qry_GnEmpre;
  TParam& p = empre.ParamByName("P_COD_EMPR");
  // With the query open and its parameter equal to the Tag, the row is kept; a closed query, a
  // null parameter or another company causes a reopening.
  if (!empre.Active() || p.IsNull() || p.AsInteger() != Application().Tag()) {
    empre.Close();
    p.SetAsInteger(Application().Tag());
    empre.Open();
  }
  return dtm;
}

void TDtmReporte::GenerarReporte(const std::string& pStAccion, int pInTipReporte) {
  EnlazarDatos();
  TReport& r = pInTipReporte == 0 ? *frx_rpt_nm_incap_ : *frx_rpt_nm_incap_corre_;
  if (pInTipReporte == 0) OcultarCamposProtegidos();
  // The previous prepared report goes first; the preview (or the printer) gets the new one.
  r.ClearPreparedPages();
  {
    // The inner block ends the hourglass before the preview opens or printing starts.
    TCursorEspera espera;
    r.PrepareReport();
  }
  // The comparison is exact, so a lowercase "p" goes to the printer.
  if (pStAccion == "P") {
    r.ShowPreview();
    return;
  }
  try {
    r.Print();
  } catch (const EReportError& e) {
    throw Exception("No se pudo imprimir el reporte: " + e.Message());
  }
}

void TDtmReporte::OcultarCamposProtegidos() {
  if (!DtmNmIncap || !DtmNmIncap->QryGnPronc) return;
  SClientDataSet& pronc = *DtmNmIncap->QryGnPronc;
  if (!pronc.Active() || pronc.IsEmpty()) return;
  for (TReportObject* object : frx_rpt_nm_incap_->AllObjects()) {
    // The kind test is what makes the static_cast below valid, since the report also holds
    // pictures, lines and bands.
    if (object->Kind() != TReportObjectKind::okMemo) continue;
    auto* memo = static_cast<TReportMemo*>(object);
    if (UpperCase(memo->DataField) == "COD_DIAR") memo->Visible = false;
  }
}

void TDtmReporte::frxRptNmIncapGetValue(const std::string& VarName, Variant& Value) {
  if (VarName == "gStNomProg") {
    Value = Variant(std::string("ZNmIncap"));
  } else if (VarName == "gStCodUsua") {
    Value = Variant(frmNmIncap ? frmNmIncap->gStCodUsua : gStCodiUsua);
  } else if (VarName == "gStFiltQBE") {
    if (!DtmNmIncap) throw Exception("El módulo de datos de incapacidades no existe");
    TDtmNmIncap& dtm = *DtmNmIncap;
    // QryGnEmpre is a different query from the Qry_GnEmpre of EnlazarDatos, with its own parameter
    // name, so it needs its own company check.
    SClientDataSet& empre = *dtm.QryGnEmpre;
    TParam& p = empre.ParamByName("PSM_COD_EMPR");
    if (!empre.Active() || p.IsNull() || p.AsInteger() != Application().Tag()) {
      empre.Close();
      p.SetAsSmallInt(int16_t(Application().Tag()));
      empre.Open();
    }
    const int16_t empresa = int16_t(empre.FieldByName("COD_EMPR").AsInteger());
    const int16_t pais = int16_t(empre.FieldByName("PAI_EMPR").AsInteger());
    auto describer = std::make_unique<TZAnFiltro>();
    Value = Variant(describer->AnalizarFiltro(dtm.QryNmIncap->RemoteServer(), *dtm.QryNmIncap,
                                              empresa, pais, "WHERE"));
  }
}

}  // namespace zn
