// TCaptura: the modal lookup dialog that every list-of-values button of the main form runs.
// One instance serves every run (created by the load). A run (picker_runner.h) gives it the query
// of a picker, lets the person filter, search and pick a row, and collects the chosen row's
// values.
//
// The dialog's lists FValores, FVariables, FDestino and FTitulos are created with the dialog and
// freed with it; FDataSet is the run's destination dataset (not owned), or none.
//
// What the handlers do:
//   FormShow            version label, then every row (FBoAbrir) or the query by example first;
//                       the field combo lists the query's columns under their titles.
//   CdsTmpAfterOpen     titles become the columns' display labels (a count that differs from
//                       the columns' shows "[Error en TITULOS][Falta definicion de titulos]");
//                       the grid gets one column per field.
//   Datos1DataChange    the accept button is enabled exactly when there is a row.
//   DBGrid1DblClick     on a row: collects as the accept button does and closes; the run counts
//                       as accepted through gAceptadoDobleClic.
//   edtBusquedaChange   incremental search: a locate on the chosen column (case-insensitive, by
//                       prefix) on the rows already fetched. The text never goes to the server.
//                       A text that is not of the column's kind is undone silently.
//   SpeedButton1Click   search by value: the value's text goes into the incremental search.
//   BitBtnAceptarClick  collects the chosen row's Variables into FValores and, with a
//                       destination dataset in edit or insert state, writes them into the
//                       Destino fields (each field's Tag is 1000 higher while it is written).
//                       Configuration errors are shown bracketed ("[Error en VARIABLES][...]",
//                       "[Error en DESTINO][...]") and end the copy; they never raise. They,
//                       and a LookUpField the query lacks, set FBoErrorConfig: the run then
//                       counts as not accepted (what was written before the error stays).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/form.h"
#include "rtl/string_list.h"

namespace zn {

class SClientDataSet;
class TBitBtn;
class TComponent;
class TDataSet;
class TDataSource;
class TEdit;
class TField;
class TLabel;
class TPanel;
class TSpeedButton;
class TZPField;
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
  TStringList* FTitulos;         // the run's column titles (may be empty)
  TDataSet* FDataSet = nullptr;  // destination dataset (not owned), or none
  bool FBoErrorConfig = false;   // the copy met a configuration error (the run is not accepted)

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

  // ---- Handlers (bound by the constructor) ---------------------------------------------------
  void FormShow(TComponent* Sender);
  void CdsTmpAfterOpen(TDataSet& DataSet);
  void Datos1DataChange(TField* Field);
  void DBGrid1DblClick(TComponent* Sender);
  void CmbCamposClick(TComponent* Sender);
  void edtBusquedaKeyPress(TComponent* Sender, char& Key);
  void edtBusquedaChange(TComponent* Sender);
  void SpeedButton1Click(TComponent* Sender);
  void BitBtnAceptarClick(TComponent* Sender);

  // ---- Grid columns --------------------------------------------------------------------------
  // The grid's columns are built afresh from the query's fields on every open. A picker that
  // hides a column of the list calls OcultarColumna (0-based) before its run; the column stays
  // hidden through every reopening of that run (a column hidden through DBGrid1's Columns
  // before the run counts too). The run forgets the hidden columns when it ends.
  void OcultarColumna(int index);
  // Called by the run: takes the columns hidden so far / forgets them and shows every column.
  void RecordarColumnasOcultas();
  void OlvidarColumnasOcultas();

 private:
  void ConstruirColumnas();

  std::unique_ptr<TStringList> valores_, variables_, destino_, titulos_;
  std::unique_ptr<SClientDataSet> cds_tmp_;
  std::unique_ptr<TDataSource> datos1_;
  std::vector<int> columnas_ocultas_;
  bool restaurando_busqueda_ = false;
};

// The instance the load creates (nullptr outside a load).
extern TCaptura* Captura;

// The picker being served by the running AbrirCaptura / AbrirCapturaValores (nullptr between
// runs and for runs started with MostrarCaptura directly).
extern TZPField* gPickerActual;
// The last run was accepted by a double click on a row.
extern bool gAceptadoDobleClic;
// The incremental search's text before the last change (what an unconvertible text returns to).
extern std::string gTextoAnterior;

}  // namespace zn
