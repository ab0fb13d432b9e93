// Picker buttons of the host: the list-of-values button TZPField and the date button TZsFecha.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/std_controls.h"
#include "rtl/date_time.h"
#include "rtl/string_list.h"

namespace zn {

class SDCOMConnection;
class TDataSet;
class TDataSource;
class TField;

// TZPField: the settings of a list-of-values button. The button holds them; the program's
// click handler runs the lookup dialog with them, which reads the settings and writes
// Valores and LookUpValue back. Tag (TComponent) 0 opens the dialog with every row, any other
// value opens it empty with the query by example first.
class TZPField : public TSpeedButton {
 public:
  const char* ClassName() const override { return "TZPField"; }

  SDCOMConnection* Servidor = nullptr;  // remote server of the lookup's query (not owned)
  TDataSet* DataSet = nullptr;          // destination dataset (not owned), or none
  std::string Titulo;                   // caption of the lookup dialog
  TStringList SQL;                      // the query, one line per item
  TStringList Variables;                // columns of the query taken from the chosen row
  TStringList Destino;                  // destination fields, line by line with Variables
  TStringList Titulos;                  // column titles, one per query column, or empty
  std::string LookUpField;              // optional column whose value goes to LookUpValue
  std::string LookUpValue;              // written by the lookup: that column's value, or ""
  TStringList Valores;                  // written by the lookup: the chosen row's Variables
};

// TZsFecha: a date button on a field. Click runs OnClick (the program puts the dataset in edit
// there), then asks the UiHost for a date (ChooseDate, starting from the field's date or today)
// and, when the person chose one and the dataset is in edit or insert state, writes it to the
// field. Errors of the field's rules propagate to the clicker.
class TZsFecha : public TSpeedButton {
 public:
  const char* ClassName() const override { return "TZsFecha"; }

  TDataSource* GetDataSource() const { return data_source_; }
  void SetDataSource(TDataSource* ds) { data_source_ = ds; }
  const std::string& DataField() const { return data_field_; }
  void SetDataField(std::string name) { data_field_ = std::move(name); }
  // The field the button writes: DataField of the data source's dataset; nullptr when the
  // button has no data source, no dataset or the dataset has no such field.
  TField* LeerCampo() const;

  void Click() override;

 private:
  TDataSource* data_source_ = nullptr;
  std::string data_field_;
};

}  // namespace zn
