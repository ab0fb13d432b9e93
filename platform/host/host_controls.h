// The host's small controls of a maintenance form: the list grid, the navigator, the notes
// button, the help links and the change-log viewer.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/db_grid.h"
#include "platform/ui/std_controls.h"
#include "rtl/variant.h"

namespace zn {

class TDataSet;
class TDataSource;
class TLabel;

// TZolvexDBgrid: the list grid, a TDBGrid whose rows alternate two colours (the renderer paints
// odd rows, counting from 1, with ColorFilaImpar and even rows with ColorFilaPar).
class TZolvexDBgrid : public TDBGrid {
 public:
  const char* ClassName() const override { return "TZolvexDBgrid"; }
  TColor ColorFilaImpar = clWhite;
  TColor ColorFilaPar = clWhite;
};

// The navigator's buttons.
enum class TNavigateBtn {
  nbFirst,
  nbPrior,
  nbNext,
  nbLast,
  nbInsert,
  nbDelete,
  nbEdit,
  nbPost,
  nbCancel,
  nbRefresh
};

// TZNavegador: moves through and edits the dataset of its data source. BtnClick runs one
// button's action (nothing without an open dataset or when the button is hidden), then
// OnClick; the dataset's errors propagate. Delete asks "¿Borrar el registro?" (Yes/No) first
// when ConfirmDelete is on.
class TZNavegador : public TWinControl {
 public:
  TZNavegador() { SetTabStop(false); }
  const char* ClassName() const override { return "TZNavegador"; }

  TDataSource* DataSource = nullptr;  // not owned
  std::vector<TNavigateBtn> VisibleButtons{
      TNavigateBtn::nbFirst,  TNavigateBtn::nbPrior,  TNavigateBtn::nbNext, TNavigateBtn::nbLast,
      TNavigateBtn::nbInsert, TNavigateBtn::nbDelete, TNavigateBtn::nbEdit, TNavigateBtn::nbPost,
      TNavigateBtn::nbCancel, TNavigateBtn::nbRefresh};
  bool ConfirmDelete = true;
  void BtnClick(TNavigateBtn button);
  // Whether the button does something now (open dataset, its state allows it).
  bool ButtonEnabled(TNavigateBtn button) const;
  std::function<void(TZNavegador& Sender, TNavigateBtn Button)> OnNavigate;
};

// TZNotas: the notes button of a program: its title and the session user writing the notes.
class TZNotas : public TSpeedButton {
 public:
  const char* ClassName() const override { return "TZNotas"; }
  std::string TituloForma;
  std::string Usuario;
};

// TZInfoAyuda: help links of labels. AsignarEventosMouseDown gives the n-th label the n-th path
// of `rutas` (an array of texts; labels beyond its end get none). CrearLlavesInformacion tells
// which fields (";"-separated, parallel to the keys) carry a label's information keys. The
// renderer reads both to show a label's help.
class TZInfoAyuda : public TComponent {
 public:
  const char* ClassName() const override { return "TZInfoAyuda"; }

  void AsignarEventosMouseDown(const std::vector<TLabel*>& etiquetas, const Variant& rutas);
  void CrearLlavesInformacion(std::string_view llaves, std::string_view campos, TLabel* etiqueta);
  // The help path of a label, "" when it has none.
  std::string Ruta(const TLabel* etiqueta) const;
  struct TLlaves {
    std::string Llaves;
    std::string Campos;
  };
  // The information keys of a label; empty texts when none.
  TLlaves Llaves(const TLabel* etiqueta) const;

 private:
  std::vector<std::pair<const TLabel*, std::string>> rutas_;
  std::vector<std::pair<const TLabel*, TLlaves>> llaves_;
};

// TZDatasetLog: the viewer of a dataset's change history. Mostrar runs OnMostrar with the
// dataset and whether the whole list (true) or the current record (false) is asked for; a host
// may install its own viewer there. Without one, a message shows what the audit columns
// (ACT_USUA, ACT_HORA, ACT_ESTA) say: of the current record its user, time and operation; of
// the list its rows, its last change and the rows per user (read in place, the current record
// stays). A dataset without those columns shows nothing.
class TZDatasetLog : public TComponent {
 public:
  const char* ClassName() const override { return "TZDatasetLog"; }
  TDataSet* DataSet = nullptr;  // not owned
  void Mostrar(bool general);
  std::function<void(TZDatasetLog& Sender, TDataSet* DataSet, bool General)> OnMostrar;
};

}  // namespace zn
