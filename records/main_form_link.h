// The data module's view of the main form.
//
// The incapacity rules read members of the module's main screen (its company text, its user
// code, the connection and ad-hoc dataset of the base form, the country of the current company,
// about thirty of its controls) and call back into it (the screen checks, the module permission,
// the movement-permission checker, remote functions). The data module sits below the screens
// layer, so it does not include the main form: the form implements IMainFormLink and hands the
// data module a TMainFormLinkView, filled once when the form is built, that points at the
// members the rules use.
//
// Life cycle: the form fills its view in its constructor (every member below that it has) and
// calls TDtmNmIncap::BindMainForm(*this) once its base-form members exist; the data module then
// points every dataset at Form->DCOMCnction and the look-up field at Form->CdsGnEmpre. Before
// the form is destroyed it calls TDtmNmIncap::UnbindMainForm(*this), after which the data module
// holds no pointer into it. The pointers are non-owning and valid while the form lives.
//
// A member the form leaves empty (nullptr, an unassigned function) is one the form does not
// offer; the rules check before they use one. Without a linked form at all,
// TDtmNmIncap::MainForm() raises Exception "Pantalla principal no disponible".
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/host/forma_maestro.h"
#include "platform/ui/component.h"

namespace zn {

class TDataSet;

struct TMainFormLinkView {
  // The main form as the host's base form: DCOMCnction (remote server of every dataset of the
  // data module), CdsTemporal, CdsGnEmpre / CdsGnEmprePAI_EMPR (current company and country),
  // DBGFrm, ExecRemoteFunction. Its controls are components owned by it (FindControl).
  TfrmFormaMaestro* Form = nullptr;

  // Own fields of the main form that the rules read (and a few write).
  std::string* gStCodEmpr = nullptr;  // session company code as text
  std::string* gStCodUsua = nullptr;  // session user code
  std::string* gStTipNomi = nullptr;  // "S"/"N": the company has payroll-type concepts
  // The health insurer authorised the days beyond the notice threshold (a Boolean of the main
  // form's unit; the rules mirror it to the server property AuEps180).
  bool* AuEps180Autorizado = nullptr;
  // The form's FTP client component (attachments); its class belongs to the FTP layer.
  TComponent* FTP = nullptr;

  // The module permission (PerMod): read and write.
  std::function<std::string()> ReadPerMod;
  std::function<void(const std::string& value)> WritePerMod;
  // The screen checks that follow a state change (ValidacionesPantalla).
  std::function<void()> ValidacionesPantalla;
  // The movement-permission checker gUValUsuario: ValidarPermisoMovi(dataset, field name, all
  // rows). Raises when the movement is not allowed.
  std::function<void(TDataSet& dataSet, const std::string& fieldName, bool allRows)>
      ValidarPermisoMovi;

  // A control (or any component) of the form by name (case-insensitive); nullptr when the form
  // has none of that name or no form is linked.
  TComponent* FindControl(std::string_view name) const {
    return Form ? Form->FindComponent(name) : nullptr;
  }
  // The same, as a T; nullptr when absent or of another class.
  template <class T>
  T* Control(std::string_view name) const {
    return dynamic_cast<T*>(FindControl(name));
  }
};

// Implemented by the main form (TfrmNmIncap).
class IMainFormLink {
 public:
  virtual ~IMainFormLink() = default;
  // The view of the form's members. The same object for the form's life.
  virtual TMainFormLinkView& Link() = 0;
};

}  // namespace zn
