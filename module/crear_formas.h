// The module's forms and data modules: created by the load in a fixed order, released by the
// unload in another, each only if the module created it.
#pragma once

namespace zn {

class TfrmFormaMaestro;

// The main form once the load has created it; the resize entry points act on it.
extern TfrmFormaMaestro* gFrmPrincipal;

// Creates, through the application object (which owns them), in this order: TDtmGnLibre into
// DtmGnLibre, TDtmNmIncap into DtmNmIncap, TDtmReporte into DtmReporte, TfrmNmIncap into
// frmNmIncap, TFrmPuImage into FrmPuImage, TFrmTipoReporte into FrmTipoReporte, TCaptura into
// Captura; then gFrmPrincipal := frmNmIncap. Each instance's creation handler runs as it is
// created (a form's OnCreate right after its constructor). DtmGnLibre and FrmPuImage are shared
// variables of the host: when one already holds an instance (another module made it), the
// module uses it and does not create, nor later free, its own.
//
// An error leaves at once: the instance whose creation failed is freed and its variable stays
// empty; the ones created before stay alive for the unload.
void CrearFormas();

// Frees, in this order and each only if the module created it and it is still there: Captura,
// FrmTipoReporte, FrmPuImage, DtmReporte, DtmGnLibre, frmNmIncap (closed first, with
// gFrmPrincipal) and DtmNmIncap; each variable is cleared as its instance goes, so a second
// call frees nothing. The host's FrmGnArchi is not the module's (the module never stores an
// instance there) and is left alone. An error of one instance's close or release is reported
// through the default handler and the others are still released.
void LiberarFormas();

// True while any instance the module created is alive.
bool FormasCreadas();

}  // namespace zn
