/*
 * Finds the field behind a date button and writes the date the person picks into it.
 */
#include "platform/host/pickers.h"

#include "platform/data/data_source.h"
#include "platform/ui/application.h"

namespace zn {

TField* TZsFecha::LeerCampo() const {
  TDataSet* ds = data_source_ ? data_source_->DataSet() : nullptr;
  return ds ? ds->FindField(data_field_) : nullptr;
}

void TZsFecha::Click() {
  TSpeedButton::Click();
  TField* field = LeerCampo();
  if (!field) return;
  TDateRequest request;
  request.Caption = Hint();
  request.Initial = field->IsNull() ? Date() : field->AsDateTime();
  TDateTime chosen = request.Initial;
  if (!Application().Host().ChooseDate(request, chosen)) return;
  TDataSet* ds = field->DataSet();
  if (ds->State() != dsEdit && ds->State() != dsInsert) return;
  // DateOf drops the time of day, so a field that held 14:30 is written back with the date alone.
  field->SetAsDateTime(DateOf(chosen));
}

}  // namespace zn
