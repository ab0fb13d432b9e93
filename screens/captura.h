// TCaptura: the modal lookup dialog that every list-of-values button of the main form runs.
// One instance serves every run (created by the load). A run gives it the query of a picker,
// lets the person filter, search and pick a row, and collects the chosen row's values.
//
// The dialog's lists FValores, FVariables and FDestino are created with the dialog and freed
// with it; FDataSet is the run's destination dataset (not owned), or none.
#pragma once

#include <memory>

#include "platform/ui/form.h"
#include "rtl/string_list.h"

namespace zn {

class SClientDataSet;
class TBitBtn;
class TDataSet;
class TDataSource;
class TEdit;
class TLabel;
class TPanel;
class TSpeedButton;
class TZSDBQbe;
class TZsCmbCodigo;
class TZolvexDBgrid;
class TZNavegador;

class TCaptura : public TForm {
 public:
  TCaptura();
  ~TCaptura() override;
  const char* ClassName() const override { return "TCaptura"; }

  // ---- Run state ---------------------------------------------------------------------------
  bool FBoAbrir = false;         // open with every row (the picker's Tag is 0)
  TStringList* FValores;         // the collected values
  TStringList* FVariables;       // the query's columns to read
  TStringList* FDestino;         // the destination fields, line by line with FVariables
  TDataSet* FDataSet = nullptr;  // destination dataset (not owned), or none

  // ---- Components --------------------------------------------------------------------------
  SClientDataSet* CdsTmp = nullptr;  // the run's query, provider "DtsPTemporal"
  TDataSource* Datos1 = nullptr;     // on CdsTmp
  TPanel* PnlBusqueda = nullptr;
  TZsCmbCodigo* CmbCampos = nullptr;  // the column searched: codes = field names
  TEdit* edtBusqueda = nullptr;       // incremental search
  TEdit* edtValor = nullptr;          // search by value
  TSpeedButton* SpeedButton1 = nullptr;
  TZolvexDBgrid* DBGrid1 = nullptr;    // the rows, on Datos1
  TZNavegador* ZNavegador1 = nullptr;  // first, prior, next, last
  TPanel* PnlBotones = nullptr;
  TBitBtn* BitBtnAceptar = nullptr;  // mrOk, default button
  TBitBtn* BitBtn2 = nullptr;        // mrCancel, cancel button
  TZSDBQbe* ZSDBQbe1 = nullptr;      // query by example on CdsTmp
  TBitBtn* BitBtn3 = nullptr;        // "Ayuda"
  TPanel* PnlInfo = nullptr;
  TLabel* LblVersion = nullptr;
  TLabel* LblProducto = nullptr;

 private:
  std::unique_ptr<TStringList> valores_, variables_, destino_;
  std::unique_ptr<SClientDataSet> cds_tmp_;
  std::unique_ptr<TDataSource> datos1_;
};

// The instance the load creates (nullptr outside a load).
extern TCaptura* Captura;

}  // namespace zn
