/*
 * Gives the incapacity rules one way to reach the application server, the session values and the
 * main form's controls and columns. Server calls start from the record dataset's remote server and
 * raise when it has none. Screen helpers first test for a linked form and then for the part they
 * need, and quietly do nothing when either is absent. User and company codes fall back to session
 * or application values.
 */
#include "records/rule_support.h"

#include "platform/data/connection.h"
#include "platform/host/gn_libre.h"
#include "platform/host/host_controls.h"
#include "platform/host/session.h"
#include "platform/ui/application.h"
#include "platform/ui/db_grid.h"
#include "records/dtm_nm_incap.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"

namespace zn::rules {

SDCOMConnection& Connection(const TDtmNmIncap& dtm) {
  SDCOMConnection* connection = dtm.QryNmIncap->RemoteServer();
  if (!connection) throw EDatabaseError("No remote server");
  return *connection;
}

TAppServerDispatch& AppServer(const TDtmNmIncap& dtm) {
  return Connection(dtm).AppServer();
}

void PutServerFlag(const TDtmNmIncap& dtm, const char* name, bool value) {
  AppServer(dtm).SetProperty(name, Variant(value));
}

std::string UserCode(const TDtmNmIncap& dtm) {
  if (dtm.HasMainForm()) {
    const TMainFormLinkView& form = dtm.MainForm();
    // An empty user code on the form is returned as it is; only a missing pointer leads to the
    // session's code.
    if (form.gStCodUsua) return *form.gStCodUsua;
  }
  return gStCodiUsua;
}

int16_t RecordCompany(const TDtmNmIncap& dtm) {
  const TField& empr = dtm.IncapField("cod_empr");
  // The Tag also answers while the dataset is closed, whatever the field holds.
  if (dtm.QryNmIncap->Active() && !empr.IsNull()) return int16_t(empr.AsInteger());
  return int16_t(Application().Tag());
}

int16_t SessionCompany(const TDtmNmIncap& dtm) {
  if (dtm.HasMainForm()) {
    const TMainFormLinkView& form = dtm.MainForm();
    // Blank text counts as unset: "  " falls through to the Tag, while " 12 " gives 12.
    if (form.gStCodEmpr && !Trim(*form.gStCodEmpr).empty())
      return int16_t(StrToInt(Trim(*form.gStCodEmpr)));
  }
  return int16_t(Application().Tag());
}

TControl* FormControl(const TDtmNmIncap& dtm, std::string_view name) {
  if (!dtm.HasMainForm()) return nullptr;
  return dtm.MainForm().Control<TControl>(name);
}

void SetControl(const TDtmNmIncap& dtm, std::string_view name, bool enabled, TColor color) {
  TControl* control = FormControl(dtm, name);
  if (!control) return;
  control->SetEnabled(enabled);
  control->SetColor(color);
}

TColumn* GridColumn(const TDtmNmIncap& dtm, std::string_view fieldName) {
  if (!dtm.HasMainForm()) return nullptr;
  TfrmFormaMaestro* form = dtm.MainForm().Form;
  if (!form || !form->DBGFrm) return nullptr;
  TDBGrid& grid = *form->DBGFrm;
  int index = -1;
  if (DtmGnLibre) {
    index = DtmGnLibre->NumeroColumna(grid, fieldName);
  } else {
    // Stops at the first match, so the leftmost of two columns on the same field wins.
    for (int i = 0; i < grid.Columns().Count() && index < 0; ++i)
      if (SameText(grid.Columns().Items(i)->FieldName(), fieldName)) index = i;
  }
  return index < 0 ? nullptr : grid.Columns().Items(index);
}

void SetColumn(const TDtmNmIncap& dtm, std::string_view fieldName, bool editable, TColor color) {
  TColumn* column = GridColumn(dtm, fieldName);
  if (!column) return;
  column->SetReadOnly(!editable);
  column->SetColor(color);
}

void Reopen(TClientDataSet& dataSet, const std::vector<std::pair<const char*, Variant>>& values) {
  // The dataset is closed first so that opening it runs the query with the new values. Parameters
  // not listed are left untouched.
  dataSet.Close();
  for (const auto& [name, value] : values) dataSet.ParamByName(name).SetValue(value);
  dataSet.Open();
}

void ValidarPermisoMovi(TDtmNmIncap& dtm, TDataSet& dataSet, const std::string& fieldName,
                        bool allRows) {
  if (!dtm.HasMainForm()) return;
  const TMainFormLinkView& form = dtm.MainForm();
  if (!form.ValidarPermisoMovi) throw Exception(kSinControlPermisos);
  form.ValidarPermisoMovi(dataSet, fieldName, allRows);
}

}  // namespace zn::rules
