#include "module/crear_formas.h"

#include <exception>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/host/forma_maestro.h"
#include "platform/host/gn_libre.h"
#include "platform/host/pu_image.h"
#include "platform/host/session.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"

#if ZN_HAVE_DTM_NM_INCAP
#include "records/dtm_nm_incap.h"
#endif
#if ZN_HAVE_DTM_REPORTE
#include "screens/dtm_reporte.h"
#endif
#if ZN_HAVE_FRM_NM_INCAP
#include "screens/frm_nm_incap.h"
#endif
#if ZN_HAVE_FRM_TIPO_REPORTE
#include "screens/frm_tipo_reporte.h"
#endif
#if ZN_HAVE_CAPTURA
#include "screens/captura.h"
#endif

namespace zn {

TfrmFormaMaestro* gFrmPrincipal = nullptr;

namespace {

// The instances this module created, so that the unload frees nothing else.
std::vector<TComponent*>& Created() {
  static std::vector<TComponent*> created;
  return created;
}

bool WeCreated(TComponent* c) {
  for (TComponent* p : Created())
    if (p == c) return true;
  return false;
}

void Forget(TComponent* c) {
  auto& v = Created();
  for (auto it = v.begin(); it != v.end(); ++it)
    if (*it == c) {
      v.erase(it);
      return;
    }
}

// The application object's form-creation operation: the instance is owned by the application
// object and named after its variable, the variable is set before the creation handler runs (as the
// handlers of other instances may reach it through the variable), and a failed creation leaves no
// instance and an empty variable.
template <class T>
void CreateForm(T*& reference, const char* name) {
  auto owned = std::make_unique<T>();
  T* instance = owned.get();
  Application().InsertComponent(std::move(owned));
  // The instance carries its variable's name, unless the host already has a component so named.
  if (!Application().FindComponent(name)) instance->SetName(name);
  reference = instance;
  Created().push_back(instance);
  if constexpr (requires { instance->DoCreate(); }) {
    try {
      instance->DoCreate();
    } catch (...) {
      reference = nullptr;
      Forget(instance);
      try {
        instance->Free();
      } catch (...) {
      }
      throw;
    }
  }
}

// Frees `reference` when the module created it, clearing the variable first.
template <class T>
void Release(T*& reference) {
  T* instance = reference;
  if (!instance || !WeCreated(instance)) return;
  reference = nullptr;
  Forget(instance);
  try {
    Application().ForgetRelease(instance);
    instance->Free();
  } catch (...) {
    Application().HandleException(std::current_exception());
  }
}

}  // namespace

bool FormasCreadas() {
  return !Created().empty();
}

void CrearFormas() {
  if (!DtmGnLibre) CreateForm(DtmGnLibre, "DtmGnLibre");
#if ZN_HAVE_DTM_NM_INCAP
  CreateForm(DtmNmIncap, "DtmNmIncap");
#endif
#if ZN_HAVE_DTM_REPORTE
  CreateForm(DtmReporte, "DtmReporte");
#endif
#if ZN_HAVE_FRM_NM_INCAP && ZN_HAVE_DTM_NM_INCAP
  CreateForm(frmNmIncap, "frmNmIncap");
#endif
  if (!FrmPuImage) CreateForm(FrmPuImage, "FrmPuImage");
#if ZN_HAVE_FRM_TIPO_REPORTE
  CreateForm(FrmTipoReporte, "FrmTipoReporte");
#endif
#if ZN_HAVE_CAPTURA
  CreateForm(Captura, "Captura");
#endif
#if ZN_HAVE_FRM_NM_INCAP && ZN_HAVE_DTM_NM_INCAP
  gFrmPrincipal = frmNmIncap;
#endif
}

void LiberarFormas() {
#if ZN_HAVE_CAPTURA
  Release(Captura);
#endif
#if ZN_HAVE_FRM_TIPO_REPORTE
  Release(FrmTipoReporte);
#endif
  Release(FrmPuImage);
#if ZN_HAVE_DTM_REPORTE
  Release(DtmReporte);
#endif
  Release(DtmGnLibre);
#if ZN_HAVE_FRM_NM_INCAP
  if (frmNmIncap && WeCreated(frmNmIncap)) {
    try {
      frmNmIncap->Close();
    } catch (...) {
      Application().HandleException(std::current_exception());
    }
  }
  gFrmPrincipal = nullptr;
  Release(frmNmIncap);
#endif
  gFrmPrincipal = nullptr;
#if ZN_HAVE_DTM_NM_INCAP
  Release(DtmNmIncap);
#endif
  // Whatever is left (an instance whose variable someone else changed) is the module's still.
  std::vector<TComponent*> left;
  left.swap(Created());
  for (auto it = left.rbegin(); it != left.rend(); ++it) {
    try {
      Application().ForgetRelease(*it);
      (*it)->Free();
    } catch (...) {
      Application().HandleException(std::current_exception());
    }
  }
}

}  // namespace zn
